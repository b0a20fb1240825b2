/*
 * Decides whether the program may end now or has to ask first. A preset is unsaved when it is
 * marked unwritten and matches neither the last file copy nor the unit; those counts, together
 * with a pending write, feed both should_quit and the words of the question. should_quit runs each
 * turn and carries its state between turns in quit_asked and quit_confirmed.
 */
#include "editor/quit_guard.h"

#include "editor/library_actions.h"
#include "editor/slot_names.h"

#include <algorithm>

namespace padloom {

namespace {

bool unsaved(const EditorApp& app, std::size_t i) {
    if (!app.unwritten[i]) return false;
    // The file copy is compared slot by slot, so a preset saved in slot 2 and then copied to slot
    // 5 still counts as unsaved in slot 5, unless slot 5 held the same in the file.
    if (app.file_copy && (*app.file_copy)[i] == app.bank[i]) return false;
    return !on_unit(app.unit, app.bank[i], i);
}

} // namespace

std::size_t unsaved_preset_count(const EditorApp& app) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        if (unsaved(app, i)) ++count;
    return count;
}

std::size_t unknown_unsaved_count(const EditorApp& app) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        if (unsaved(app, i) && unknown_on_unit(app, i)) ++count;
    return count;
}

bool write_running(const EditorApp& app) {
    // The write stays in awaiting until it is taken off, so this also holds while other commands
    // are queued around it.
    return std::find(app.awaiting.begin(), app.awaiting.end(), PendingCommand::Write) !=
           app.awaiting.end();
}

bool something_at_stake(const EditorApp& app) {
    return write_running(app) || unsaved_preset_count(app) > 0;
}

bool should_quit(EditorApp& app, bool close_requested) {
    if (app.quit_confirmed) return true;
    // A number being typed is an edit on its way: the question waits for it.
    const bool nothing_at_stake = !something_at_stake(app) && !app.typing_into_field;
    // A question whose reason went meanwhile: the window was asked to close.
    if (app.quit_asked && nothing_at_stake) {
        app.quit_asked = false;
        return true;
    }
    if (!close_requested) return false;
    if (nothing_at_stake) return true;
    // Remembered across turns: a later call returns true without a new close request once nothing
    // is at stake any more.
    app.quit_asked = true;
    return false;
}

void keep_typing_on_close(EditorApp& app) {
    finish_slot_rename(app);
    keep_slot_names(app);
    keep_typed_details(app);
}

std::string quit_question_text(std::size_t count, bool unit_unknown) {
    if (unit_unknown)
        return count == 1 ? "1 preset is not known to be on the unit or in a file."
                          : std::to_string(count) +
                                " presets are not known to be on the unit or in a file.";
    if (count == 1) return "1 preset has edits that are not on the unit or in a file.";
    return std::to_string(count) + " presets have edits that are not on the unit or in a file.";
}

QuitQuestion quit_question(const EditorApp& app) {
    const std::size_t unsaved = unsaved_preset_count(app);
    // The "not known" wording needs every unsaved preset to be unknown: with 3 unsaved and 2 of
    // them unknown, the text speaks of edits instead.
    const bool unknown = unsaved > 0 && unknown_unsaved_count(app) == unsaved;
    if (!write_running(app))
        return {"Quit without writing?", quit_question_text(unsaved, unknown), "Quit"};
    std::string text = "Quitting now could leave a preset half written on the unit. Padloom "
                       "finishes the preset on its way, then quits without writing the rest.";
    if (unsaved > 0) text += " " + quit_question_text(unsaved, unknown);
    return {"A write is running\u2026", std::move(text), "Quit after this preset"};
}

} // namespace padloom
