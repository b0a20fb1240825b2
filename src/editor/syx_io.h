// Saving all 16 presets to a .syx file and loading presets back, from the toolbar.
// Both report their result (editor/reports.h); neither touches busy or the selection.
#pragma once

#include "editor/editor_state.h"
#include "editor/file_chooser.h"

#include <string_view>

namespace padloom {

inline constexpr const char* SUGGESTED_SYX_NAME = "triggerfinger.syx";

// Both open a dialog (none while one is open) and finish when its answer is taken.
// Saving: the old file is replaced only by a complete new one.
void save_syx(EditorApp& app);
// Loading (.syx or JSON): a whole bank replaces all 16 presets; a file of
// fewer presets replaces only those, one preset into the selected slot, several
// into their own; each load is one undo step named for what it replaced.
// Presets the file holds only in part are left out and said so.
void load_syx(EditorApp& app);
// Opens the dialog for `question` unless one is open.
void ask_file(EditorApp& app, FileQuestion question, std::string_view suggested_name);
// Between frames: finishes the save, load, import or export whose dialog has answered.
void take_file_answer(EditorApp& app);

} // namespace padloom
