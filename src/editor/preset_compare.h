// Two presets, or two banks, side by side in words: slot against slot, a slot
// against a preset of the library, a history entry against the editor now
// ("what did I change since Tuesday?"). Only the fields that differ are listed,
// in preset and control order, each with its two values.
#pragma once

#include "protocol/bank_json.h"
#include "protocol/preset.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace padloom {

struct CompareRow {
    std::string field; // "Pad 5 note", or "Preset 3 · Pad 5 note" between banks
    std::string left;  // "38 (D1)"
    std::string right;
};

struct Comparison {
    std::string left_title; // "Preset 3 · Live kit", "Read from the unit · 16 Dec 14:02"
    std::string right_title;
    std::vector<CompareRow> rows; // empty: the two are the same
};

Comparison compare_presets(std::string_view left_title, const Preset& left,
                           std::string_view right_title, const Preset& right, NoteNaming naming);
// Names count as a field ("Preset 3 · name").
Comparison compare_banks(std::string_view left_title, const NamedBank& left,
                         std::string_view right_title, const NamedBank& right, NoteNaming naming);

} // namespace padloom
