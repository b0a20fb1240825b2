// What the sheet and the note maps say each control sends.
#include "print/control_words.h"
#include "protocol/drumkit.h"

#include "../support/case_names.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// Checks the words that describe what a control sends: control_words for a knob and pad_words for
// a pad, with note_map_name on top of the latter. The knob half is table-driven: each KnobCase
// puts one record on knob slot 2 of a default preset and lists the words expected back. An
// expected std::nullopt means the sheet has nothing to add there, for instance because the control
// follows the preset's channel. The pad half alters single pads of a drum kit and reads them back
// under both octave numberings.
struct KnobCase {
    const char* what;
    std::uint8_t preset_channel;
    // The fields run channel, kind, top of the range, bottom of the range, note. Channel 0 follows
    // the preset's own, and {0, 74, 100, 20, 0} is CC74 reading "20–100".
    ControlRecord record;
    const char* sends;
    std::optional<std::string> name;
    // Empty for the full 0 to 127. A reversed range is kept in its own order, so a top of 0 and a
    // bottom of 127 give "127–0".
    std::optional<std::string> range;
    // Empty both for channel 0 and for a record that spells out the preset's own channel, as in
    // the row with 4 on both sides.
    std::optional<std::string> channel;
};

class KnobWords : public testing::TestWithParam<KnobCase> {};

TEST_P(KnobWords, SaySendsNameRangeAndChannelWhereTheyAreNotTheUsual) {
    const KnobCase& c = GetParam();
    Preset preset = default_preset();
    preset.channel = c.preset_channel;
    preset.controls[knob_slot(2)] = c.record;
    const ControlWords words = control_words(preset, knob_slot(2));
    EXPECT_EQ(words.sends, c.sends);
    EXPECT_EQ(words.name, c.name);
    EXPECT_EQ(words.range, c.range);
    EXPECT_EQ(words.channel, c.channel);
}

// The three CC28 rows belong together: the name "Reverb" appears only when the knob ends up on
// channel 10, so channel 3 on a drum preset or a preset on channel 1 leaves it out. The last row
// fills every field of a control that is off, to show that none of them leaks into the words.
INSTANTIATE_TEST_SUITE_P(
    Cases, KnobWords,
    testing::Values(
        KnobCase{"volume", 1, {0, 7, 127, 0, 0}, "CC7", "Volume", std::nullopt, std::nullopt},
        KnobCase{"undefined controller",
                 1,
                 {0, 3, 127, 0, 0},
                 "CC3",
                 std::nullopt,
                 std::nullopt,
                 std::nullopt},
        // The window names the kit's effects on a drum preset, and so does the sheet.
        KnobCase{
            "kit effect", 10, {0, 28, 127, 0, 0}, "CC28", "Reverb", std::nullopt, std::nullopt},
        KnobCase{"kit effect off the kit's channel",
                 10,
                 {3, 28, 127, 0, 0},
                 "CC28",
                 std::nullopt,
                 std::nullopt,
                 "Ch 3"},
        KnobCase{"kit controller on another preset",
                 1,
                 {0, 28, 127, 0, 0},
                 "CC28",
                 std::nullopt,
                 std::nullopt,
                 std::nullopt},
        KnobCase{
            "narrow range", 1, {0, 74, 100, 20, 0}, "CC74", "Cutoff", "20\u2013100", std::nullopt},
        KnobCase{
            "reversed range", 1, {0, 10, 0, 127, 0}, "CC10", "Pan", "127\u20130", std::nullopt},
        KnobCase{"own channel same as the preset's",
                 4,
                 {4, 1, 127, 0, 0},
                 "CC1",
                 "Modulation",
                 std::nullopt,
                 std::nullopt},
        KnobCase{"function",
                 1,
                 {0, 144, 127, 0, 0},
                 "Pitch bend",
                 std::nullopt,
                 std::nullopt,
                 std::nullopt},
        KnobCase{"unknown kind",
                 1,
                 {0, 200, 127, 0, 0},
                 "Type 200",
                 std::nullopt,
                 std::nullopt,
                 std::nullopt},
        KnobCase{
            "off", 1, {5, KIND_OFF, 3, 2, 1}, "Off", std::nullopt, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<KnobCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a case name and wants each name
        // once, so two rows must not share the same words.
        return case_names::from_words(info.param.what);
    });

TEST(PadWords, NameTheNoteTheDrumTheChannelAndToggle) {
    // Pad n of this kit plays note 36 + n. Pads 1 to 3 are altered below, each in one way, and pad
    // 0 stays as the plain case.
    Preset kit = drumkit_preset(36);
    kit.controls[note_slot(1)].kind = KIND_NOTE_TOGGLE;
    kit.controls[note_slot(2)].channel = 2;
    kit.controls[note_slot(3)].kind = KIND_OFF;
    const PadWords first = pad_words(kit, 0, NoteNaming::C3Is60);
    EXPECT_EQ(first.note_name, "C1");
    EXPECT_EQ(first.percussion, "Bass Drum 1");
    EXPECT_EQ(first.channel, std::nullopt);
    EXPECT_FALSE(first.toggle);
    EXPECT_TRUE(pad_words(kit, 1, NoteNaming::C3Is60).toggle);
    // On channel 2 the note is no drum.
    const PadWords elsewhere = pad_words(kit, 2, NoteNaming::C3Is60);
    EXPECT_EQ(elsewhere.percussion, std::nullopt);
    EXPECT_EQ(elsewhere.channel, "Ch 2");
    EXPECT_EQ(note_map_name(elsewhere), "D1");
    // Note 38 is D1 when 60 is called C3, and D2 when 60 is called C4.
    EXPECT_EQ(note_map_name(pad_words(kit, 2, NoteNaming::C4Is60)), "D2");
    EXPECT_TRUE(pad_words(kit, 3, NoteNaming::C3Is60).off);
    EXPECT_EQ(pad_words(kit, 3, NoteNaming::C3Is60).note_name, "Off");
    // Beyond the drums General MIDI names.
    EXPECT_EQ(pad_words(drumkit_preset(100), 0, NoteNaming::C3Is60).percussion, std::nullopt);
    // A pad on channel 10 of a preset on another channel plays drums.
    Preset other = default_preset();
    // Set explicitly so that the pad's channel 10 differs from the preset's; otherwise "Ch 10"
    // would not be given below.
    other.channel = 1;
    other.controls[note_slot(0)] = ControlRecord{10, KIND_NOTE, 127, 0, 38};
    EXPECT_EQ(pad_words(other, 0, NoteNaming::C3Is60).percussion, "Acoustic Snare");
    EXPECT_EQ(pad_words(other, 0, NoteNaming::C3Is60).channel, "Ch 10");
}

} // namespace
} // namespace padloom
