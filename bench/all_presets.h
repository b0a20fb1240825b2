// The bank the transfer benchmarks write: every preset differs from the default.
#pragma once

#include "midi/commands.h"
#include "protocol/preset.h"

#include <vector>

namespace padloom {

inline std::vector<command::WriteEntry> all_presets() {
    std::vector<command::WriteEntry> entries;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        Preset preset = default_preset();
        preset.channel = static_cast<std::uint8_t>(i + 1);
        preset.controls[note_slot(i)].number = static_cast<std::uint8_t>(36 + i);
        entries.push_back({i, preset});
    }
    return entries;
}

} // namespace padloom
