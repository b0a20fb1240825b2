#include "editor/undo_history.h"

#include "editor/editor_app.h"
#include "protocol/preset_diff.h"

#include <utility>

namespace padloom {

namespace {

void push(UndoHistory& history, UndoStep step) {
    history.undo.push_back(std::move(step));
    while (history.undo.size() > UNDO_LIMIT) history.undo.pop_front();
    history.redo.clear();
}

// Gives back a step's state; its marks count as changed here, and the rule of
// the unit's copy decides the rest.
void restore(EditorApp& app, const EditorSnapshot& state) {
    app.bank = state.bank;
    app.unwritten = state.unwritten;
    app.bank_loaded = state.bank_loaded;
    app.selected_preset = state.selected_preset < PRESET_COUNT ? state.selected_preset : 0;
    app.selected_control = state.selected_control;
    app.slot_names = state.slot_names;
    settle_marks(app);
}

// Moves the newest step of `from` to `to`, leaving the current state in its place.
bool swap_step(EditorApp& app, std::deque<UndoStep>& from, std::deque<UndoStep>& to) {
    if (from.empty()) return false;
    UndoStep step = std::move(from.back());
    from.pop_back();
    to.push_back({snapshot(app), step.label});
    restore(app, step.state);
    app.history.coalesce_item = 0;
    return true;
}

} // namespace

EditorSnapshot snapshot(const EditorApp& app) {
    return {app.bank,           app.unwritten,        app.bank_loaded,
            app.selected_preset, app.selected_control, app.slot_names};
}

void name_next_step(EditorApp& app, std::string label) {
    app.history.next_label = std::move(label);
}

void record_step(EditorApp& app, const EditorSnapshot& before, std::string label) {
    app.history.next_label.clear();
    if (before.bank_loaded == app.bank_loaded && before.bank == app.bank &&
        before.slot_names == app.slot_names)
        return;
    app.history.coalesce_item = 0;
    push(app.history, {before, std::move(label)});
}

void begin_frame_edits(EditorApp& app) {
    // Field by field: the names' strings keep their room, so a frame allocates nothing.
    EditorSnapshot& start = app.history.frame_start;
    start.bank = app.bank;
    start.unwritten = app.unwritten;
    start.bank_loaded = app.bank_loaded;
    start.selected_preset = app.selected_preset;
    start.selected_control = app.selected_control;
    start.slot_names = app.slot_names;
    app.history.next_label.clear();
}

void end_frame_edits(EditorApp& app, unsigned active_item) {
    UndoHistory& history = app.history;
    // A preset the frame changed was changed here, whichever panel or key did it.
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        if (!(history.frame_start.bank[i] == app.bank[i])) app.unwritten[i] = true;
    settle_marks(app);
    const EditorSnapshot& start = history.frame_start;
    // Compared in place: a snapshot copies the names, which may allocate.
    const bool changed = start.bank_loaded != app.bank_loaded || start.unwritten != app.unwritten ||
                         !(start.bank == app.bank) || start.slot_names != app.slot_names;
    if (changed) {
        const EditorSnapshot now = snapshot(app);
        if (active_item != 0 && active_item == history.coalesce_item &&
                   !history.undo.empty() && history.next_label.empty()) {
            UndoStep& step = history.undo.back();
            step.label = describe_change(step.state, now, app.c3_is_60);
            history.redo.clear();
        } else {
            std::string label = history.next_label.empty()
                                    ? describe_change(history.frame_start, now, app.c3_is_60)
                                    : std::move(history.next_label);
            push(history, {history.frame_start, std::move(label)});
            history.coalesce_item = active_item;
        }
    } else if (active_item != history.coalesce_item) {
        history.coalesce_item = 0;
    }
    history.next_label.clear();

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
    return swap_step(app, app.history.undo, app.history.redo);
}

bool redo(EditorApp& app) {
    return swap_step(app, app.history.redo, app.history.undo);
}

std::string_view undo_label(const EditorApp& app) {
    return app.history.undo.empty() ? std::string_view() : app.history.undo.back().label;
}

std::string_view redo_label(const EditorApp& app) {
    return app.history.redo.empty() ? std::string_view() : app.history.redo.back().label;
}

std::string describe_change(const EditorSnapshot& before, const EditorSnapshot& after,
                            bool c3_is_60) {
    std::size_t presets = 0;
    std::size_t last = 0;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        if (before.bank[i] == after.bank[i] && before.unwritten[i] == after.unwritten[i]) continue;
        ++presets;
        last = i;
    }
    if (presets == 0) {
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
            return field_name(d.field) + " " + field_value_text(d.field, d.ours, c3_is_60, false) +
                   " \u2192 " + field_value_text(d.field, d.theirs, c3_is_60, false);
        }
        return "Edit preset " + std::to_string(last + 1);
    }
    return "Edit " + std::to_string(presets) + " presets";
}

} // namespace padloom
