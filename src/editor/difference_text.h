// Differences between presets in words: the log lines after a verification
// that differs ("Preset 3 · Pad 5 note: sent 38 (D1), unit has 36 (C1)") and
// the preset list's hover text of the fields not on the unit.
#pragma once

#include "protocol/bank_json.h"
#include "protocol/preset.h"
#include "protocol/preset_diff.h"

#include <cstddef>
#include <string>
#include <vector>

namespace padloom {

inline constexpr std::size_t VERIFY_LINES_SHOWN = 12;

struct SentPreset {
    std::size_t index = 0; // 0..15
    Preset preset;         // the copy that went to the unit
};

// For each preset of `differing`, in preset order, its differing fields in
// control order; at most
// VERIFY_LINES_SHOWN lines, then "… and N more".
std::vector<std::string> verify_difference_lines(const std::vector<SentPreset>& sent,
                                                 const PresetBank& read_back,
                                                 const std::vector<std::size_t>& differing,
                                                 NoteNaming naming);

// "… and N more" for N lines or fields not shown.
std::string and_more(std::size_t hidden);

inline constexpr std::size_t HOVER_FIELDS_SHOWN = 8;

// One line per field in which `shown` differs from the unit's `on_unit`
// ("Pad 5 note: 38 (D1), unit has 36 (C1)"), at most HOVER_FIELDS_SHOWN,
// then "… and N more"; empty when they do not differ.
std::string unit_difference_text(const Preset& shown, const Preset& on_unit, NoteNaming naming);

// Every field of two banks that differs, in preset and control order, with the
// names of presets that differ first within their preset:
// "Preset 3 · Pad 5 note: 38 (D1) vs 36 (C1)". Empty when they are the same.
std::vector<std::string> bank_difference_lines(const NamedBank& a, const NamedBank& b,
                                               Compare compare, NoteNaming naming);

// A preset in words: a heading ("Preset 3" or "Preset 3 · Live kit"), then one
// line per field the editor shows ("Pad 5 note: 36 (C1)").
std::vector<std::string> preset_in_words(const NamedBank& bank, std::size_t index,
                                         NoteNaming naming);

} // namespace padloom
