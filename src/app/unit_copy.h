// What the unit is known to hold: its presets as last read, or as read back
// after a write. Loading a file changes nothing here (the unit still holds
// what it held), and neither does undo.
#pragma once

#include "protocol/preset.h"
#include "protocol/preset_diff.h"

#include <array>
#include <cstddef>
#include <vector>

namespace padloom {

struct UnitCopy {
    PresetBank bank = default_bank();
    std::array<bool, PRESET_COUNT> known{};
};

// After a read or a write's read-back: all 16 presets are known.
void remember_unit_bank(UnitCopy& unit, const PresetBank& bank);
// After a write that stopped half way: what the listed presets hold is unknown.
void forget_unit_presets(UnitCopy& unit, const std::vector<std::size_t>& indices);

// The fields of `shown` (preset `index` in the window) that the unit holds
// differently; none when the unit's copy is not known.
PresetDiff unit_differences(const UnitCopy& unit, const Preset& shown, std::size_t index);
// The unit is known to hold exactly `shown` as preset `index`.
bool on_unit(const UnitCopy& unit, const Preset& shown, std::size_t index);

// The controls on the surface that carry a differing field: a pad when any of
// its three layers does.
struct ControlMarks {
    std::array<bool, PAD_COUNT> pads{};
    std::array<bool, KNOB_COUNT> knobs{};
    std::array<bool, FADER_COUNT> faders{};
};
ControlMarks control_marks(const PresetDiff& diff);

} // namespace padloom
