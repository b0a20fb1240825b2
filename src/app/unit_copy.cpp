/*
 * Tracks what the unit holds and compares edited presets with it. The known flags decide which
 * entries of the bank count: remembering a bank sets them all, forgetting clears the listed ones,
 * and comparisons ignore entries without the flag.
 */
#include "app/unit_copy.h"

namespace padloom {

void remember_unit_bank(UnitCopy& unit, const PresetBank& bank) {
    unit.bank = bank;
    unit.known.fill(true);
}

void forget_unit_presets(UnitCopy& unit, const std::vector<std::size_t>& indices) {
    for (std::size_t index : indices)
        if (index < PRESET_COUNT) unit.known[index] = false;
}

PresetDiff unit_differences(const UnitCopy& unit, const Preset& shown, std::size_t index) {
    if (index >= PRESET_COUNT || !unit.known[index]) return {};
    return diff_presets(shown, unit.bank[index], Compare::KeptByUnit);
}

bool on_unit(const UnitCopy& unit, const Preset& shown, std::size_t index) {
    // The flag is tested here as well, because unit_differences returns an empty diff for an
    // unknown preset, which would otherwise pass as a match.
    return index < PRESET_COUNT && unit.known[index] && !unit_differences(unit, shown, index).any();
}

ControlMarks control_marks(const PresetDiff& diff) {
    ControlMarks marks;
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad)
        marks.pads[pad] = diff.slot_differs(note_slot(pad)) ||
                          diff.slot_differs(pressure_slot(pad)) ||
                          diff.slot_differs(program_slot(pad));
    for (std::size_t knob = 0; knob < KNOB_COUNT; ++knob)
        marks.knobs[knob] = diff.slot_differs(knob_slot(knob));
    for (std::size_t fader = 0; fader < FADER_COUNT; ++fader)
        marks.faders[fader] = diff.slot_differs(fader_slot(fader));
    return marks;
}

} // namespace padloom
