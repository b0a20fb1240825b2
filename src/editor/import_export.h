// The library's import and export, once the file dialog has answered: the
// folder to import or the file to export to goes to the library's thread.
#pragma once

#include "editor/editor_state.h"
#include "editor/file_chooser.h"

namespace padloom {

void import_from_picked(EditorApp& app, const FilePick& pick);
// A dialog that could not be shown ends the export asked for.
void export_to_picked(EditorApp& app, const FilePick& pick);
void export_all_to_picked(EditorApp& app, const FilePick& pick);

} // namespace padloom
