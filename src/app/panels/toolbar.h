// Starting a write: the one way the application sends presets to the unit.
#pragma once

#include "app/editor_app.h"

#include <cstddef>
#include <string>
#include <vector>

namespace padloom {

// Sends copies of the listed presets, in list order, and remembers them in
// pending_write / pending_copies; sets busy. A closed queue drops the command.
// Refuses, changing nothing, while busy: false then.
bool send_write(EditorApp& app, const std::vector<std::size_t>& indices);

// "Read from unit" is possible: connected and no command under way.
bool can_read(const EditorApp& app);
// Reads all presets: sets busy and "Reading…", sends ReadAll.
void start_read(EditorApp& app);

// "Undo: Pad 5 note 36 → 38 (Ctrl+Z)"; "Redo: Read from unit (Ctrl+Shift+Z or Ctrl+Y)".
std::string undo_hover_text(const EditorApp& app);
std::string redo_hover_text(const EditorApp& app);

} // namespace padloom
