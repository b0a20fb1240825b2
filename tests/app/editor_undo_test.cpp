// Undo and redo on the application state, without a window: each kind of
// change is one step that gives back the bank, the marks and the selection.
#include "editor/actions.h"
#include "editor/syx_io.h"
#include "editor/worker_events.h"
#include "protocol/drumkit.h"
#include "shell_fixture.h"
#include "ui/frame.h"

#include <gtest/gtest.h>

#include <functional>

namespace padloom {
namespace {

// What the unit holds at the start of every case: pads on notes 36.. in every preset.
PresetBank unit_bank() {
    PresetBank bank = default_bank();
    for (Preset& preset : bank) apply_chromatic(preset, 36);
    return bank;
}

constexpr unsigned NO_ITEM = 0;

class Undo : public ::testing::Test {
  public: // the case table drives it
    ShellHarness shell;
    EditorApp& app = shell.app;
    ScratchDir scratch{"padloom-undo-"};

    // Read from the unit, then one edit: pad 5's note of preset 3 from 36 + 4 to 45.
    void SetUp() override {
        read_arrives(app, unit_bank());
        app.selected_preset = 2;
        app.selected_control = SelectedControl{ControlGroup::Pad, 4};
        in_frame([](EditorApp& a) {
            a.bank[2].controls[note_slot(4)].number = 45;
            a.unwritten[2] = true;
        });
    }

    // A change made by the panels during one frame; `active` is the toolkit's
    // active item at its end (a drag or a typed value in progress).
    void in_frame(const std::function<void(EditorApp&)>& change, unsigned active = NO_ITEM) {
        begin_frame_edits(app);
        change(app);
        end_frame_edits(app, active);
    }

    std::filesystem::path file_with(const PresetBank& bank, const char* name) {
        return scratch.syx_file(bank, name);
    }
};

struct UndoCase {
    const char* name;
    std::function<void(Undo&)> change;
    const char* label;
    // The change replaced what the unit is known to hold, so after the undo
    // every preset shows as not on the unit.
    bool unit_replaced = false;
};

void expect_state(const EditorApp& app, const EditorSnapshot& expected, const char* when) {
    EXPECT_EQ(app.bank, expected.bank) << when;
    EXPECT_EQ(app.unwritten, expected.unwritten) << when;
    EXPECT_EQ(app.bank_loaded, expected.bank_loaded) << when;
    EXPECT_EQ(app.selected_preset, expected.selected_preset) << when;
    EXPECT_EQ(app.selected_control, expected.selected_control) << when;
}

PresetBank other_bank() {
    PresetBank bank = default_bank();
    for (Preset& preset : bank) apply_chromatic(preset, 60);
    return bank;
}

const UndoCase UNDO_CASES[] = {
    {"FieldEdit",
     [](Undo& t) { t.in_frame([](EditorApp& a) { a.bank[2].controls[knob_slot(2)].high = 100; }); },
     "Knob C3 max 127 \u2192 100"},
    {"Choice",
     [](Undo& t) {
         t.in_frame([](EditorApp& a) { a.bank[2].controls[note_slot(0)].kind = KIND_NOTE_TOGGLE; });
     },
     "Pad 1 mode Note \u2192 Note toggle"},
    {"QuickEditChromatic",
     [](Undo& t) {
         t.in_frame([](EditorApp& a) {
             name_next_step(a, "Pads chromatic from 50");
             apply_chromatic(a.bank[2], 50);
             a.unwritten[2] = true;
         });
     },
     "Pads chromatic from 50"},
    {"QuickEditCopyMovesTheSelection",
     [](Undo& t) {
         t.in_frame([](EditorApp& a) {
             name_next_step(a, "Copy to preset 9");
             copy_preset(a.bank, 2, 8);
             a.unwritten[8] = true;
             a.selected_preset = 8;
         });
     },
     "Copy to preset 9"},
    {"LoadFile",
     [](Undo& t) {
         t.shell.chooser->answers.push_back(t.file_with(other_bank(), "bank.syx"));
         t.in_frame([](EditorApp& a) { load_syx(a); });
         ASSERT_EQ(t.app.bank, other_bank());
     },
     "Load bank.syx"},
    {"ReadFromUnit",
     [](Undo& t) {
         read_arrives(t.app, other_bank());
         ASSERT_EQ(t.app.bank, other_bank());
     },
     "Read from unit", true},
    {"DrumkitPresets",
     [](Undo& t) {
         t.in_frame([](EditorApp& a) {
             name_next_step(a, "Drumkit presets");
             for (std::size_t k = 0; k < DRUMKIT_BASE_NOTES.size(); ++k) {
                 a.bank[k] = drumkit_preset(DRUMKIT_BASE_NOTES[k]);
                 a.unwritten[k] = true;
             }
         });
     },
     "Drumkit presets"},
};

class EachChange : public Undo, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(EachChange, IsOneStepThatUndoAndRedoTakeBackAndForth) {
    const EditorSnapshot before = snapshot(app);
    const std::size_t steps = app.history.undo.size();
    GetParam().change(*this);
    const EditorSnapshot after = snapshot(app);
    ASSERT_EQ(app.history.undo.size(), steps + 1);
    EXPECT_EQ(undo_label(app), GetParam().label);
    EXPECT_TRUE(redo_label(app).empty());

    ASSERT_TRUE(undo(app));
    EditorSnapshot expected = before;
    if (GetParam().unit_replaced) expected.unwritten.fill(true);
    expect_state(app, expected, "after undo");
    EXPECT_EQ(redo_label(app), GetParam().label);
    ASSERT_TRUE(redo(app));
    expect_state(app, after, "after redo");
    EXPECT_TRUE(shell.sent().empty()) << "undo and redo never talk to the unit";
}

INSTANTIATE_TEST_SUITE_P(Undo, EachChange, ::testing::ValuesIn(UNDO_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Undo, TheEditBeforeEachCaseIsAStepOfItsOwn) {
    EXPECT_EQ(undo_label(app), "Pad 5 note 40 \u2192 45");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank, unit_bank());
    EXPECT_FALSE(app.unwritten[2]);
    EXPECT_EQ(undo_label(app), "Read from unit");
}

TEST_F(Undo, ADragIsOneStepHoweverManyFramesItLasts) {
    constexpr unsigned DRAG = 77;
    for (int v = 1; v <= 5; ++v)
        in_frame([&](EditorApp& a) { a.bank[2].transpose = static_cast<std::int8_t>(v); }, DRAG);
    in_frame([](EditorApp&) {}, DRAG);    // still held, no further change
    in_frame([](EditorApp&) {}, NO_ITEM); // released
    EXPECT_EQ(undo_label(app), "Transpose 0 \u2192 5");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].transpose, 0);
    EXPECT_EQ(undo_label(app), "Pad 5 note 40 \u2192 45");

    // A second drag of the same field after letting go is a step of its own.
    ASSERT_TRUE(redo(app));
    in_frame([](EditorApp&) {}); // the frame that shows what came back
    in_frame([](EditorApp& a) { a.bank[2].transpose = 7; }, DRAG);
    EXPECT_EQ(undo_label(app), "Transpose 5 \u2192 7");
}

// Letting go ends a drag, with no undo or redo between: the next drag of the
// same field is a step of its own.
TEST_F(Undo, LettingGoEndsADrag) {
    constexpr unsigned DRAG = 77;
    in_frame([](EditorApp& a) { a.bank[2].transpose = 3; }, DRAG);
    in_frame([](EditorApp&) {}, NO_ITEM); // released
    in_frame([](EditorApp& a) { a.bank[2].transpose = 5; }, DRAG);
    EXPECT_EQ(undo_label(app), "Transpose 3 \u2192 5");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].transpose, 3);
}

TEST_F(Undo, ANewChangeAfterAnUndoDropsTheRedoSteps) {
    ASSERT_TRUE(undo(app));
    ASSERT_FALSE(redo_label(app).empty());
    in_frame([](EditorApp&) {}); // the frame that shows what came back
    in_frame([](EditorApp& a) { a.bank[0].pressure = 2; });
    EXPECT_TRUE(redo_label(app).empty());
    EXPECT_FALSE(redo(app));
}

TEST_F(Undo, SelectingAloneIsNoStep) {
    const std::size_t steps = app.history.undo.size();
    in_frame([](EditorApp& a) {
        a.selected_preset = 7;
        a.selected_control = SelectedControl{ControlGroup::Knob, 1};
    });
    EXPECT_EQ(app.history.undo.size(), steps);
}

TEST_F(Undo, HistoryKeepsTheNewestStepsUpToItsLimit) {
    for (std::size_t i = 0; i < UNDO_LIMIT + 20; ++i)
        in_frame([&](EditorApp& a) { a.bank[5].controls[knob_slot(0)].low = (i % 2) ? 1 : 2; });
    EXPECT_EQ(app.history.undo.size(), UNDO_LIMIT);
    std::size_t undone = 0;
    while (undo(app)) ++undone;
    EXPECT_EQ(undone, UNDO_LIMIT);
    EXPECT_EQ(app.bank[5].controls[knob_slot(0)].low, 1) << "the oldest steps were dropped";
}

TEST_F(Undo, ReadThenUndoBringsTheEditBackWithItsMark) {
    read_arrives(app, unit_bank());
    EXPECT_FALSE(app.unwritten[2]);
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].controls[note_slot(4)].number, 45);
    EXPECT_TRUE(app.unwritten[2]);
}

TEST_F(Undo, AReadThatChangesNothingIsNoStep) {
    const EditorSnapshot before = snapshot(app);
    ASSERT_TRUE(undo(app)); // back to what the unit holds
    const std::size_t steps = app.history.undo.size();
    read_arrives(app, unit_bank());
    EXPECT_EQ(app.history.undo.size(), steps);
    EXPECT_EQ(redo_label(app), "Pad 5 note 40 \u2192 45") << "the redo step is kept";
    ASSERT_TRUE(redo(app));
    expect_state(app, before, "after redo");
}

// After a verified write, the marks say whether the unit holds what the window
// shows, whichever step comes back.
TEST_F(Undo, VerifiedWriteIsAStepAndUndoMarksWhatIsNotOnTheUnit) {
    send_write(app, {2});
    PresetBank read_back = app.bank;
    read_back[9].channel = 3; // changed on the unit since the last read
    apply_event(app, event::VerifyResult{read_back, {}});
    EXPECT_EQ(undo_label(app), "Verified write of preset 3");
    EXPECT_FALSE(app.unwritten[2]);

    ASSERT_TRUE(undo(app)); // the window's preset 10 comes back; the unit holds another
    EXPECT_EQ(app.bank[9].channel, 10);
    EXPECT_TRUE(app.unwritten[9]);
    EXPECT_FALSE(app.unwritten[2]) << "the unit holds the edit";

    ASSERT_TRUE(undo(app)); // the edit itself
    EXPECT_EQ(app.bank[2].controls[note_slot(4)].number, 40);
    EXPECT_TRUE(app.unwritten[2]) << "the unit holds 45 now";
}

TEST_F(Undo, VerifiedWriteThatChangesNothingIsNoStep) {
    send_write(app, {2});
    apply_event(app, event::VerifyResult{app.bank, {}});
    EXPECT_FALSE(app.unwritten[2]);
    EXPECT_EQ(undo_label(app), "Pad 5 note 40 \u2192 45");
}

TEST_F(Undo, WithoutAKnownUnitTheStepsOwnMarksComeBack) {
    ShellHarness fresh;
    EditorApp& a = fresh.app;
    fresh.chooser->answers.push_back(file_with(other_bank(), "first.syx"));
    begin_frame_edits(a);
    load_syx(a);
    end_frame_edits(a, NO_ITEM);
    begin_frame_edits(a);
    a.bank[0].pressure = 3;
    end_frame_edits(a, NO_ITEM);
    ASSERT_TRUE(undo(a));
    for (bool mark : a.unwritten) EXPECT_TRUE(mark);
    ASSERT_TRUE(undo(a));
    EXPECT_FALSE(a.bank_loaded);
    for (bool mark : a.unwritten) EXPECT_FALSE(mark);
}

// Fields never change what an undo gave back, so the frame right after it
// records an edit as any other does: a quick hand's Ctrl+Z and drag are two steps.
TEST_F(Undo, AnEditRightAfterAnUndoIsAStepOfItsOwn) {
    in_frame([](EditorApp& a) { a.bank[2].velocity_curve = 0; }); // as if read so
    ASSERT_TRUE(undo(app));
    ASSERT_TRUE(redo(app));
    const std::size_t steps = app.history.undo.size();
    in_frame([](EditorApp& a) { a.bank[2].velocity_curve = 5; });
    ASSERT_EQ(app.history.undo.size(), steps + 1);
    EXPECT_EQ(undo_label(app), "Vel. curve 0 \u2192 5");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[2].velocity_curve, 0);
}

TEST(DescribeChange, NamesOneFieldOrCountsPresets) {
    EditorSnapshot before;
    EditorSnapshot after = before;
    after.bank[4].controls[note_slot(4)].number = 38;
    EXPECT_EQ(describe_change(before, after, true), "Pad 5 note 0 \u2192 38");
    after.bank[4].channel = 3;
    EXPECT_EQ(describe_change(before, after, true), "Edit preset 5");
    after.bank[7].channel = 3;
    EXPECT_EQ(describe_change(before, after, true), "Edit 2 presets");
}

} // namespace
} // namespace padloom
