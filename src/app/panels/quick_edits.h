// Whole-preset edits behind the "QUICK EDITS" rows. They change only the bank;
// the panel marks what changed and moves the selection.
#pragma once

#include "protocol/preset.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace padloom {

inline constexpr std::uint8_t CHROMATIC_START_MAX = 112; // pad 16 then plays 127

// Pad i plays start + i; pads that were off become notes, other kinds stay.
void apply_chromatic(Preset& preset, std::uint8_t start);
// Every pad's note layer on `channel` (0: the preset's own); other layers keep theirs.
void apply_all_pads_channel(Preset& preset, std::uint8_t channel);
// Replaces preset `to` by a copy of preset `from`; false (and nothing done) when
// they are the same preset or either index is out of range.
bool copy_preset(PresetBank& bank, std::size_t from, std::size_t to);

} // namespace padloom
