// What the unit is known to hold: its presets as last read, or as read back
// after a write. Loading a file changes nothing here (the unit still holds
// what it held), and neither does undo. A new connection forgets it: the unit
// at the other end may be another one.
//
// The "not written" marks follow from it by one rule, not_written below.
#pragma once

#include "editor/difference_text.h"
#include "protocol/preset.h"
#include "protocol/preset_diff.h"

#include <array>
#include <cstddef>
#include <vector>

namespace padloom {

struct EditorApp;

struct UnitCopy {
    PresetBank bank = default_bank();
    std::array<bool, PRESET_COUNT> known{};
    // The unit may hold something else than the window shows, whatever it
    // showed before, until read again: a write of the preset stopped half
    // way, or a unit was plugged in since, which may be another one.
    std::array<bool, PRESET_COUNT> doubtful{};
};

// After a read or a write's read-back: all 16 presets are known.
void remember_unit_bank(UnitCopy& unit, const PresetBank& bank);
// After a write that stopped half way, with the copies it was sending: what
// the unit holds of each is unknown, and in doubt unless it held that copy already.
void forget_unit_presets(UnitCopy& unit, const std::vector<SentPreset>& sent);
// After a new connection: nothing is known of the unit at the other end, and
// every preset is in doubt.
void forget_unit(UnitCopy& unit);

// The fields of `shown` (preset `index` in the window) that the unit holds
// differently; none when the unit's copy is not known.
PresetDiff unit_differences(const UnitCopy& unit, const Preset& shown, std::size_t index);
// The unit is known to hold exactly `shown` as preset `index`.
bool on_unit(const UnitCopy& unit, const Preset& shown, std::size_t index);

// The rule of the "not written" mark: a preset is not written exactly when it
// differs from the unit's copy, or when the unit's copy of it is unknown and
// it was changed here (edited, loaded, or sent by a write that stopped half
// way), or in doubt. `changed_here` is the mark the preset carried so far.
bool not_written(const UnitCopy& unit, const Preset& shown, std::size_t index, bool changed_here);
// Applies the rule to every preset of the window. Until a bank is loaded or
// read, the marks are left as they are: the window shows no presets yet.
void settle_marks(EditorApp& app);
// A preset shown whose unit copy is not known, so that its mark says so
// rather than that it differs.
bool unknown_on_unit(const EditorApp& app, std::size_t index);
// The words for such a mark: short, then why.
inline constexpr const char* UNIT_NOT_READ = "unit not read";
inline constexpr const char* UNIT_NOT_READ_WHY =
    "Not known to be on the unit: not read since it was connected, or a write stopped "
    "half way. Read from unit to compare.";

// The controls on the surface that carry a differing field: a pad when any of
// its three layers does.
struct ControlMarks {
    std::array<bool, PAD_COUNT> pads{};
    std::array<bool, KNOB_COUNT> knobs{};
    std::array<bool, FADER_COUNT> faders{};
};
ControlMarks control_marks(const PresetDiff& diff);

} // namespace padloom
