// .syx files: the controller's own messages back to back, scanned byte by byte.
#pragma once

#include "preset.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace padloom {

struct SyxContents {
    PresetBank presets = default_bank();
    std::size_t accepted = 0; // device parameter blocks that were stored
    std::size_t rejected = 0; // device parameter blocks that were refused
};

// Handles any byte sequence: stray bytes, cut messages and other makers' SysEx.
SyxContents parse_syx(std::span<const std::uint8_t> bytes);

// 160 messages, 7232 bytes: presets 1..16, ten messages each.
std::vector<std::uint8_t> bank_to_syx(const PresetBank& bank);

} // namespace padloom
