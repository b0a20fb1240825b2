// .syx files: the controller's own messages back to back, scanned byte by byte.
#pragma once

#include "preset.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace padloom {

// A preset's ten messages, in sending order (commands 2..11).
inline constexpr std::size_t PRESET_MESSAGES = 10;

// What a file holds of one preset.
struct PresetInFile {
    // Good copies of each of its messages that carry every value of their block.
    std::array<std::uint8_t, PRESET_MESSAGES> copies{};
    // Its messages that were refused, or that carry only part of their block
    // (a length cut short with a checksum that fits it).
    std::size_t damaged = 0;

    // Each message there once, none damaged: the preset as the unit would send it.
    bool whole() const;
    bool mentioned() const;
    std::size_t distinct() const; // of its ten messages, how many are there
};

struct SyxContents {
    PresetBank presets = default_bank();
    std::size_t accepted = 0; // device parameter blocks that were stored
    std::size_t rejected = 0; // device parameter blocks that were refused
    std::array<PresetInFile, PRESET_COUNT> found{};
    std::size_t unplaced = 0; // refused blocks that name no preset of the unit (0, above 16)

    // Every one of the bank's 160 messages there once, and nothing refused.
    bool whole_bank() const;
};

// Handles any byte sequence: stray bytes, cut messages and other makers' SysEx.
SyxContents parse_syx(std::span<const std::uint8_t> bytes);

// 160 messages, 7232 bytes: presets 1..16, ten messages each.
std::vector<std::uint8_t> bank_to_syx(const PresetBank& bank);

} // namespace padloom
