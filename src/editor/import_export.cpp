/*
 * Takes the answer to a library file question one step further: a picked path goes on to the
 * matching function of library_actions.h, and a dialog that failed ends as a message on the status
 * line.
 */
#include "editor/import_export.h"

#include "editor/library_actions.h"
#include "editor/reports.h"

#include <optional>

namespace padloom {

namespace {

// A library question's answer: a path, or a word on the status line.
std::optional<std::filesystem::path> picked_path(EditorApp& app, const FilePick& pick) {
    if (!pick) {
        report(app, "The file dialog could not be shown: " + pick.error(), StatusTone::Failure);
        return std::nullopt;
    }
    return *pick;
}

} // namespace

void import_from_picked(EditorApp& app, const FilePick& pick) {
    if (const auto path = picked_path(app, pick)) import_into_library(app, *path);
}

void export_to_picked(EditorApp& app, const FilePick& pick) {
    // On success export_from_library takes the remembered entry out itself. On failure it is
    // cleared here, so that no later export finds it.
    if (const auto path = picked_path(app, pick))
        export_from_library(app, *path);
    else
        app.library.exporting.reset();
}

void export_all_to_picked(EditorApp& app, const FilePick& pick) {
    if (const auto path = picked_path(app, pick)) export_all_from_library(app, *path);
}

} // namespace padloom
