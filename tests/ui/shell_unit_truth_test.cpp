// The "not written" marks as the window shows them, once another unit is
// plugged in.
#include "../editor/unit_truth_fixture.h"
#include "editor/file_questions.h"
#include "editor/worker_events.h"
#include "shell_fixture.h"
#include "ui/frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace padloom {
namespace {

using UnitTruth = UnitTruthFixture<ShellHarness>;

// A file loaded over the unit's bank marks presets 3 and 10; then the unit is
// pulled out and another one, holding other presets, is plugged in. Until it
// is read nothing is claimed about it: every preset is marked, undo brings
// back no claim, and closing asks about what is in no file.
TEST_F(UnitTruth, AfterAnotherUnitIsPluggedInNothingIsClaimedUntilItIsRead) {
    PresetBank file = unit_bank();
    file[2].transpose = 5;
    file[9].channel = 3;
    harness.chooser->answers.push_back(file_with(file, "set.syx"));
    edit([](EditorApp& a) { ask_load_presets(a); });
    ASSERT_EQ(marked(), (std::vector<std::size_t>{2, 9}));

    apply_event(app, event::Unplugged{"The unit was unplugged"});
    apply_event(app, event::Connected{"Trigger Finger"}); // the watch connects by itself
    harness.checked_frame();
    EXPECT_EQ(marked(), ALL);
    EXPECT_EQ(app.status_text,
              "Connected to Trigger Finger. Its presets are not known until it is read.");
    EXPECT_EQ(harness.item("not written").value, UNIT_NOT_READ) << "the header says why";
    EXPECT_FALSE(closing_asks()) << "the file holds every preset shown";

    set_pad_note(5, 0, 60); // in no file, and not known to be on the unit
    EXPECT_EQ(marked(), ALL);
    EXPECT_TRUE(closing_asks());
    EXPECT_EQ(quit_question(app).text, "1 preset is not known to be on the unit or in a file.");
    ASSERT_TRUE(undo(app));
    ASSERT_TRUE(undo(app)); // before the load: the first unit's bank, as read
    EXPECT_EQ(app.bank, unit_bank());
    EXPECT_EQ(marked(), ALL) << "undo claims nothing about the new unit";
    EXPECT_TRUE(closing_asks()) << "presets 3 and 10 are not as in the file";
    EXPECT_EQ(quit_question(app).text, "2 presets are not known to be on the unit or in a file.");

    PresetBank other = unit_bank();
    other[0].transpose = 2;
    read_arrives(app, other);
    ASSERT_TRUE(undo(app)); // the read: back to the first unit's bank, against this one's
    EXPECT_EQ(marked(), std::vector<std::size_t>{0});
    harness.checked_frame();
    EXPECT_EQ(harness.item("not written").value, "") << "preset 1 differs; nothing is unknown";
}

} // namespace
} // namespace padloom
