#include "editor/worker_events.h"

#include "editor/difference_text.h"
#include "editor/file_questions.h"
#include "editor/library_state.h"
#include "editor/preset_replacement.h"
#include "editor/preset_words.h"
#include "editor/slot_names.h"
#include "editor/unplugged.h"

#include <algorithm>
#include <type_traits>

namespace padloom {

namespace {

std::uint8_t effective_channel(const Preset& preset, const ControlRecord& record) {
    return record.channel == GLOBAL_CHANNEL ? preset.channel : record.channel;
}

// Takes the oldest pending command when it is of `kind`: its result arrived.
bool take_awaited(EditorApp& app, PendingCommand kind) {
    if (app.awaiting.empty() || app.awaiting.front() != kind) return false;
    app.awaiting.pop_front();
    return true;
}

// Takes the pending command an event names, when it is the oldest: the
// worker runs them in order. None (a connect nobody asked for) takes nothing.
bool take_named(EditorApp& app, CommandKind closes) {
    switch (closes) {
    case CommandKind::Connect:
        return take_awaited(app, PendingCommand::Connect);
    case CommandKind::Read:
        return take_awaited(app, PendingCommand::Read);
    case CommandKind::Write:
        return take_awaited(app, PendingCommand::Write);
    case CommandKind::None:
        break;
    }
    return false;
}

// busy holds while a read or a write is on its way.
void update_busy(EditorApp& app) {
    app.busy = std::any_of(app.awaiting.begin(), app.awaiting.end(),
                           [](PendingCommand c) { return c != PendingCommand::Connect; });
}

std::vector<SentPreset> sent_presets(const EditorApp& app) {
    std::vector<SentPreset> sent;
    for (std::size_t k = 0; k < app.pending_write.size() && k < app.pending_copies.size(); ++k)
        sent.push_back({app.pending_write[k], app.pending_copies[k]});
    return sent;
}

std::string verified_write_label(const std::vector<std::size_t>& written) {
    if (written.size() > 2)
        return "Verified write of " + std::to_string(written.size()) + " presets";
    return "Verified write of " + preset_list_text(written);
}

void apply_verify(EditorApp& app, event::VerifyResult& result) {
    if (!result.differing.empty()) {
        // In preset order, whatever order the unit's answer came in.
        std::vector<std::size_t> differing = result.differing;
        std::sort(differing.begin(), differing.end());
        differing.erase(std::unique(differing.begin(), differing.end()), differing.end());
        const std::string presets = preset_list_text(differing);
        // One entry: the log shows its newest entry first, and the summary with
        // its differences must still read top to bottom.
        std::string entry = "Verify failed: " + presets;
        for (const std::string& line :
             verify_difference_lines(sent_presets(app), result.presets, differing, app.naming))
            entry += '\n' + line;
        report(app, "Read-back differs for " + presets + ". Your edits are kept here.",
               StatusTone::Failure, std::move(entry));
        // The read-back is what the unit holds now, whatever it was meant to hold.
        remember_unit_bank(app.unit, result.presets);
        settle_marks(app);
        return;
    }
    const std::vector<SentPreset> sent = sent_presets(app);
    const std::vector<std::size_t> written = std::move(app.pending_write);
    app.pending_write.clear();
    app.pending_copies.clear();

    // The window keeps its version of a preset that is not what the unit now
    // holds by its own doing: one edited or taken back after its copy was
    // sent, or one not written that carries the mark. The write reports on
    // what it sent; everything else becomes what the unit holds.
    auto keeps_own = [&](std::size_t index) {
        for (const SentPreset& s : sent)
            if (s.index == index) return !(app.bank[index] == s.preset);
        return app.unwritten[index];
    };
    std::vector<PresetReplacement> unit_holds;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        if (!keeps_own(i)) unit_holds.push_back({i, result.presets[i], std::nullopt});
    remember_unit_bank(app.unit, result.presets);
    replace_presets(app, unit_holds, verified_write_label(written));
    report(app,
           "Written and verified: " + presets_in_few_words(written) + ". " +
               reselect_advice(written.size()),
           StatusTone::Success);
}

// With "Select by touch", the first control that matched a note or move is
// selected, unless the user is at work in the window.
void select_touched(EditorApp& app, SelectedControl control, bool& selected, Instant now) {
    if (!app.select_by_touch || app.typing_into_field || selected) return;
    if (app.hands_on_at && now - *app.hands_on_at < TOUCH_WAITS_AFTER_HANDS_ON) return;
    app.selected_control = control;
    selected = true;
}

void apply_note_on(EditorApp& app, const event::NoteOn& note) {
    const Preset& preset = app.bank[app.selected_preset];
    const Instant now = std::chrono::steady_clock::now();
    bool selected = false;
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const ControlRecord& record = preset.controls[note_slot(pad)];
        if (record.kind != KIND_OFF && record.number == note.note &&
            effective_channel(preset, record) == note.channel) {
            app.pad_hit_times[pad] = now;
            select_touched(app, SelectedControl{ControlGroup::Pad, pad}, selected, now);
        }
    }
}

void apply_control_change(EditorApp& app, const event::ControlChange& change) {
    const Preset& preset = app.bank[app.selected_preset];
    bool selected = false;
    for (std::size_t k = 0; k < LIVE_VALUE_COUNT; ++k) {
        const ControlRecord& record = preset.controls[fader_slot(0) + k];
        if (record.kind != change.controller || record.kind >= 128 ||
            effective_channel(preset, record) != change.channel)
            continue;
        const float lo = std::min(record.high, record.low);
        const float hi = std::max(record.high, record.low);
        float f = 0.0f;
        if (hi > lo)
            f = std::clamp((static_cast<float>(change.value) - lo) / (hi - lo), 0.0f, 1.0f);
        if (record.low > record.high) f = 1.0f - f;
        app.live_values[k] = f;
        select_touched(app,
                       k < FADER_COUNT ? SelectedControl{ControlGroup::Fader, k}
                                       : SelectedControl{ControlGroup::Knob, k - FADER_COUNT},
                       selected, std::chrono::steady_clock::now());
    }
}

// Why the shown preset does not answer a pad hit or a knob move; empty when it does.
std::string hint_for(const EditorApp& app, const event::NoteOn& note) {
    return unmatched_note_hint(app.bank, app.selected_preset, note.note, note.channel);
}
std::string hint_for(const EditorApp& app, const event::ControlChange& change) {
    return unmatched_controller_hint(app.bank, app.selected_preset, change.controller,
                                     change.channel);
}

void withdraw_hint(EditorApp& app) {
    app.activity.said.clear();
    app.activity.said_of = std::monostate();
}

// A pad or knob message that the shown preset does not answer is explained in
// the hint's place, never on the status line, whose result stays. A message
// it answers ends the hint.
template <class Message> void explain_unmatched(EditorApp& app, const Message& message) {
    std::string hint = hint_for(app, message);
    if (hint.empty()) {
        withdraw_hint(app);
        return;
    }
    if (hint == app.activity.said) return;
    app.activity.said = std::move(hint);
    app.activity.said_of = message;
}

// A hint goes as soon as it is no longer true: the preset was changed to
// answer, or the preset that answers is shown.
void retire_stale_hint(EditorApp& app) {
    const bool true_still = std::visit(
        [&](const auto& message) {
            using M = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<M, std::monostate>)
                return true;
            else
                return hint_for(app, message) == app.activity.said;
        },
        app.activity.said_of);
    if (!true_still) withdraw_hint(app);
}

// One handler per kind of event the worker sends.

void on(EditorApp& app, event::Connected& e) {
    take_named(app, e.closes);
    // The unit at the other end may be another one: until it is read, no
    // preset shown is known to be on it.
    forget_unit(app.unit);
    settle_marks(app);
    report(app,
           "Connected to " + e.port_name +
               (app.bank_loaded ? ". Its presets are not known until it is read." : ""),
           StatusTone::Success, "Connected: " + e.port_name);
    app.connected_port = std::move(e.port_name);
}

void on(EditorApp& app, event::NotFound& e) {
    take_named(app, e.closes);
    app.connected_port.reset();
    report(app, "Trigger Finger not found. Plug it in, then press Connect.", StatusTone::Failure);
}

void on(EditorApp& app, event::Firmware& e) {
    push_log(app, "Firmware " + e.version);
    app.firmware_version = std::move(e.version);
}

void on(EditorApp& app, event::Status& e) {
    show_progress(app, std::move(e.text));
}

void on(EditorApp& app, event::PresetsRead& e) {
    // A bank nobody asked for would overwrite the user's edits.
    if (!take_awaited(app, PendingCommand::Read)) {
        push_log(app, "Ignored presets from the unit that no read asked for");
        return;
    }
    update_busy(app);
    // The unit's copy first: by the rule of the marks, nothing read is unwritten.
    remember_unit_bank(app.unit, e.presets);
    replace_presets(app, whole_bank(*e.presets), "Read from unit");
    report(app, "Read all 16 presets.", StatusTone::Success, "Read all presets");
    keep_read_in_history(app, *e.presets);
}

void on(EditorApp& app, event::ReadBeforeWrite& e) {
    // The write asked for it: the unit's copy was not known.
    if (app.awaiting.empty() || app.awaiting.front() != PendingCommand::Write) return;
    remember_unit_bank(app.unit, *e.presets);
    settle_marks(app);
    keep_before_write(app, *e.presets, app.pending_write);
}

void on(EditorApp& app, event::VerifyResult& e) {
    if (!take_awaited(app, PendingCommand::Write)) {
        push_log(app, "Ignored a write result that no write asked for");
        return;
    }
    update_busy(app);
    apply_verify(app, e);
}

void on(EditorApp& app, event::Error& e) {
    // Every command can end in an error, which names it; one of a connect
    // nobody asked for (the unit came back) closes none, and a read or write
    // under way still gets its own result.
    const bool write_ended = take_named(app, e.closes) && e.closes == CommandKind::Write;
    update_busy(app);
    // A write that stopped may have changed some of its presets on the unit.
    if (write_ended) {
        forget_unit_presets(app.unit, sent_presets(app));
        settle_marks(app);
    }
    report(app, std::move(e.text), StatusTone::Failure);
}

void on(EditorApp& app, event::NoteOn& e) {
    apply_note_on(app, e);
    explain_unmatched(app, e);
}

void on(EditorApp& app, event::ControlChange& e) {
    apply_control_change(app, e);
    explain_unmatched(app, e);
}

void on(EditorApp& app, event::Incoming& e) {
    record_activity(app.activity, e, std::chrono::steady_clock::now());
}

void on(EditorApp& app, event::Progress& e) {
    if (app.busy) app.progress = e;
}

void on(EditorApp& app, event::Unplugged& e) {
    apply_unplugged(app, std::move(e));
}

void on(EditorApp& app, event::Log& e) {
    push_log(app, std::move(e.text));
}

} // namespace

void apply_event(EditorApp& app, WorkerEvent event) {
    std::visit([&](auto& e) { on(app, e); }, event);
    if (!app.busy) app.progress.reset(); // the closing event of a transfer
}

void apply_waiting_events(EditorApp& app) {
    for (;;) {
        auto received = app.event_receiver.try_recv();
        if (!received) break; // empty, or the worker is gone
        apply_event(app, std::move(*received));
    }
    apply_library_replies(app);
    keep_slot_names(app);
    take_file_answer(app);
    retire_stale_hint(app);
}

} // namespace padloom
