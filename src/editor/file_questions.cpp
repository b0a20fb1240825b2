/*
 * Carries a file question from the asking to the action it was asked for. ask_file opens the
 * dialog and notes the question in app.file_question; take_file_answer polls for the answer and
 * passes it to the matching save, load, import or export. A cancelled dialog or an error goes to
 * that handler too.
 */
#include "editor/file_questions.h"

#include "editor/import_export.h"
#include "editor/off_screen.h"
#include "editor/save_load.h"

namespace padloom {

// A chooser that answers at once is taken at once.
void ask_file(EditorApp& app, FileQuestion question, std::string_view suggested_name) {
    if (!app.files || app.file_question) return;
    app.files->ask(question, suggested_name);
    // Must be set before the call below, which returns at once when no question is noted.
    app.file_question = question;
    take_file_answer(app);
}

void ask_save_bank(EditorApp& app) {
    ask_file(app, FileQuestion::Save, SUGGESTED_SYX_NAME);
}

void ask_load_presets(EditorApp& app) {
    ask_file(app, FileQuestion::Open, SUGGESTED_SYX_NAME);
}

void take_file_answer(EditorApp& app) {
    if (!app.files || !app.file_question) return;
    const std::optional<FilePick> pick = app.files->take_answer();
    if (!pick) return;
    const FileQuestion question = *app.file_question;
    // Cleared before the handler runs, so that the handler finds no question open.
    app.file_question.reset();
    switch (question) {
    case FileQuestion::Save:
        save_to_picked(app, *pick);
        break;
    case FileQuestion::Open:
        load_from_picked(app, *pick);
        break;
    case FileQuestion::ImportFolder:
        import_from_picked(app, *pick);
        break;
    case FileQuestion::Export:
        export_to_picked(app, *pick);
        break;
    case FileQuestion::PrintSheet:
        write_off_screen(app, OffScreenFile::Sheet, *pick);
        break;
    case FileQuestion::ExportNames:
        write_off_screen(app, OffScreenFile::NoteNames, *pick);
        break;
    case FileQuestion::ExportAll:
        export_all_to_picked(app, *pick);
        break;
    }
}

} // namespace padloom
