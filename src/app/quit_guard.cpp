/*
 * Decides whether the program may end: should_quit counts the presets whose edits exist only in
 * the window and, if there are any, raises quit_asked for the user to answer.
 */
#include "app/quit_guard.h"

namespace padloom {

std::size_t unsaved_preset_count(const EditorApp& app) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        if (!app.unwritten[i]) continue;
        if (app.file_copy && (*app.file_copy)[i] == app.bank[i]) continue;
        if (on_unit(app.unit, app.bank[i], i)) continue;
        ++count;
    }
    return count;
}

bool should_quit(EditorApp& app, bool close_requested) {
    // Tested before close_requested, because the turn after the user confirms brings no new close
    // request.
    if (app.quit_confirmed) return true;
    if (!close_requested) return false;
    if (unsaved_preset_count(app) == 0) return true;
    app.quit_asked = true;
    return false;
}

std::string quit_question_text(std::size_t count) {
    if (count == 1) return "1 preset has edits that are not on the unit or in a file.";
    return std::to_string(count) + " presets have edits that are not on the unit or in a file.";
}

} // namespace padloom
