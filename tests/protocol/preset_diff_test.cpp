/*
 * Checks how two presets are compared and how the differences are told to the user. diff_presets
 * marks the fields that differ and list_differences gives them with both values, while field_name
 * and field_value_text turn field and value into words. A table changes one field at a time on a
 * default preset and follows it through all four; further tests cover the order and number of the
 * shown fields and the comparison that ignores what the unit does not keep.
 */
#include "protocol/preset_diff.h"

#include "test_presets.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace padloom {
namespace {

// One field changed on a copy of the default preset, and how the difference reads.
struct FieldCase {
    const char* case_name;
    std::function<void(Preset&)> change;
    PresetField field;
    const char* name;
    const char* ours_long; // with note names, as the log writes it
    const char* ours_short;
    const char* theirs_long;
};

// The slot functions give a wider integer than a PresetField holds, and the braces in the table
// refuse to narrow it. The slots run below 60, so the cast loses nothing.
std::uint8_t at(std::size_t slot) {
    return static_cast<std::uint8_t>(slot);
}
// Index of each byte within a control's record, used as the second part of a PresetField.
constexpr std::uint8_t CH = 0, KIND = 1, HIGH = 2, LOW = 3, NUMBER = 4;

// Each change must move the field off its default, or there would be no difference to find. The
// long and short texts part just for a pad's note, "38 (D1)" against "38": a program number of 60
// is no note and stays "60" in both.
const FieldCase FIELD_CASES[] = {
    {"PadNote",
     [](Preset& p) { p.controls[note_slot(4)].number = 38; },
     {at(note_slot(4)), NUMBER},
     "Pad 5 note",
     "38 (D1)",
     "38",
     "0 (C-2)"},
    {"PadMode",
     [](Preset& p) { p.controls[note_slot(0)].kind = KIND_NOTE_TOGGLE; },
     {at(note_slot(0)), KIND},
     "Pad 1 mode",
     "Note toggle",
     "Note toggle",
     "Off"},
    {"PadChannel",
     [](Preset& p) { p.controls[note_slot(15)].channel = 3; },
     {at(note_slot(15)), CH},
     "Pad 16 channel",
     "Ch 3",
     "Ch 3",
     "Global"},
    {"PadVelocityOn",
     [](Preset& p) { p.controls[note_slot(2)].high = 90; },
     {at(note_slot(2)), HIGH},
     "Pad 3 velocity on",
     "90",
     "90",
     "127"},
    {"PadVelocityOff",
     [](Preset& p) { p.controls[note_slot(2)].low = 5; },
     {at(note_slot(2)), LOW},
     "Pad 3 velocity off",
     "5",
     "5",
     "0"},
    {"PressureSend",
     [](Preset& p) { p.controls[pressure_slot(1)].kind = 7; },
     {at(pressure_slot(1)), KIND},
     "Pad 2 pressure send",
     "CC 7",
     "CC 7",
     "Off"},
    {"PressureChannel",
     [](Preset& p) { p.controls[pressure_slot(1)].channel = 16; },
     {at(pressure_slot(1)), CH},
     "Pad 2 pressure channel",
     "Ch 16",
     "Ch 16",
     "Global"},
    {"PressureMin",
     [](Preset& p) { p.controls[pressure_slot(6)].low = 12; },
     {at(pressure_slot(6)), LOW},
     "Pad 7 pressure min",
     "12",
     "12",
     "0"},
    {"PressureMax",
     [](Preset& p) { p.controls[pressure_slot(6)].high = 100; },
     {at(pressure_slot(6)), HIGH},
     "Pad 7 pressure max",
     "100",
     "100",
     "127"},
    {"ProgramBox",
     [](Preset& p) { p.controls[program_slot(8)].kind = KIND_PROGRAM; },
     {at(program_slot(8)), KIND},
     "Pad 9 program/bank",
     "on",
     "on",
     "off"},
    {"ProgramOtherKind",
     [](Preset& p) { p.controls[program_slot(8)].kind = 3; },
     {at(program_slot(8)), KIND},
     "Pad 9 program/bank",
     "Type 3",
     "Type 3",
     "off"},
    {"Program",
     [](Preset& p) { p.controls[program_slot(8)].number = 60; },
     {at(program_slot(8)), NUMBER},
     "Pad 9 program",
     "60",
     "60",
     "0"},
    {"ProgramChannel",
     [](Preset& p) { p.controls[program_slot(8)].channel = 2; },
     {at(program_slot(8)), CH},
     "Pad 9 program channel",
     "Ch 2",
     "Ch 2",
     "Global"},
    {"BankMsb",
     [](Preset& p) { p.controls[program_slot(8)].high = 1; },
     {at(program_slot(8)), HIGH},
     "Pad 9 bank MSB",
     "1",
     "1",
     "127"},
    {"BankLsb",
     [](Preset& p) { p.controls[program_slot(8)].low = 2; },
     {at(program_slot(8)), LOW},
     "Pad 9 bank LSB",
     "2",
     "2",
     "0"},
    {"KnobSend",
     [](Preset& p) { p.controls[knob_slot(2)].kind = 144; },
     {at(knob_slot(2)), KIND},
     "Knob C3 send",
     "Pitch bend",
     "Pitch bend",
     "Off"},
    {"KnobChannel",
     [](Preset& p) { p.controls[knob_slot(7)].channel = 10; },
     {at(knob_slot(7)), CH},
     "Knob C8 channel",
     "Ch 10",
     "Ch 10",
     "Global"},
    {"FaderMin",
     [](Preset& p) { p.controls[fader_slot(0)].low = 20; },
     {at(fader_slot(0)), LOW},
     "Fader F1 min",
     "20",
     "20",
     "0"},
    {"FaderMax",
     [](Preset& p) { p.controls[fader_slot(3)].high = 64; },
     {at(fader_slot(3)), HIGH},
     "Fader F4 max",
     "64",
     "64",
     "127"},
    {"PresetChannel", [](Preset& p) { p.channel = 3; }, setting_field(Setting::Channel),
     "Preset channel", "Ch 3", "Ch 3", "Ch 10"},
    {"Transpose", [](Preset& p) { p.transpose = -24; }, setting_field(Setting::Transpose),
     "Transpose", "-24", "-24", "0"},
    {"VelocityCurve", [](Preset& p) { p.velocity_curve = 12; },
     setting_field(Setting::VelocityCurve), "Vel. curve", "12", "12", "1"},
    {"Pressure", [](Preset& p) { p.pressure = 3; }, setting_field(Setting::Pressure), "Pressure",
     "3", "3", "1"},
    {"VelocityMode", [](Preset& p) { p.velocity_mode = 4; }, setting_field(Setting::VelocityMode),
     "Vel. mode", "Lock", "Lock", "Off"},
    {"UnnamedVelocityMode", [](Preset& p) { p.velocity_mode = 3; },
     setting_field(Setting::VelocityMode), "Vel. mode", "?", "?", "Off"},
};

class OneField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(OneField, IsTheOnlyDifferenceAndReadsInTheEditorsWords) {
    const FieldCase& c = GetParam();
    const Preset theirs = default_preset();
    Preset ours = theirs;
    c.change(ours);

    const PresetDiff diff = diff_presets(ours, theirs);
    // The count shows that nothing else is marked, and the next two checks that the mark is on the
    // right field and on the slot containing it.
    EXPECT_EQ(diff.count(), 1u);
    EXPECT_TRUE(diff.differs(c.field));
    EXPECT_TRUE(diff.slot_differs(c.field.slot));

    const std::vector<FieldDifference> list = list_differences(ours, theirs);
    // The list must have its one entry before it is indexed below.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].field, c.field);
    EXPECT_EQ(list[0].ours, field_value(ours, c.field));
    EXPECT_EQ(list[0].theirs, field_value(theirs, c.field));
    EXPECT_EQ(field_name(c.field), c.name);
    // The last argument asks for the note name beside the number, as the log writes it; the naming
    // given has an effect only where a name is written.
    EXPECT_EQ(field_value_text(c.field, list[0].ours, NoteNaming::C3Is60, true), c.ours_long);
    EXPECT_EQ(field_value_text(c.field, list[0].ours, NoteNaming::C3Is60, false), c.ours_short);
    EXPECT_EQ(field_value_text(c.field, list[0].theirs, NoteNaming::C3Is60, true), c.theirs_long);

    // The same change the other way round is the same field with the values swapped.
    const std::vector<FieldDifference> back = list_differences(theirs, ours);
    // Swapping the arguments must swap the values and nothing more; a comparison that favoured one
    // side would show up here.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].ours, list[0].theirs);
    EXPECT_EQ(back[0].theirs, list[0].ours);
}

INSTANTIATE_TEST_SUITE_P(PresetDiff, OneField, ::testing::ValuesIn(FIELD_CASES),
                         [](const auto& info) { return std::string(info.param.case_name); });

// A patterned preset is used so that the fields hold varied values, not just defaults.
TEST(PresetDiff, EqualPresetsHaveNoDifference) {
    const Preset preset = testing::patterned_preset(3);
    EXPECT_FALSE(diff_presets(preset, preset).any());
    EXPECT_TRUE(list_differences(preset, preset).empty());
}

TEST(PresetDiff, ShownFieldsCoverEveryByteTheEditorShowsOnce) {
    const auto& fields = shown_fields();
    std::set<std::pair<int, int>> seen;
    // insert reports false for a pair already in the set, so a field listed twice fails here; the
    // size below then shows how many distinct fields there are.
    for (const PresetField f : fields) EXPECT_TRUE(seen.insert({f.slot, f.index}).second);
    // 60 records of 5 bytes and 5 settings, less the number of slots 0..27 that nothing carries.
    EXPECT_EQ(seen.size(), CONTROL_COUNT * 5 + 5 - 28);
    EXPECT_EQ(fields.front(), setting_field(Setting::Channel));
    // The five preset settings take indices 0 to 4, so index 5 is the first field of the first
    // pad.
    EXPECT_EQ(field_name(fields[5]), "Pad 1 mode");
    EXPECT_EQ(field_name(fields.back()), "Fader F4 max");
}

TEST(PresetDiff, TwoPatternedPresetsDifferInEveryShownFieldInEditorOrder) {
    const Preset a = testing::patterned_preset(1);
    const Preset b = testing::patterned_preset(2);
    const std::vector<FieldDifference> list = list_differences(a, b);
    // This position moves forward through the shown fields and is not reset between differences. A
    // difference out of order is therefore searched for past its place, and the position runs to
    // the end.
    std::size_t at_field = 0;
    for (const FieldDifference& d : list) {
        while (at_field < SHOWN_FIELD_COUNT && !(shown_fields()[at_field] == d.field)) ++at_field;
        ASSERT_LT(at_field, SHOWN_FIELD_COUNT) << field_name(d.field) << " out of order";
        EXPECT_NE(d.ours, d.theirs);
    }
    // The list and the marks come from separate calls and must agree on how many fields differ.
    EXPECT_EQ(list.size(), diff_presets(a, b).count());
}

TEST(PresetDiff, TheUnitsComparisonLeavesOutThePressureLayerChannel) {
    const Preset theirs = default_preset();
    Preset ours = theirs;
    // The same channel is put on a pressure layer and on a knob, so the two comparisons differ by
    // nothing but how they treat the layer.
    ours.controls[pressure_slot(3)].channel = 5;
    ours.controls[knob_slot(0)].channel = 5;
    EXPECT_EQ(diff_presets(ours, theirs).count(), 2u);
    // Of the two changes counted above only the knob's remains, since the unit does not keep a
    // pressure layer's channel. Comparing with what the unit sends back would otherwise report a
    // difference that can't be removed.
    const PresetDiff kept = diff_presets(ours, theirs, Compare::KeptByUnit);
    EXPECT_EQ(kept.count(), 1u);
    EXPECT_TRUE(kept.slot_differs(knob_slot(0)));
    EXPECT_FALSE(kept.slot_differs(pressure_slot(3)));
}

// Only the pads' pressure layers (slots 0..15) lose their channel on the unit.
TEST(PresetDiff, EveryOtherChannelIsKeptByTheUnit) {
    const Preset theirs = default_preset();
    for (std::size_t slot = 0; slot < CONTROL_COUNT; ++slot) {
        Preset ours = theirs;
        ours.controls[slot].channel = 5;
        // Slots below PAD_COUNT are the pressure layers, so the same change must go unreported for
        // them and be reported from PAD_COUNT up. Channel 5 differs from the default 0, which
        // gives each slot something to find.
        EXPECT_EQ(diff_presets(ours, theirs, Compare::KeptByUnit).any(), slot >= PAD_COUNT)
            << control_name(slot) << " (slot " << slot << ")";
        // The plain comparison still sees the change in each slot, so it is the KeptByUnit mode
        // that leaves it out.
        EXPECT_TRUE(diff_presets(ours, theirs).any()) << "shown for slot " << slot;
    }
}

TEST(PresetDiff, TheUnusedNumberOfContinuousSlotsIsNoDifference) {
    const Preset theirs = default_preset();
    Preset ours = theirs;
    // No message carries a knob's number, so a stray value there must not make two presets count
    // as different.
    ours.controls[knob_slot(0)].number = 9;
    EXPECT_FALSE(diff_presets(ours, theirs).any());
}

TEST(PresetDiff, NotesFollowTheNamingChoice) {
    // Index 4 is the number byte of the record, which for a pad's note slot is the note itself.
    const PresetField note{static_cast<std::uint8_t>(note_slot(0)), 4};
    EXPECT_EQ(field_value_text(note, 60, NoteNaming::C3Is60, true), "60 (C3)");
    EXPECT_EQ(field_value_text(note, 60, NoteNaming::C4Is60, true), "60 (C4)");
}

} // namespace
} // namespace padloom
