/*
 * Remembers the latest incoming messages in a fixed ring, puts one into words on request, and
 * explains a note or controller message that the shown preset does not answer. Recording only
 * copies the message and moves the ring's counters; text is made when a message is described. The
 * hints work from the bank alone: they search the shown preset first, then the others, and come
 * back empty when the shown preset answers or nothing matches.
 */
#include "editor/midi_activity.h"

#include "protocol/labels.h"
#include "protocol/midi_wire.h"

#include <algorithm>
#include <cstdio>

namespace padloom {

namespace {

// A record set to the global channel follows its own preset, so pass the preset that holds the
// record, not simply the one shown.
std::uint8_t effective_channel(const Preset& preset, const ControlRecord& record) {
    return record.channel == GLOBAL_CHANNEL ? preset.channel : record.channel;
}

// The kind is tested too, because a control that is off can still hold a matching number.
bool plays_note(const ControlRecord& record, std::uint8_t note) {
    return record.kind != KIND_OFF && record.number == note;
}

// For these controls the kind is itself the controller number; kinds from 128 up are not
// controllers and never match.
bool sends_controller(const ControlRecord& record, std::uint8_t controller) {
    return record.kind < 128 && record.kind == controller;
}

constexpr std::size_t LIVE_SLOTS = FADER_COUNT + KNOB_COUNT; // slots 16..27

// "Fader F2" or "Knob C3" for the live slot k (faders first, then knobs).
std::string live_control_name(std::size_t k) {
    return k < FADER_COUNT ? "Fader F" + std::to_string(k + 1)
                           : "Knob C" + std::to_string(k - FADER_COUNT + 1);
}

} // namespace

void record_activity(MidiActivity& activity, const event::Incoming& message,
                     std::chrono::steady_clock::time_point now) {
    // Once the ring is full, this slot holds the oldest message, which is overwritten.
    activity.recent[activity.next] = message;
    activity.next = (activity.next + 1) % RECENT_MESSAGES;
    // The count stops at the ring's size while `next` keeps wrapping.
    activity.count = std::min(activity.count + 1, RECENT_MESSAGES);
    activity.last_at = now;
}

const event::Incoming& recent_message(const MidiActivity& activity, std::size_t k) {
    // The ring's size is added before subtracting so that the unsigned index cannot drop below
    // zero: with `next` 0 and k 0, (0 + 6 - 1 - 0) % 6 gives slot 5, the last one written.
    return activity.recent[(activity.next + RECENT_MESSAGES - 1 - k) % RECENT_MESSAGES];
}

// The returned view points into `buffer`, so it is good only while the buffer lives and is not
// written again.
std::string_view describe_message(std::span<char> buffer, const event::Incoming& message,
                                  NoteNaming naming) {
    const auto& b = message.bytes;
    // The status byte holds the kind in its high half and the channel, counted from 0, in its low
    // half: 0x93 is kind 9 on channel 4.
    const int kind = b[0] >> 4;
    const int channel = (b[0] & 0x0F) + 1;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    const bool complete =
        message.length >= (kind == PROGRAM_CHANGE_KIND || kind == CHANNEL_PRESSURE_KIND ? 2u : 3u);
    char note[8] = "";
    if (b[1] < 128) {
        // Note names are short and fit the string's own storage: no allocation.
        const std::string name = note_name(b[1], naming);
        std::snprintf(note, sizeof note, "%s", name.c_str());
    }
    int n = 0;
    // System messages, a first byte that is no status, and messages cut short all end here, so the
    // branches below can rely on their data bytes.
    if (b[0] >= 0xF0 || b[0] < 0x80 || !complete) {
        n = b[0] == SYSEX_START
                ? std::snprintf(buffer.data(), buffer.size(), "SysEx, %zu bytes", message.length)
                : std::snprintf(buffer.data(), buffer.size(), "Message %02X, %zu bytes", b[0],
                                message.length);
    } else if (kind == NOTE_ON_KIND && b[2] != 0) {
        // A note on with velocity 0 means note off in MIDI, so it falls through to the next
        // branch.
        n = std::snprintf(buffer.data(), buffer.size(), "Note on %d (%s) vel %d \u00B7 ch %d", b[1],
                          note, b[2], channel);
    } else if (kind == NOTE_OFF_KIND || kind == NOTE_ON_KIND) {
        n = std::snprintf(buffer.data(), buffer.size(), "Note off %d (%s) \u00B7 ch %d", b[1], note,
                          channel);
    } else if (kind == KEY_PRESSURE_KIND) {
        n = std::snprintf(buffer.data(), buffer.size(), "Pressure %d (%s) = %d \u00B7 ch %d", b[1],
                          note, b[2], channel);
    } else if (kind == CONTROL_CHANGE_KIND) {
        n = std::snprintf(buffer.data(), buffer.size(), "CC %d = %d \u00B7 ch %d", b[1], b[2],
                          channel);
    } else if (kind == PROGRAM_CHANGE_KIND) {
        n = std::snprintf(buffer.data(), buffer.size(), "Program %d \u00B7 ch %d", b[1], channel);
    } else if (kind == CHANNEL_PRESSURE_KIND) {
        n = std::snprintf(buffer.data(), buffer.size(), "Channel pressure %d \u00B7 ch %d", b[1],
                          channel);
    } else {
        // The low seven bits come first: bytes 0 and 64 give 8192, the wheel's centre.
        n = std::snprintf(buffer.data(), buffer.size(), "Pitch bend %d \u00B7 ch %d",
                          b[1] | (b[2] << 7), channel);
    }
    // snprintf returns the length the whole text needed, or a negative number on failure. Clamping
    // keeps the view inside what was written: 30 characters wanted in a buffer of 16 leave 15.
    const std::size_t used = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), 0,
                                                     buffer.empty() ? 0 : buffer.size() - 1);
    return std::string_view(buffer.data(), used);
}

std::string unmatched_note_hint(const PresetBank& bank, std::size_t shown, std::uint8_t note,
                                std::uint8_t channel) {
    const Preset& preset = bank[shown];
    std::optional<std::uint8_t> listening;
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const ControlRecord& record = preset.controls[note_slot(pad)];
        if (!plays_note(record, note)) continue;
        // One pad on the right channel settles it, even after an earlier pad matched on another
        // channel; that is why the loop goes on after a mismatch.
        if (effective_channel(preset, record) == channel) return {};
        if (!listening) listening = effective_channel(preset, record);
    }
    const std::string hit = "Pad hit on channel " + std::to_string(channel);
    // A wrong channel in the shown preset is reported before any other preset is searched.
    if (listening)
        return hit + ", but this preset listens on channel " + std::to_string(*listening) + ".";
    for (std::size_t p = 0; p < bank.size(); ++p) {
        if (p == shown) continue;
        for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
            const ControlRecord& record = bank[p].controls[note_slot(pad)];
            if (plays_note(record, note) && effective_channel(bank[p], record) == channel)
                return hit + " matches preset " + std::to_string(p + 1) + ", not the preset shown.";
        }
    }
    return {};
}

std::string unmatched_controller_hint(const PresetBank& bank, std::size_t shown,
                                      std::uint8_t controller, std::uint8_t channel) {
    const Preset& preset = bank[shown];
    // Keeps the control's place rather than its channel, since the hint also names the control.
    std::optional<std::size_t> other_channel;
    for (std::size_t k = 0; k < LIVE_SLOTS; ++k) {
        // Counting on from the first fader runs through the faders and then the knobs, which must
        // stay adjacent in this order for the names to fit.
        const ControlRecord& record = preset.controls[fader_slot(0) + k];
        if (!sends_controller(record, controller)) continue;
        if (effective_channel(preset, record) == channel) return {};
        if (!other_channel) other_channel = k;
    }
    if (other_channel) {
        const ControlRecord& record = preset.controls[fader_slot(0) + *other_channel];
        return live_control_name(*other_channel) + " moved on channel " + std::to_string(channel) +
               ", but this preset listens on channel " +
               std::to_string(effective_channel(preset, record)) + ".";
    }
    // The first matching preset in bank order is the one named.
    for (std::size_t p = 0; p < bank.size(); ++p) {
        if (p == shown) continue;
        for (std::size_t k = 0; k < LIVE_SLOTS; ++k) {
            const ControlRecord& record = bank[p].controls[fader_slot(0) + k];
            if (sends_controller(record, controller) &&
                effective_channel(bank[p], record) == channel)
                return "CC " + std::to_string(controller) + " on channel " +
                       std::to_string(channel) + " matches preset " + std::to_string(p + 1) +
                       ", not the preset shown.";
        }
    }
    return {};
}

} // namespace padloom
