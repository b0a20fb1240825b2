// How many differences the verify log and a mark's hover text list, and how
// the rest is counted.
#include "editor/difference_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace padloom {
namespace {

TEST(VerifyLines, AtMostTwelveThenHowManyMore) {
    Preset sent = default_preset();
    // Ten changed notes in each of two presets make 20 differences, enough to pass the limit.
    for (std::size_t pad = 0; pad < 10; ++pad) sent.controls[note_slot(pad)].number = 1;
    const PresetBank unit = default_bank();
    const std::vector<std::string> lines =
        verify_difference_lines({{0, sent}, {1, sent}}, unit, {0, 1}, NoteNaming::C3Is60);
    ASSERT_EQ(lines.size(), VERIFY_LINES_SHOWN + 1);
    EXPECT_EQ(lines.front(), "Preset 1 \u00B7 Pad 1 note: sent 1 (C#-2), unit has 0 (C-2)");
    // Preset 1 fills indexes 0 to 9, so index 10 opens preset 2: the limit runs across presets,
    // not per preset.
    EXPECT_EQ(lines[10], "Preset 2 \u00B7 Pad 1 note: sent 1 (C#-2), unit has 0 (C-2)");
    // 20 differences less the 12 shown leave 8.
    EXPECT_EQ(lines.back(), "\u2026 and 8 more");
    // Index 1 is listed twice here; counted twice, it would make 30 differences and end in "18
    // more".
    EXPECT_EQ(verify_difference_lines({{1, sent}, {0, sent}}, unit, {1, 0, 1}, NoteNaming::C3Is60),
              lines)
        << "in preset order, each preset once, whatever order they were listed in";
}

TEST(UnitDifferenceText, ListsAtMostEightFieldsThenHowManyMore) {
    const Preset unit = default_preset();
    Preset shown = unit;
    EXPECT_EQ(unit_difference_text(shown, unit, NoteNaming::C3Is60), "");
    shown.transpose = -3;
    EXPECT_EQ(unit_difference_text(shown, unit, NoteNaming::C3Is60), "Transpose: -3, unit has 0");
    // The transpose change stays in place, so the knobs bring the total to nine, one past the
    // limit.
    for (std::size_t knob = 0; knob < KNOB_COUNT; ++knob) shown.controls[knob_slot(knob)].low = 5;
    const std::string text = unit_difference_text(shown, unit, NoteNaming::C3Is60);
    // Eight fields and the closing count make nine lines, hence eight newlines and none at the
    // end.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8) << text;
    EXPECT_NE(text.find("Knob C1 min: 5, unit has 0"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\n\u2026 and 1 more")) << text;
}

} // namespace
} // namespace padloom
