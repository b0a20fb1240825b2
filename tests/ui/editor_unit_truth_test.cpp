// The "not written" marks and the unit's copy, without a window: a preset is
// marked exactly when it differs from what the unit is known to hold, or, where
// that is unknown, when it was changed here. Writes that differ, fail or race
// an undo; new connections; files equal to the unit.
#include "editor/actions.h"
#include "editor/file_questions.h"
#include "editor/quit_guard.h"
#include "editor/worker_events.h"
#include "shell_fixture.h"
#include "ui/frame.h"

#include <gtest/gtest.h>

#include <functional>

namespace padloom {
namespace {

// Pads on notes 36.. in every preset, so each preset has something to change.
PresetBank unit_bank() {
    PresetBank bank = default_bank();
    for (Preset& preset : bank)
        for (std::size_t pad = 0; pad < PAD_COUNT; ++pad)
            preset.controls[note_slot(pad)].number = static_cast<std::uint8_t>(36 + pad);
    return bank;
}

constexpr unsigned NO_ITEM = 0;
const std::vector<std::size_t> ALL = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

class UnitTruth : public ::testing::Test {
  protected:
    ShellHarness shell;
    EditorApp& app = shell.app;
    ScratchDir scratch{"padloom-truth-"};

    void SetUp() override { read_arrives(app, unit_bank()); }

    // A change made by the panels during one frame, as the inspector makes it.
    void edit(const std::function<void(EditorApp&)>& change, unsigned active = NO_ITEM) {
        begin_frame_edits(app);
        change(app);
        end_frame_edits(app, active);
    }
    void set_pad_note(std::size_t preset, std::size_t pad, std::uint8_t note) {
        edit([&](EditorApp& a) {
            a.bank[preset].controls[note_slot(pad)].number = note;
            a.unwritten[preset] = true;
        });
    }
    void write(const std::vector<std::size_t>& indices) {
        ASSERT_TRUE(send_write(app, indices));
        shell.sent();
    }
    std::vector<std::size_t> marked() const {
        std::vector<std::size_t> marks;
        for (std::size_t i = 0; i < PRESET_COUNT; ++i)
            if (app.unwritten[i]) marks.push_back(i);
        return marks;
    }
    // The question closing the window would ask, answered "Cancel".
    bool closing_asks() {
        const bool quits = should_quit(app, true);
        const bool asked = app.quit_asked;
        app.quit_asked = false;
        return !quits && asked;
    }
    std::filesystem::path file_with(const PresetBank& bank, const char* name) {
        return scratch.syx_file(bank, name);
    }
};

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
    apply_event(app, event::Error{"Write failed on preset 3: the unit gave up", CommandKind::Write});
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
    apply_event(app, event::Error{"Write failed on preset 2: the unit gave up", CommandKind::Write});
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

// A file loaded over the unit's bank marks presets 3 and 10; then the unit is
// pulled out and another one, holding other presets, is plugged in. Until it
// is read nothing is claimed about it: every preset is marked, undo brings
// back no claim, and closing asks about what is in no file.
TEST_F(UnitTruth, AfterAnotherUnitIsPluggedInNothingIsClaimedUntilItIsRead) {
    PresetBank file = unit_bank();
    file[2].transpose = 5;
    file[9].channel = 3;
    shell.chooser->answers.push_back(file_with(file, "set.syx"));
    edit([](EditorApp& a) { ask_load_presets(a); });
    ASSERT_EQ(marked(), (std::vector<std::size_t>{2, 9}));

    apply_event(app, event::Unplugged{"The unit was unplugged"});
    apply_event(app, event::Connected{"Trigger Finger"}); // the watch connects by itself
    shell.checked_frame();
    EXPECT_EQ(marked(), ALL);
    EXPECT_EQ(app.status_text, "Connected to Trigger Finger. Its presets are not known until it is read.");
    EXPECT_EQ(shell.item("not written").value, UNIT_NOT_READ) << "the header says why";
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
    shell.checked_frame();
    EXPECT_EQ(shell.item("not written").value, "") << "preset 1 differs; nothing is unknown";
}

TEST_F(UnitTruth, AFileEqualToTheUnitMarksNothing) {
    shell.chooser->answers.push_back(file_with(unit_bank(), "same.syx"));
    edit([](EditorApp& a) { ask_load_presets(a); });
    EXPECT_TRUE(marked().empty());

    PresetBank other = unit_bank();
    other[6].transpose = 2;
    shell.chooser->answers.push_back(file_with(other, "other.syx"));
    edit([](EditorApp& a) { ask_load_presets(a); });
    EXPECT_EQ(marked(), std::vector<std::size_t>{6});
}

TEST_F(UnitTruth, WithoutAKnownUnitALoadedFileIsMarked) {
    ShellHarness fresh;
    shell.chooser->answers.clear();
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
