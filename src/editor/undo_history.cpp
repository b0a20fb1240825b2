/*
 * Records bank changes as steps that hold the whole state before the change, and swaps those
 * states back in on undo and redo. A frame's edits are found by comparing the state at
 * begin_frame_edits with the one at end_frame_edits, while record_step takes an explicit before
 * state and may run inside or outside a frame. New steps enter through push, which drops the redo
 * list; undo and redo move a step between the lists instead. Each restored state has its marks
 * settled again against the unit's copy, which is not part of a step.
 */
#include "editor/undo_history.h"

#include "editor/editor_state.h"
#include "editor/reports.h"
#include "protocol/preset_diff.h"

#include <utility>

namespace padloom {

namespace {

void push(UndoHistory& history, UndoStep step) {
    history.undo.push_back(std::move(step));
    while (history.undo.size() > UNDO_LIMIT) history.undo.pop_front();
    history.redo.clear();
}

// Gives back a step's state; the rule of the unit's copy decides its marks.
void restore(EditorApp& app, const EditorSnapshot& state) {
    app.bank = state.bank;
    app.unwritten = state.unwritten;
    app.bank_loaded = state.bank_loaded;
    app.selected_preset = state.selected_preset < PRESET_COUNT ? state.selected_preset : 0;
    app.selected_control = state.selected_control;
    app.slot_names = state.slot_names;
    // The unit's copy may have changed since the snapshot, so the restored marks serve only as
    // input to the rule.
    settle_marks(app);
}

// Moves the newest step of `from` to `to`, leaving the current state in its
// place, and says so: the result of what was taken back no longer holds.
bool swap_step(EditorApp& app, std::deque<UndoStep>& from, std::deque<UndoStep>& to,
               std::string_view done) {
    if (from.empty()) return false;
    UndoStep step = std::move(from.back());
    from.pop_back();
    // The current state must be captured before restore overwrites it. push would not do here, as
    // it clears the redo list. No trimming is needed: a step only changes lists, so both together
    // stay within UNDO_LIMIT.
    to.push_back({snapshot(app), step.label});
    restore(app, step.state);
    report(app, std::string(done) + step.label, StatusTone::Neutral);
    // Ends coalescing, or a drag still going on would be merged into whichever older step is now
    // newest.
    app.history.coalesce_item = 0;
    return true;
}

// The bank side that a step gives back, marks aside.
bool same_bank(const EditorSnapshot& a, const EditorApp& app) {
    // Marks and selection are left out, so record_step adds nothing when only those changed.
    return a.bank_loaded == app.bank_loaded && a.bank == app.bank && a.slot_names == app.slot_names;
}
bool same_bank(const EditorSnapshot& a, const EditorSnapshot& b) {
    return a.bank_loaded == b.bank_loaded && a.bank == b.bank && a.slot_names == b.slot_names;
}

// Field by field: the names' strings keep their room, so a frame allocates nothing.
void start_frame_from_now(EditorApp& app) {
    EditorSnapshot& start = app.history.frame_start;
    start.bank = app.bank;
    start.unwritten = app.unwritten;
    start.bank_loaded = app.bank_loaded;
    start.selected_preset = app.selected_preset;
    start.selected_control = app.selected_control;
    start.slot_names = app.slot_names;
}

} // namespace

EditorSnapshot snapshot(const EditorApp& app) {
    return {
        app.bank,      app.unwritten, app.bank_loaded, app.selected_preset, app.selected_control,
        app.slot_names};
}

void name_next_step(EditorApp& app, std::string label) {
    app.history.next_label = std::move(label);
}

bool record_step(EditorApp& app, const EditorSnapshot& before, std::string label) {
    UndoHistory& history = app.history;
    // Example: the frame began at A, a panel made B, then a load made C. This pushes A for the
    // panel's edit, the push below adds B for the load, and undo goes from C to B to A.
    if (history.in_frame && !same_bank(history.frame_start, before)) {
        std::string earlier = history.next_label.empty()
                                  ? describe_change(history.frame_start, before, app.naming)
                                  : std::move(history.next_label);
        push(history, {history.frame_start, std::move(earlier)});
    }
    history.next_label.clear();
    const bool changed = !same_bank(before, app);
    if (changed) {
        history.coalesce_item = 0;
        push(history, {before, std::move(label)});
    }
    // Moves the frame's start past the recorded change, so end_frame_edits finds only what comes
    // later.
    if (history.in_frame) start_frame_from_now(app);
    return changed;
}

void begin_frame_edits(EditorApp& app) {
    start_frame_from_now(app);
    app.history.next_label.clear();
    app.history.in_frame = true;
}

void end_frame_edits(EditorApp& app, unsigned active_item) {
    UndoHistory& history = app.history;
    history.in_frame = false;
    // A preset the frame changed was changed here, whichever panel or key did it.
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        if (!(history.frame_start.bank[i] == app.bank[i])) app.unwritten[i] = true;
    // Runs after the marks are set, because the rule takes the current mark as "changed here". An
    // edit that returns a preset to what the unit is known to hold loses its mark again.
    settle_marks(app);
    const EditorSnapshot& start = history.frame_start;
    // Compared in place: a snapshot copies the names, which may allocate.
    const bool changed = start.bank_loaded != app.bank_loaded || start.unwritten != app.unwritten ||
                         !(start.bank == app.bank) || start.slot_names != app.slot_names;
    if (changed) {
        const EditorSnapshot now = snapshot(app);
        if (active_item != 0 && active_item == history.coalesce_item && !history.undo.empty() &&
            history.next_label.empty()) {
            // The step keeps its state from before the drag and only its label is renewed: a note
            // dragged from 36 over 37 to 38 ends as one step reading 36 → 38. Nothing is pushed,
            // so the redo list is cleared here.
            UndoStep& step = history.undo.back();
            step.label = describe_change(step.state, now, app.naming);
            history.redo.clear();
        } else {
            std::string label = history.next_label.empty()
                                    ? describe_change(history.frame_start, now, app.naming)
                                    : std::move(history.next_label);
            push(history, {history.frame_start, std::move(label)});
            history.coalesce_item = active_item;
        }
    } else if (active_item != history.coalesce_item) {
        // Letting go of the item ends the run, so a later drag of the same item becomes a new
        // step.
        history.coalesce_item = 0;
    }
    // A name given to an action that changed nothing must not label the next change.
    history.next_label.clear();

    // Taken after the frame's edits are recorded, so an undo takes those back first. Carried out
    // during the frame, it would itself be recorded as an edit and clear the redo list.
    const UndoHistory::Request request = std::exchange(history.request, UndoHistory::Request::None);
    if (request == UndoHistory::Request::Undo) undo(app);
    if (request == UndoHistory::Request::Redo) redo(app);
}

void request_undo(EditorApp& app) {
    app.history.request = UndoHistory::Request::Undo;
}

void request_redo(EditorApp& app) {
    app.history.request = UndoHistory::Request::Redo;
}

bool undo(EditorApp& app) {
    return swap_step(app, app.history.undo, app.history.redo, "Undone: ");
}

bool redo(EditorApp& app) {
    return swap_step(app, app.history.redo, app.history.undo, "Redone: ");
}

// The view points into the step's own label, so use it before the history changes.
std::string_view undo_label(const EditorApp& app) {
    return app.history.undo.empty() ? std::string_view() : app.history.undo.back().label;
}

std::string_view redo_label(const EditorApp& app) {
    return app.history.redo.empty() ? std::string_view() : app.history.redo.back().label;
}

std::string describe_change(const EditorSnapshot& before, const EditorSnapshot& after,
                            NoteNaming naming) {
    std::size_t presets = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        // A preset whose mark alone changed counts too; it has no differing field and ends as
        // "Edit preset N".
        if (before.bank[i] == after.bank[i] && before.unwritten[i] == after.unwritten[i]) continue;
        ++presets;
        last = i;
    }
    if (presets == 0) {
        // Only the first renamed slot is named, counted from 1.
        for (std::size_t i = 0; i < PRESET_COUNT; ++i)
            if (before.slot_names[i] != after.slot_names[i])
                return "Name preset " + std::to_string(i + 1);
        return "Edit";
    }
    if (presets == 1) {
        const std::vector<FieldDifference> fields =
            list_differences(before.bank[last], after.bank[last]);
        if (fields.size() == 1) {
            const FieldDifference& d = fields.front();
            return field_name(d.field) + " " + field_value_text(d.field, d.ours, naming, false) +
                   " \u2192 " + field_value_text(d.field, d.theirs, naming, false);
        }
        return "Edit preset " + std::to_string(last + 1);
    }
    return "Edit " + std::to_string(presets) + " presets";
}

} // namespace padloom
