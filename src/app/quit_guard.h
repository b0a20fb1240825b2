// Closing the window while some preset holds edits that are neither on the
// unit nor in a file asks first.
#pragma once

#include "app/editor_app.h"

#include <cstddef>
#include <string>

namespace padloom {

// Presets marked "not written" whose content is neither what the unit is known
// to hold nor what was last saved to or loaded from a file.
std::size_t unsaved_preset_count(const EditorApp& app);

// The main loop's question each turn, with whether the window was asked to
// close: true when the program ends now. With unsaved edits a close request
// opens the question instead; its "Quit" ends the program on the next turn.
bool should_quit(EditorApp& app, bool close_requested);

// "N presets have edits that are not on the unit or in a file."
std::string quit_question_text(std::size_t count);

} // namespace padloom
