// The names of undo steps.
#include "editor/undo_history.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// Lets the changes pile up in one snapshot while the other stays at the defaults, so the name
// widens from one field with both values, to one preset, to a count of presets.
TEST(DescribeChange, NamesOneFieldOrCountsPresets) {
    EditorSnapshot before;
    EditorSnapshot after = before;
    after.bank[4].controls[note_slot(4)].number = 38;
    EXPECT_EQ(describe_change(before, after, NoteNaming::C3Is60), "Pad 5 note 0 \u2192 38");
    after.bank[4].channel = 3;
    EXPECT_EQ(describe_change(before, after, NoteNaming::C3Is60), "Edit preset 5");
    after.bank[7].channel = 3;
    EXPECT_EQ(describe_change(before, after, NoteNaming::C3Is60), "Edit 2 presets");
}

} // namespace
} // namespace padloom
