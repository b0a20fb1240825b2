// Closing the window while some preset holds edits that are neither on the
// unit nor in a file asks first, and so does closing while a write runs.
#pragma once

#include "editor/editor_state.h"

#include <cstddef>
#include <string>

namespace padloom {

// Presets marked "not written" whose content is neither what the unit is known
// to hold nor what was last saved to or loaded from a file.
std::size_t unsaved_preset_count(const EditorApp& app);
// Those of them whose unit copy is not known.
std::size_t unknown_unsaved_count(const EditorApp& app);

// A write was sent and its result has not arrived.
bool write_running(const EditorApp& app);
// Either of those: closing now would lose something.
bool something_at_stake(const EditorApp& app);

// The main loop's question each turn, with whether the window was asked to
// close: true when the program ends now. With unsaved edits, a write under
// way or a number being typed a close request opens the question instead
// (the typed number goes in first; when it changed nothing, the question
// ends by itself, never shown); its "Quit" ends the program
// on the next turn, and so does the end of what it asked about.
bool should_quit(EditorApp& app, bool close_requested);

// What is being typed as the window closes is kept, as a click elsewhere keeps
// it: a slot's name, and the library entry's name, tags and note. The library's
// thread takes what is queued before it ends.
void keep_typing_on_close(EditorApp& app);

// "N presets have edits that are not on the unit or in a file."; when the
// unit's copy of each of them is unknown (a unit plugged in since, not read),
// "N presets are not known to be on the unit or in a file."
std::string quit_question_text(std::size_t count, bool unit_unknown = false);

// The question's words: while a write runs, "A write is running…" and a quit
// that waits for the preset on its way (the worker stops after it as the
// program ends); otherwise "Quit without writing?".
struct QuitQuestion {
    std::string title;
    std::string text;
    std::string quit;
};
QuitQuestion quit_question(const EditorApp& app);

} // namespace padloom
