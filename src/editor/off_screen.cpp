/*
 * Makes a file from the bank in two steps: a request opens the file question with a suggested
 * name, and the answer comes back through write_off_screen, which has the bytes made, writes them
 * and reports the outcome.
 */
#include "editor/off_screen.h"

#include "editor/editor_threads.h"
#include "editor/file_questions.h"
#include "editor/reports.h"
#include "library/atomic_file.h"

namespace padloom {

namespace {

// The selection counts from 0, so selected preset 2 suggests "preset3.pdf".
std::string suggested(const EditorApp& app, const char* ending) {
    return "preset" + std::to_string(app.selected_preset + 1) + ending;
}

} // namespace

bool can_make_off_screen(const EditorApp& app) {
    return app.bank_loaded && static_cast<bool>(app.make_off_screen);
}

void print_sheet(EditorApp& app) {
    if (can_make_off_screen(app)) ask_file(app, FileQuestion::PrintSheet, suggested(app, ".pdf"));
}

void export_note_names(EditorApp& app) {
    if (can_make_off_screen(app))
        ask_file(app, FileQuestion::ExportNames, suggested(app, ".midnam"));
}

void write_off_screen(EditorApp& app, OffScreenFile file, const FilePick& pick) {
    const std::string what =
        file == OffScreenFile::Sheet ? "print the sheet" : "export the note names";
    if (!pick) return report(app, "Could not " + what + ": " + pick.error(), StatusTone::Failure);
    // No path in the answer ends this quietly. The maker is tested again because calling an empty
    // std::function throws.
    if (!*pick || !app.make_off_screen) return;
    const std::filesystem::path& path = **pick;
    // The bank and selection are read now, not when the question was asked.
    const auto bytes = app.make_off_screen(file, NamedBank{app.bank, app.slot_names},
                                           app.selected_preset, path, app.naming);
    if (!bytes) return report(app, "Could not " + what + ": " + bytes.error(), StatusTone::Failure);
    // The bytes are complete before the file is touched, so a failed make leaves an existing file
    // alone.
    const auto written = replace_file(path, *bytes);
    if (!written)
        return report(app, "Could not " + what + ": " + written.error(), StatusTone::Failure);
    report(app, "Saved " + path.string(), StatusTone::Success, "Saved " + path.filename().string());
}

} // namespace padloom
