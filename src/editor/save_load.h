// Bank files in and out of the window: saving the bank to the file a dialog
// answered, and loading presets from one (.syx or JSON). Both report their
// result (editor/reports.h); neither touches busy or the selection.
#pragma once

#include "editor/editor_state.h"
#include "editor/file_chooser.h"

namespace padloom {

// Saving: the old file is replaced only by a complete new one. A .json file
// keeps the slots' names too; any other name gets the unit's messages.
void save_to_picked(EditorApp& app, const FilePick& pick);
// Loading (.syx or JSON): a whole bank replaces all 16 presets; a file of
// fewer presets replaces only those, one preset into the selected slot, several
// into their own; each load is one undo step named for what it replaced.
// Presets the file holds only in part are left out and said so.
void load_from_picked(EditorApp& app, const FilePick& pick);

} // namespace padloom
