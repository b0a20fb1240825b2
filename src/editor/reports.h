// How the editor says what happened. A result (a read, a write, a load, a
// library answer, an undo, a failure) goes on the status line, where it stays
// until the next result, and into the log with its time. A running
// transfer's progress shows on the status line until the transfer's result
// replaces it. Hints about what the unit plays have a place of their own
// (MidiActivity::said); other news goes to the log alone.
#pragma once

#include "editor/editor_state.h"

#include <string>

namespace padloom {

// `log_text` is the result as the log words it, when that differs (the file
// by name, the fields of a failed verification); empty: the same words.
void report(EditorApp& app, std::string text, StatusTone tone, std::string log_text = {});
// "Reading… 40 / 160": not a result, not logged.
void show_progress(EditorApp& app, std::string text);
// A line for the log alone, stamped with the time now.
void push_log(EditorApp& app, std::string text);

} // namespace padloom
