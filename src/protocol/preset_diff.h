// Field-level differences between two presets, in the order the editor shows
// the fields and in the words it uses for them. The log, the marks on the
// surface and in the inspector, the preset list's hover text and the undo
// labels all read differences from diff_presets.
#pragma once

#include "protocol/note_names.h"
#include "protocol/preset.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace padloom {

enum class Setting : std::uint8_t { Channel, Transpose, VelocityCurve, Pressure, VelocityMode };

// The slot number under which the five preset-wide settings are addressed.
inline constexpr std::uint8_t SETTINGS_SLOT = CONTROL_COUNT;

// One byte of a preset: field `index` (the record's byte index) of control
// slot `slot`, or setting `index` when `slot` is SETTINGS_SLOT.
struct PresetField {
    std::uint8_t slot = 0;
    std::uint8_t index = 0;
    bool operator==(const PresetField&) const = default;
};

constexpr PresetField setting_field(Setting setting) {
    return {SETTINGS_SLOT, static_cast<std::uint8_t>(setting)};
}

// Every field the editor shows (not the unused number of slots 0..27), in the
// order it lists them: the settings, then pads 1-16 with their note, pressure
// and program layers, knobs C1-C8, faders F1-F4; within a control, the
// inspector's row order.
inline constexpr std::size_t SHOWN_FIELD_COUNT =
    5 + PAD_COUNT * 14 + KNOB_COUNT * 4 + FADER_COUNT * 4;
const std::array<PresetField, SHOWN_FIELD_COUNT>& shown_fields();

// The field's byte (a transpose as its two's-complement byte).
std::uint8_t field_value(const Preset& preset, PresetField field);
// Whether a read-back can differ in the field: no message carries the number
// of slots 0..27, and the unit does not keep the channel of a pad's pressure
// layer.
bool kept_by_unit(PresetField field);

enum class Compare { Shown, KeptByUnit };

// The set of fields in which two presets differ; a plain value, so marks can
// be drawn every frame without allocating.
class PresetDiff {
  public:
    bool differs(PresetField field) const { return bits_[bit(field)]; }
    // Any field of the slot (control record) differs.
    bool slot_differs(std::size_t slot) const;
    bool any() const { return bits_.any(); }
    std::size_t count() const { return bits_.count(); }
    void set(PresetField field) { bits_.set(bit(field)); }

  private:
    static std::size_t bit(PresetField field) { return field.slot * 5u + field.index; }
    std::bitset<(CONTROL_COUNT + 1) * 5> bits_;
};

PresetDiff diff_presets(const Preset& ours, const Preset& theirs, Compare compare = Compare::Shown);

struct FieldDifference {
    PresetField field;
    std::uint8_t ours = 0;
    std::uint8_t theirs = 0;
    bool operator==(const FieldDifference&) const = default;
};

// The differences of diff_presets with both values, in shown_fields order.
std::vector<FieldDifference> list_differences(const Preset& ours, const Preset& theirs,
                                              Compare compare = Compare::Shown);

// "Pad 5 note", "Knob C3 send", "Fader F1 max", "Transpose".
std::string field_name(PresetField field);
// The value as the editor shows it: "38" or, with note names, "38 (D1)" for a
// note; "Note toggle", "CC 7", "Global", "Ch 10", "Lock", "-3"; a program
// layer's box "on" or "off".
std::string field_value_text(PresetField field, std::uint8_t value, NoteNaming naming,
                             bool with_note_name);

// The pad, knob or fader that owns a slot, as the surface names it: "Pad 5",
// "Knob C3", "Fader F1".
std::string control_name(std::size_t slot);

} // namespace padloom
