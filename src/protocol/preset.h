// The in-memory image of the controller's presets: 60 five-byte control records
// per preset plus five preset-wide settings, in the device's own parameter layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace padloom {

inline constexpr std::uint8_t KIND_PROGRAM = 145;
inline constexpr std::uint8_t KIND_NOTE = 147;
inline constexpr std::uint8_t KIND_NOTE_TOGGLE = 148;
inline constexpr std::uint8_t KIND_OFF = 255;
inline constexpr std::uint8_t GLOBAL_CHANNEL = 0;

inline constexpr std::size_t CONTROL_COUNT = 60;
inline constexpr std::size_t PRESET_COUNT = 16;
inline constexpr std::size_t PAD_COUNT = 16;
inline constexpr std::size_t KNOB_COUNT = 8;
inline constexpr std::size_t FADER_COUNT = 4;

// Field order is also the byte index the parameter blocks use.
struct ControlRecord {
    std::uint8_t channel = GLOBAL_CHANNEL;
    std::uint8_t kind = KIND_OFF;
    std::uint8_t high = 127;
    std::uint8_t low = 0;
    std::uint8_t number = 0;

    bool operator==(const ControlRecord&) const = default;
};

// A plain value: copies never share storage. The array type keeps the
// 60-record invariant that the encoder relies on.
struct Preset {
    std::array<ControlRecord, CONTROL_COUNT> controls{};
    std::uint8_t channel = 10;
    std::int8_t transpose = 0;
    std::uint8_t velocity_curve = 1;
    std::uint8_t pressure = 1;
    std::uint8_t velocity_mode = 1;

    bool operator==(const Preset&) const = default;
};

using PresetBank = std::array<Preset, PRESET_COUNT>;

Preset default_preset();
PresetBank default_bank();

// Slot map: pads own three layers (pressure, note, program), faders and knobs one slot each.
constexpr std::size_t pressure_slot(std::size_t pad) {
    return pad;
}
constexpr std::size_t fader_slot(std::size_t fader) {
    return 16 + fader;
}
constexpr std::size_t knob_slot(std::size_t knob) {
    return 20 + knob;
}
constexpr std::size_t note_slot(std::size_t pad) {
    return 28 + pad;
}
constexpr std::size_t program_slot(std::size_t pad) {
    return 44 + pad;
}

} // namespace padloom
