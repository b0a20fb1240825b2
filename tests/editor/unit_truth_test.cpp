// The "not written" marks and the unit's copy, without a window: a preset is
// marked exactly when it differs from what the unit is known to hold, or, where
// that is unknown, when it was changed here. Writes that differ, fail or race
// an undo; new connections; files equal to the unit.
#include "editor/actions.h"
#include "editor/file_questions.h"
#include "editor/quit_guard.h"
#include "editor/worker_events.h"
#include "unit_truth_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace padloom {
namespace {

using UnitTruth = UnitTruthFixture<EditorHarness>;

// The unit's output went to another unit half way through Write all: preset 1
// reads back as that unit holds it, the rest as sent.
TEST_F(UnitTruth, AReadBackThatDiffersMarksWhatTheUnitDoesNotHold) {
    set_pad_note(2, 4, 45); // preset 3, sent and verified below
    write(ALL);
    PresetBank read_back = app.bank;
    read_back[0].controls[note_slot(0)].number = 99;
    apply_event(app, event::VerifyResult{read_back, {0}});
    ASSERT_EQ(app.status_tone, StatusTone::Failure);

    EXPECT_EQ(marked(), std::vector<std::size_t>{0}) << "preset 3 is on the unit";
    EXPECT_TRUE(unit_differences(app.unit, app.bank[0], 0).differs({note_slot(0), 4}))
        << "the unit's copy is the read-back";
    EXPECT_TRUE(closing_asks());

    // Undo and redo of the edit of preset 3 bring the truth back each time.
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(marked(), (std::vector<std::size_t>{0, 2}));
    ASSERT_TRUE(redo(app));
    EXPECT_EQ(marked(), std::vector<std::size_t>{0});
}

TEST_F(UnitTruth, AfterAFailedWriteUndoDoesNotClaimThePresetIsOnTheUnit) {
    set_pad_note(2, 4, 45);
    write({2});
    apply_event(app,
                event::Error{"Write failed on preset 3: the unit gave up", CommandKind::Write});
    EXPECT_EQ(marked(), std::vector<std::size_t>{2});

    ASSERT_TRUE(undo(app)); // back to what the unit held before: it may hold half the write
    EXPECT_EQ(app.bank[2], unit_bank()[2]);
    EXPECT_EQ(marked(), std::vector<std::size_t>{2});
    EXPECT_TRUE(closing_asks());

    // A read settles it.
    read_arrives(app, unit_bank());
    EXPECT_TRUE(marked().empty());
}

TEST_F(UnitTruth, AFailedWriteOfWhatTheUnitHoldsLeavesNoDoubt) {
    write(ALL); // nothing was changed: every copy sent is what the unit holds
    apply_event(app,
                event::Error{"Write failed on preset 2: the unit gave up", CommandKind::Write});
    EXPECT_TRUE(marked().empty());
    EXPECT_FALSE(closing_asks());
}

TEST_F(UnitTruth, ANewConnectionForgetsTheUnitsCopy) {
    set_pad_note(0, 4, 51);
    write({0});
    PresetBank written = app.bank;
    apply_event(app, event::VerifyResult{written, {}});
    set_pad_note(0, 4, 52); // not written
    ASSERT_TRUE(unit_differences(app.unit, app.bank[0], 0).any());

    // Another unit, holding 52, is connected.
    app.awaiting.push_back(PendingCommand::Connect);
    apply_event(app, event::Connected{"Trigger Finger 2", CommandKind::Connect});
    EXPECT_FALSE(unit_differences(app.unit, app.bank[0], 0).any())
        << "nothing is claimed about the new unit";
    EXPECT_EQ(marked(), ALL) << "none is known to be there";

    read_arrives(app, app.bank);
    EXPECT_TRUE(marked().empty());
}

TEST_F(UnitTruth, AFileEqualToTheUnitMarksNothing) {
    harness.chooser->answers.push_back(file_with(unit_bank(), "same.syx"));
    edit([](EditorApp& a) { ask_load_presets(a); });
    EXPECT_TRUE(marked().empty());

    PresetBank other = unit_bank();
    other[6].transpose = 2;
    harness.chooser->answers.push_back(file_with(other, "other.syx"));
    edit([](EditorApp& a) { ask_load_presets(a); });
    EXPECT_EQ(marked(), std::vector<std::size_t>{6});
}

TEST_F(UnitTruth, WithoutAKnownUnitALoadedFileIsMarked) {
    EditorHarness fresh;
    harness.chooser->answers.clear();
    fresh.chooser->answers.push_back(file_with(unit_bank(), "bank.syx"));
    begin_frame_edits(fresh.app);
    ask_load_presets(fresh.app);
    end_frame_edits(fresh.app, NO_ITEM);
    for (bool mark : fresh.app.unwritten) EXPECT_TRUE(mark);
}

TEST_F(UnitTruth, AnUndoWhileWritingIsKeptAndMarked) {
    set_pad_note(2, 4, 45);
    write({2});
    ASSERT_TRUE(undo(app)); // during the write: the window goes back to 40
    PresetBank read_back = unit_bank();
    read_back[2].controls[note_slot(4)].number = 45; // the unit holds what was sent
    apply_event(app, event::VerifyResult{read_back, {}});

    EXPECT_EQ(app.bank[2].controls[note_slot(4)].number, 40);
    EXPECT_EQ(marked(), std::vector<std::size_t>{2});
    EXPECT_EQ(app.status_text, "Written and verified: preset 3. Reselect it on the unit.");
}

TEST_F(UnitTruth, AnEditBackToWhatTheUnitHoldsIsNoLongerMarked) {
    set_pad_note(2, 4, 45);
    set_pad_note(2, 4, 40);
    EXPECT_TRUE(marked().empty());
}

TEST_F(UnitTruth, WriteAllSaysWhichPresetsInFewWords) {
    write(ALL);
    apply_event(app, event::VerifyResult{app.bank, {}});
    EXPECT_EQ(app.status_text,
              "Written and verified: presets 1\u201316. Reselect the one in use on the unit.");
}

} // namespace
} // namespace padloom
