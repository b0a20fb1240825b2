// Differences between presets in words: the log lines after a verification
// that differs ("Preset 3 · Pad 5 note: sent 38 (D1), unit has 36 (C1)") and
// the preset list's hover text of the fields not on the unit.
#pragma once

#include "protocol/preset.h"

#include <cstddef>
#include <string>
#include <vector>

namespace padloom {

inline constexpr std::size_t VERIFY_LINES_SHOWN = 12;

struct SentPreset {
    std::size_t index = 0; // 0..15
    Preset preset;         // the copy that went to the unit
};

// For each preset of `differing` in order, its differing fields; at most
// VERIFY_LINES_SHOWN lines, then "… and N more".
std::vector<std::string> verify_difference_lines(const std::vector<SentPreset>& sent,
                                                 const PresetBank& read_back,
                                                 const std::vector<std::size_t>& differing,
                                                 bool c3_is_60);

// "… and N more" for N lines or fields not shown.
std::string and_more(std::size_t hidden);

inline constexpr std::size_t HOVER_FIELDS_SHOWN = 8;

// One line per field in which `shown` differs from the unit's `on_unit`
// ("Pad 5 note: 38 (D1), unit has 36 (C1)"), at most HOVER_FIELDS_SHOWN,
// then "… and N more"; empty when they do not differ.
std::string unit_difference_text(const Preset& shown, const Preset& on_unit, bool c3_is_60);

} // namespace padloom
