/*
 * Reduces two presets to the set of bytes in which they differ and puts those bytes into words.
 * One list, built on first use, fixes which fields are compared and in what order: diff_presets
 * walks it and sets a bit per difference, and list_differences walks it again to add both values.
 * The text functions take the same slot and index address and derive the layer from the slot,
 * since one record byte can mean different things in different layers. Settings use a slot past
 * the last control, so field_value, field_name and field_value_text test for it first.
 */
#include "protocol/preset_diff.h"

#include "protocol/labels.h"
#include "protocol/sysex.h"

namespace padloom {

namespace {

constexpr std::uint8_t idx(RecordField field) {
    return static_cast<std::uint8_t>(field);
}

enum class Layer { Note, Pressure, Program, Knob, Fader };

// Each test relies on the earlier ones having failed: 0..15 pressure, 16..19 faders, 20..27 knobs,
// 28..43 notes, the rest program. SETTINGS_SLOT (60) would come out as Program, so settings have
// to be handled before calling this.
Layer layer_of(std::size_t slot) {
    if (slot < PAD_COUNT) return Layer::Pressure;
    if (slot < knob_slot(0)) return Layer::Fader;
    if (slot < note_slot(0)) return Layer::Knob;
    if (slot < program_slot(0)) return Layer::Note;
    return Layer::Program;
}

// Row orders of the inspector's grids.
constexpr std::array<RecordField, 5> NOTE_ROWS{RecordField::Kind, RecordField::Number,
                                               RecordField::Channel, RecordField::High,
                                               RecordField::Low};
constexpr std::array<RecordField, 4> CONTINUOUS_ROWS{RecordField::Kind, RecordField::Channel,
                                                     RecordField::Low, RecordField::High};
constexpr std::array<RecordField, 5> PROGRAM_ROWS = NOTE_ROWS;

// Nothing checks n against the array size, so the rows added must total SHOWN_FIELD_COUNT: 5 + 16
// x (5 + 4 + 5) + 8 x 4 + 4 x 4 = 277. One row more would write past the end; one fewer would
// leave a {0, 0} entry, a second address for the channel of slot 0.
std::array<PresetField, SHOWN_FIELD_COUNT> make_shown_fields() {
    std::array<PresetField, SHOWN_FIELD_COUNT> fields{};
    std::size_t n = 0;
    for (std::uint8_t s = 0; s < 5; ++s) fields[n++] = {SETTINGS_SLOT, s};
    const auto add = [&](std::size_t slot, const auto& rows) {
        for (RecordField row : rows) fields[n++] = {static_cast<std::uint8_t>(slot), idx(row)};
    };
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        add(note_slot(pad), NOTE_ROWS);
        add(pressure_slot(pad), CONTINUOUS_ROWS);
        add(program_slot(pad), PROGRAM_ROWS);
    }
    for (std::size_t knob = 0; knob < KNOB_COUNT; ++knob) add(knob_slot(knob), CONTINUOUS_ROWS);
    for (std::size_t fader = 0; fader < FADER_COUNT; ++fader)
        add(fader_slot(fader), CONTINUOUS_ROWS);
    return fields;
}

std::string numbered(const char* prefix, std::size_t number) {
    return prefix + std::to_string(number);
}

const char* setting_name(Setting setting) {
    switch (setting) {
    case Setting::Channel:
        return "Preset channel";
    case Setting::Transpose:
        return "Transpose";
    case Setting::VelocityCurve:
        return "Vel. curve";
    case Setting::Pressure:
        return "Pressure";
    case Setting::VelocityMode:
        return "Vel. mode";
    }
    return "?";
}

const char* row_name(Layer layer, RecordField field) {
    switch (field) {
    case RecordField::Channel:
        return "channel";
    case RecordField::Kind:
        return layer == Layer::Note ? "mode" : layer == Layer::Program ? "program/bank" : "send";
    case RecordField::High:
        return layer == Layer::Note ? "velocity on" : layer == Layer::Program ? "bank MSB" : "max";
    case RecordField::Low:
        return layer == Layer::Note ? "velocity off" : layer == Layer::Program ? "bank LSB" : "min";
    case RecordField::Number:
        return layer == Layer::Note ? "note" : layer == Layer::Program ? "program" : "number";
    }
    return "?";
}

} // namespace

const std::array<PresetField, SHOWN_FIELD_COUNT>& shown_fields() {
    // Built once, on the first call, even if several threads call at the same time.
    static const std::array<PresetField, SHOWN_FIELD_COUNT> fields = make_shown_fields();
    return fields;
}

std::uint8_t field_value(const Preset& preset, PresetField field) {
    if (field.slot == SETTINGS_SLOT) {
        switch (static_cast<Setting>(field.index)) {
        case Setting::Channel:
            return preset.channel;
        case Setting::Transpose:
            // A transpose of -3 becomes 253 here; field_value_text casts it back before printing.
            return static_cast<std::uint8_t>(preset.transpose);
        case Setting::VelocityCurve:
            return preset.velocity_curve;
        case Setting::Pressure:
            return preset.pressure;
        case Setting::VelocityMode:
            return preset.velocity_mode;
        }
        return 0;
    }
    const ControlRecord& record = preset.controls[field.slot];
    switch (static_cast<RecordField>(field.index)) {
    case RecordField::Channel:
        return record.channel;
    case RecordField::Kind:
        return record.kind;
    case RecordField::High:
        return record.high;
    case RecordField::Low:
        return record.low;
    case RecordField::Number:
        return record.number;
    }
    return 0;
}

// shown_fields already leaves out the number of slots 0..27, so within diff_presets only the
// second test drops anything. Settings match neither test, as slot 60 lies above both ranges, and
// count as kept.
bool kept_by_unit(PresetField field) {
    if (field.slot < note_slot(0) && field.index == idx(RecordField::Number)) return false;
    return !(field.slot < PAD_COUNT && field.index == idx(RecordField::Channel));
}

bool PresetDiff::slot_differs(std::size_t slot) const {
    // Repeats the slot * 5 + index layout of PresetDiff::bit, so the two have to change together.
    // SETTINGS_SLOT works too and reads bits 300..304.
    for (std::size_t i = 0; i < 5; ++i)
        if (bits_[slot * 5 + i]) return true;
    return false;
}

PresetDiff diff_presets(const Preset& ours, const Preset& theirs, Compare compare) {
    PresetDiff diff;
    // Only listed fields are compared: two presets that differ solely in the number of a slot
    // 0..27 give an empty diff, although operator== calls them unequal.
    for (const PresetField field : shown_fields()) {
        if (compare == Compare::KeptByUnit && !kept_by_unit(field)) continue;
        if (field_value(ours, field) != field_value(theirs, field)) diff.set(field);
    }
    return diff;
}

std::vector<FieldDifference> list_differences(const Preset& ours, const Preset& theirs,
                                              Compare compare) {
    const PresetDiff diff = diff_presets(ours, theirs, compare);
    std::vector<FieldDifference> list;
    list.reserve(diff.count());
    // Walking the list instead of the bits gives the editor's order; bit order would follow the
    // slot numbers and put pressure layers first.
    for (const PresetField field : shown_fields())
        if (diff.differs(field))
            list.push_back({field, field_value(ours, field), field_value(theirs, field)});
    return list;
}

// The three slots of a pad share one name: 4, 32 and 48 all become "Pad 5", as 4 + 1, 32 - 28 + 1
// and 48 - 44 + 1. The slot must be below CONTROL_COUNT.
std::string control_name(std::size_t slot) {
    switch (layer_of(slot)) {
    case Layer::Pressure:
        return numbered("Pad ", slot + 1);
    case Layer::Note:
        return numbered("Pad ", slot - note_slot(0) + 1);
    case Layer::Program:
        return numbered("Pad ", slot - program_slot(0) + 1);
    case Layer::Knob:
        return numbered("Knob C", slot - knob_slot(0) + 1);
    case Layer::Fader:
        return numbered("Fader F", slot - fader_slot(0) + 1);
    }
    return "?";
}

std::string field_name(PresetField field) {
    if (field.slot == SETTINGS_SLOT) return setting_name(static_cast<Setting>(field.index));
    const Layer layer = layer_of(field.slot);
    std::string name = control_name(field.slot);
    // The pressure layer's rows carry the layer's name; the program layer's
    // own row names already say which layer they belong to, except its channel.
    const auto field_kind = static_cast<RecordField>(field.index);
    // Slot 4 with index 0 reads "Pad 5 pressure channel", slot 48 with index 0 "Pad 5 program
    // channel", and slot 48 with index 4 just "Pad 5 program".
    if (layer == Layer::Pressure) name += " pressure";
    if (layer == Layer::Program && field_kind == RecordField::Channel) name += " program";
    name += ' ';
    name += row_name(layer, field_kind);
    return name;
}

std::string field_value_text(PresetField field, std::uint8_t value, NoteNaming naming,
                             bool with_note_name) {
    if (field.slot == SETTINGS_SLOT) {
        switch (static_cast<Setting>(field.index)) {
        case Setting::Channel:
            return preset_channel_label(value);
        case Setting::Transpose:
            return std::to_string(static_cast<std::int8_t>(value));
        case Setting::VelocityMode:
            return velocity_mode_label(value);
        case Setting::VelocityCurve:
        case Setting::Pressure:
            return std::to_string(value);
        }
    }
    const Layer layer = layer_of(field.slot);
    switch (static_cast<RecordField>(field.index)) {
    case RecordField::Channel:
        return channel_label(value);
    case RecordField::Kind:
        if (layer == Layer::Note) return pad_mode_label(value);
        // Kinds other than 145 and 255 are shown by number, so a note kind in a program slot reads
        // "Type 147".
        if (layer == Layer::Program)
            return value == KIND_PROGRAM ? "on"
                   : value == KIND_OFF   ? "off"
                                         : numbered("Type ", value);
        return send_label(value);
    case RecordField::Number:
        if (layer == Layer::Note && with_note_name)
            return std::to_string(value) + " (" + note_name(value, naming) + ")";
        return std::to_string(value);
    case RecordField::High:
    case RecordField::Low:
        return std::to_string(value);
    }
    return std::to_string(value);
}

} // namespace padloom
