/*
 * Tracks which presets the unit is known to hold and derives the "not written" marks from that. A
 * read fills the copy, while a stopped write or a new connection clears the known flags but leaves
 * the old bank in place, so bank[i] means something only while known[i] is set. settle_marks feeds
 * each current mark back through not_written and must run after the copy or the window's bank
 * changes.
 */
#include "editor/unit_copy.h"

#include "editor/editor_state.h"

namespace padloom {

void remember_unit_bank(UnitCopy& unit, const PresetBank& bank) {
    unit.bank = bank;
    unit.known.fill(true);
    unit.doubtful.fill(false);
}

void forget_unit_presets(UnitCopy& unit, const std::vector<SentPreset>& sent) {
    for (const SentPreset& s : sent) {
        if (s.index >= PRESET_COUNT) continue;
        // Must come before known is cleared, since on_unit is false for an unknown preset.
        if (!on_unit(unit, s.preset, s.index)) unit.doubtful[s.index] = true;
        unit.known[s.index] = false;
    }
}

void forget_unit(UnitCopy& unit) {
    unit.known.fill(false);
    unit.doubtful.fill(true);
}

PresetDiff unit_differences(const UnitCopy& unit, const Preset& shown, std::size_t index) {
    // An unknown preset also gives an empty diff, so callers must check known to tell it from an
    // equal one.
    if (index >= PRESET_COUNT || !unit.known[index]) return {};
    return diff_presets(shown, unit.bank[index], Compare::KeptByUnit);
}

bool on_unit(const UnitCopy& unit, const Preset& shown, std::size_t index) {
    return index < PRESET_COUNT && unit.known[index] && !unit_differences(unit, shown, index).any();
}

bool not_written(const UnitCopy& unit, const Preset& shown, std::size_t index, bool changed_here) {
    if (index >= PRESET_COUNT) return changed_here;
    // For a known preset the comparison alone decides, and the earlier mark is ignored.
    if (unit.known[index]) return unit_differences(unit, shown, index).any();
    return changed_here || unit.doubtful[index];
}

void settle_marks(EditorApp& app) {
    if (!app.bank_loaded) return;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        app.unwritten[i] = not_written(app.unit, app.bank[i], i, app.unwritten[i]);
}

bool unknown_on_unit(const EditorApp& app, std::size_t index) {
    return index < PRESET_COUNT && app.bank_loaded && !app.unit.known[index];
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
