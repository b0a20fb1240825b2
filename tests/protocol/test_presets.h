// Presets and messages shared by the protocol tests.
#pragma once

#include "protocol/preset.h"
#include "protocol/sysex.h"

#include <cstdint>
#include <vector>

namespace padloom::testing {

// Every field differs from the default and from its neighbours, so a value
// stored in the wrong slot or field shows. Plain fields stay below 128 and
// continuous slots keep number 0, so the preset survives encoding exactly.
inline Preset patterned_preset(unsigned seed) {
    Preset preset = default_preset();
    for (std::size_t slot = 0; slot < CONTROL_COUNT; ++slot) {
        auto& record = preset.controls[slot];
        const auto base = static_cast<unsigned>(slot) * 5 + seed;
        record.channel = static_cast<std::uint8_t>((base + 1) % 17);
        record.kind = static_cast<std::uint8_t>((base * 37 + 11) % 256);
        record.high = static_cast<std::uint8_t>((base * 3 + 2) % 128);
        record.low = static_cast<std::uint8_t>((base * 11 + 3) % 128);
        record.number = slot < 28 ? 0 : static_cast<std::uint8_t>((base * 13 + 4) % 128);
    }
    preset.channel = static_cast<std::uint8_t>(1 + seed % 16);
    preset.transpose = static_cast<std::int8_t>(-24 + static_cast<int>(seed % 49));
    preset.velocity_curve = static_cast<std::uint8_t>(1 + seed % 12);
    preset.pressure = static_cast<std::uint8_t>(1 + seed % 3);
    preset.velocity_mode = 4;
    return preset;
}

inline PresetBank patterned_bank() {
    PresetBank bank;
    for (std::size_t i = 0; i < bank.size(); ++i)
        bank[i] = patterned_preset(static_cast<unsigned>(i));
    return bank;
}

// A framed message with a correct checksum over whatever data it is given.
inline SysexMessage block(std::uint8_t command, std::uint8_t preset_number,
                          std::vector<std::uint8_t> data) {
    return frame_message(command, preset_number, data);
}

inline SysexMessage with_bad_checksum(SysexMessage message) {
    message[message.size() - 2] ^= 0x01;
    return message;
}

inline std::vector<std::uint8_t> concat(const std::vector<SysexMessage>& messages) {
    std::vector<std::uint8_t> bytes;
    for (const auto& message : messages) bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

} // namespace padloom::testing
