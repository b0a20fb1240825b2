/*
 * Turns a preset's stored control records into the words to print for them. A record is looked up
 * by slot, and its kind decides first whether the control is off and, outside the pad notes, what
 * it sends. Pads, other controls and program layers are worded separately, but pads and other
 * controls share the channel rules: a global record takes the preset's channel, and a channel is
 * worded only where it differs from that.
 */
#include "print/control_words.h"

#include "print/standard_names.h"
#include "protocol/drumkit.h"
#include "protocol/labels.h"

namespace padloom {

namespace {

constexpr std::uint8_t PERCUSSION_CHANNEL = 10;

// An empty result means there is nothing to print: with the preset on channel 10, a record on
// GLOBAL_CHANNEL or on 10 gives none, while one on 3 gets a label.
std::optional<std::string> channel_words(const Preset& preset, const ControlRecord& record) {
    if (record.channel == GLOBAL_CHANNEL || record.channel == preset.channel) return std::nullopt;
    return preset_channel_label(record.channel);
}

} // namespace

std::uint8_t sending_channel(const Preset& preset, const ControlRecord& record) {
    return record.channel == GLOBAL_CHANNEL ? preset.channel : record.channel;
}

PadWords pad_words(const Preset& preset, std::size_t pad, NoteNaming naming) {
    const ControlRecord& record = preset.controls[note_slot(pad)];
    PadWords words;
    words.off = record.kind == KIND_OFF;
    words.note = record.number;
    // An off pad leaves with its stored number still in note, so a caller has to test off before
    // using that number.
    if (words.off) {
        words.note_name = "Off";
        return words;
    }
    words.note_name = note_name(record.number, naming);
    // The resolved channel is tested, so a global record counts as percussion when the preset
    // itself is on 10. A number without a percussion name leaves the field empty.
    if (sending_channel(preset, record) == PERCUSSION_CHANNEL)
        if (const auto name = percussion_name(record.number)) words.percussion = std::string(*name);
    words.channel = channel_words(preset, record);
    words.toggle = record.kind == KIND_NOTE_TOGGLE;
    return words;
}

std::string note_map_name(const PadWords& words) {
    return words.percussion.value_or(words.note_name);
}

ControlWords control_words(const Preset& preset, std::size_t slot) {
    const ControlRecord& record = preset.controls[slot];
    ControlWords words;
    words.off = record.kind == KIND_OFF;
    if (words.off) {
        words.sends = "Off";
        return words;
    }
    // Here the kind is itself the controller number, so kind 7 gives "CC7"; for larger kinds
    // controller stays empty.
    if (record.kind <= 127) {
        words.sends = "CC" + std::to_string(record.kind);
        words.controller = record.kind;
        // The window names the kit's effects on a drum preset; the sheet says the same.
        const bool kit = preset.channel == PERCUSSION_CHANNEL &&
                         sending_channel(preset, record) == PERCUSSION_CHANNEL;
        const auto effect = kit ? kit_effect_name(record.kind) : std::nullopt;
        // A kit effect name wins over the general controller name, and name stays empty when
        // neither is found.
        if (const auto name = effect ? effect : controller_name(record.kind))
            words.name = std::string(*name);
    } else {
        words.sends = send_label(record.kind);
    }
    // One end off its default is enough to print both: low 0 with high 100 gives 0–100.
    if (record.low != 0 || record.high != 127)
        words.range = std::to_string(record.low) + "\u2013" + std::to_string(record.high);
    words.channel = channel_words(preset, record);
    return words;
}

std::string program_words(const Preset& preset, std::size_t pad) {
    const ControlRecord& record = preset.controls[program_slot(pad)];
    if (record.kind != KIND_PROGRAM) return "Off";
    return "Program " + std::to_string(record.number);
}

} // namespace padloom
