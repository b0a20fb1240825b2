// The window's file dialog: saving the bank, loading presets, the library's
// import and export each ask a question of it, one at a time, and a later frame
// takes its answer to where it goes (editor/save_load.h, editor/import_export.h).
#pragma once

#include "editor/editor_state.h"
#include "editor/file_chooser.h"

#include <string_view>

namespace padloom {

inline constexpr const char* SUGGESTED_SYX_NAME = "triggerfinger.syx";

// Both open a dialog (none while one is open) and finish when its answer is taken.
void ask_save_bank(EditorApp& app);
// .syx or JSON.
void ask_load_presets(EditorApp& app);
// Opens the dialog for `question` unless one is open.
void ask_file(EditorApp& app, FileQuestion question, std::string_view suggested_name);
// Between frames: finishes the save, load, import or export whose dialog has answered.
void take_file_answer(EditorApp& app);

} // namespace padloom
