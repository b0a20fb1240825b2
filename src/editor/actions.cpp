/*
 * Turns what the user asks for into commands for the worker and changes to the editor's bank. The
 * can_ checks are for the caller: start_connect and start_read send without testing them, while
 * send_write refuses when busy. Each command is noted in awaiting just before it is sent, and
 * reads and writes also set busy, which nothing here clears. The quick edits and the drumkit fill
 * name an undo step as they change the bank, and a write comes after such a change because it
 * sends what the bank then holds.
 */
#include "editor/actions.h"

#include "editor/preset_replacement.h"
#include "editor/reports.h"
#include "protocol/drumkit.h"
#include "protocol/labels.h"
#include "protocol/note_names.h"

#include <algorithm>
#include <numeric>

namespace padloom {

bool can_connect(const EditorApp& app) {
    return !app.busy;
}

// Leaves busy as it is, unlike a read or a write.
void start_connect(EditorApp& app) {
    app.awaiting.push_back(PendingCommand::Connect);
    app.command_sender.send(command::Connect{});
}

bool can_read(const EditorApp& app) {
    return app.connected_port.has_value() && !app.busy;
}

void start_read(EditorApp& app) {
    app.busy = true;
    app.awaiting.push_back(PendingCommand::Read);
    show_progress(app, "Reading\u2026");
    app.command_sender.send(command::ReadAll{});
}

// Without bank_loaded the bank may hold just the defaults, which would overwrite the unit's
// presets.
bool can_write(const EditorApp& app) {
    return app.connected_port.has_value() && !app.busy && app.bank_loaded;
}

// The indices are used unchecked and must lie inside the bank. pending_copies[i] belongs to
// pending_write[i] and keeps what was sent, whatever is edited later.
bool send_write(EditorApp& app, const std::vector<std::size_t>& indices) {
    if (app.busy) return false; // one command at a time: its result would be taken for ours
    command::Write write;
    app.pending_copies.clear();
    for (std::size_t index : indices) {
        write.presets.push_back({index, app.bank[index]});
        app.pending_copies.push_back(app.bank[index]);
    }
    app.pending_write = indices;
    // What the write replaces is kept in the library's history first; when
    // the unit's copy is not known, the worker reads it before writing.
    if (library_can_keep(app)) {
        // One unknown preset is enough to have the unit read first, even if it is not in the list.
        const bool unit_known = std::all_of(app.unit.known.begin(), app.unit.known.end(),
                                            [](bool known) { return known; });
        if (unit_known)
            keep_before_write(app, app.unit.bank, indices);
        else
            write.read_first = true;
    }
    app.busy = true;
    app.awaiting.push_back(PendingCommand::Write);
    app.command_sender.send(std::move(write));
    return true;
}

// No bank_loaded here, unlike can_write: the kits are built from DRUMKIT_BASE_NOTES, not from what
// was read.
bool can_fill_drumkit(const EditorApp& app) {
    return app.connected_port.has_value() && !app.busy;
}

void confirm_question(EditorApp& app) {
    if (!app.confirm) return;
    // Copied before the reset, which destroys the value. The question closes even when busy stops
    // the rest.
    const Confirmation confirmation = *app.confirm;
    app.confirm.reset();
    if (app.busy) return; // the bank must not change under a running command
    std::vector<std::size_t> indices;
    if (confirmation == Confirmation::WriteAll) {
        indices.resize(PRESET_COUNT);
    } else {
        indices.resize(DRUMKIT_BASE_NOTES.size());
        std::vector<PresetReplacement> kits;
        for (std::size_t k = 0; k < DRUMKIT_BASE_NOTES.size(); ++k)
            kits.push_back({k, drumkit_preset(DRUMKIT_BASE_NOTES[k]), std::nullopt});
        // Comes before send_write, which copies the presets out of app.bank.
        replace_presets(app, kits, "Drumkit presets");
    }
    // The size set above decides the list: 16 entries become 0 to 15, six kits 0 to 5.
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    send_write(app, indices);
}

void cancel_question(EditorApp& app) {
    app.confirm.reset();
}

void cancel_quit(EditorApp& app) {
    app.quit_asked = false;
}

// Only records the answer; the worker is not stopped here.
void confirm_quit(EditorApp& app) {
    app.quit_asked = false;
    app.quit_confirmed = true;
}

void apply_chromatic(Preset& preset, std::uint8_t start) {
    // A start of 120 becomes 112, so the sixteenth pad gets 127, the highest MIDI note.
    start = std::min(start, CHROMATIC_START_MAX);
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        ControlRecord& note = preset.controls[note_slot(pad)];
        note.number = static_cast<std::uint8_t>(start + pad);
        // The number above is set whatever the kind, but only an off pad changes its kind.
        if (note.kind == KIND_OFF) note.kind = KIND_NOTE;
    }
}

void apply_all_pads_channel(Preset& preset, std::uint8_t channel) {
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad)
        preset.controls[note_slot(pad)].channel = channel;
}

bool copy_preset(PresetBank& bank, std::size_t from, std::size_t to) {
    if (from == to || from >= bank.size() || to >= bank.size()) return false;
    bank[to] = bank[from];
    return true;
}

void pads_chromatic(EditorApp& app) {
    if (!app.bank_loaded) return;
    name_next_step(app, "Pads chromatic from " + std::to_string(app.chromatic_start));
    apply_chromatic(app.bank[app.selected_preset], app.chromatic_start);
    app.unwritten[app.selected_preset] = true;
    push_log(app, "Pads of preset " + std::to_string(app.selected_preset + 1) + " chromatic from " +
                      note_name(app.chromatic_start, app.naming));
}

void all_pads_channel(EditorApp& app) {
    if (!app.bank_loaded) return;
    name_next_step(app, "All pads channel " + channel_label(app.all_pads_channel));
    apply_all_pads_channel(app.bank[app.selected_preset], app.all_pads_channel);
    app.unwritten[app.selected_preset] = true;
    push_log(app, "All pads of preset " + std::to_string(app.selected_preset + 1) +
                      (app.all_pads_channel == GLOBAL_CHANNEL
                           ? std::string(" on the preset's channel")
                           : " on channel " + std::to_string(app.all_pads_channel)));
}

void copy_to_target(EditorApp& app) {
    const std::size_t from = app.selected_preset;
    const std::size_t to = app.copy_target;
    if (!app.bank_loaded || from == to || to >= PRESET_COUNT) return;
    const PresetReplacement copy{to, app.bank[from], std::nullopt};
    replace_presets(app, std::span(&copy, 1), "Copy to preset " + std::to_string(to + 1));
    // Has to precede the change of selection below, since it prints selected_preset as the source.
    push_log(app, "Copied preset " + std::to_string(app.selected_preset + 1) + " to preset " +
                      std::to_string(app.copy_target + 1));
    app.selected_preset = app.copy_target;
}

std::string undo_hover_text(const EditorApp& app) {
    return "Undo: " + std::string(undo_label(app)) + " (Ctrl+Z)";
}

std::string redo_hover_text(const EditorApp& app) {
    return "Redo: " + std::string(redo_label(app)) + " (Ctrl+Shift+Z or Ctrl+Y)";
}

} // namespace padloom
