// Presets and banks side by side in words.
#include "editor/library_actions.h"
#include "editor/preset_compare.h"
#include "protocol/drumkit.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// Checks that comparisons yield one row per differing field, with both values in words, and that
// typed tag lists are tidied. Each test builds two nearly equal sides, so the expected rows follow
// from the few edits made.
TEST(ComparePresets, ListsOnlyDifferingFieldsWithBothValues) {
    Preset left = default_preset();
    Preset right = left;
    right.controls[note_slot(4)].number = 38;
    // Both sides are set, so the row does not depend on the default note. Slot 4 counts from 0 and
    // reads as Pad 5.
    left.controls[note_slot(4)].number = 36;
    const Comparison c = compare_presets("Preset 1", left, "Kit", right, NoteNaming::C3Is60);
    EXPECT_EQ(c.left_title, "Preset 1");
    EXPECT_EQ(c.right_title, "Kit");
    ASSERT_EQ(c.rows.size(), 1u);
    EXPECT_EQ(c.rows[0].field, "Pad 5 note");
    EXPECT_EQ(c.rows[0].left, "36 (C1)");
    EXPECT_EQ(c.rows[0].right, "38 (D1)");
    EXPECT_TRUE(compare_presets("a", left, "b", left, NoteNaming::C3Is60).rows.empty());
}

TEST(CompareBanks, NamesAndFieldsInPresetOrder) {
    NamedBank then{default_bank(), {}};
    NamedBank now = then;
    now.presets[6] = drumkit_preset(40);
    now.names[2] = "Live";
    const Comparison c = compare_banks("Read from the unit", then, "Now", now, NoteNaming::C3Is60);
    ASSERT_FALSE(c.rows.empty());
    // Preset 3 comes first although preset 7 was changed first: rows follow slot order.
    EXPECT_EQ(c.rows[0].field, "Preset 3 \u00B7 name");
    EXPECT_EQ(c.rows[0].left, "no name");
    EXPECT_EQ(c.rows[0].right, "\"Live\"");
    for (std::size_t i = 1; i < c.rows.size(); ++i)
        EXPECT_TRUE(c.rows[i].field.starts_with("Preset 7 \u00B7 ")) << c.rows[i].field;
}

TEST(LibraryTags, TypedListsBecomeTagsOnce) {
    // Blanks are trimmed, and empty pieces and the second "drums" dropped.
    EXPECT_EQ(parse_tags(" drums, Live ,drums,, "), (std::vector<std::string>{"drums", "Live"}));
    EXPECT_TRUE(parse_tags("").empty());
    EXPECT_EQ(tags_text({"a", "b"}), "a, b");
}

} // namespace
} // namespace padloom
