// What the window shows about the unit through headless frames: the coral
// marks of fields that differ from it, the verify log in words, select by
// touch, and the question before closing with unsaved edits. (The verify log's
// lines: tests/editor; select by touch kept between runs: the settings' tests.)
#include "editor/actions.h"
#include "editor/difference_text.h"
#include "editor/quit_guard.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

PresetBank unit_bank() {
    PresetBank bank = default_bank();
    for (Preset& preset : bank)
        for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
            preset.controls[note_slot(pad)].kind = KIND_NOTE;
            preset.controls[note_slot(pad)].number = static_cast<std::uint8_t>(36 + pad);
        }
    return bank;
}

class UnitMarks : public ::testing::Test {
  protected:
    ShellHarness shell;
    EditorApp& app = shell.app;

    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) shell.checked_frame();
    }
    bool marked(std::string_view name) { return shell.find("mark", name).has_value(); }
    void read() {
        read_arrives(app, unit_bank());
        frames();
    }
};

TEST_F(UnitMarks, EditedFieldsAreMarkedOnTheSurfaceAndInTheInspector) {
    read();
    app.selected_control = SelectedControl{ControlGroup::Pad, 4};
    app.bank[0].controls[note_slot(4)].number = 38;
    app.bank[0].controls[program_slot(4)].high = 3;
    app.bank[0].controls[knob_slot(2)].low = 9;
    app.bank[0].transpose = 2;
    frames();
    EXPECT_TRUE(marked("Pad 5 differs from the unit"));
    EXPECT_TRUE(marked("C3 differs from the unit"));
    EXPECT_FALSE(marked("Pad 6 differs from the unit"));
    EXPECT_FALSE(marked("F1 differs from the unit"));
    EXPECT_TRUE(marked("Pad 5: note/Note differs from the unit"));
    EXPECT_TRUE(marked("Pad 5: program change/Bank MSB differs from the unit"));
    EXPECT_FALSE(marked("Pad 5: note/Mode differs from the unit"));
    EXPECT_TRUE(marked("Preset/Transpose differs from the unit"));
    EXPECT_FALSE(marked("Preset/Channel differs from the unit"));

    // Another preset holds what the unit holds: no marks there.
    app.selected_preset = 1;
    frames();
    for (const ExposedItem& item : exposed_items()) EXPECT_NE(item.role, "mark") << item.name;
}

TEST_F(UnitMarks, NothingIsMarkedBeforeTheUnitIsKnown) {
    app.bank_loaded = true; // as after a load
    app.selected_control = SelectedControl{ControlGroup::Knob, 0};
    app.bank[0].controls[knob_slot(0)].low = 9;
    frames();
    for (const ExposedItem& item : exposed_items()) EXPECT_NE(item.role, "mark") << item.name;
}

TEST_F(UnitMarks, AFailedVerifyLogsTheDifferingFieldsInWords) {
    read();
    app.bank[2].controls[note_slot(4)].number = 38;
    app.unwritten[2] = true;
    send_write(app, {2});
    apply_event(app, event::VerifyResult{unit_bank(), {2}});
    ASSERT_FALSE(app.log.empty());
    EXPECT_EQ(
        app.log.back().text,
        "Verify failed: preset 3\nPreset 3 \u00B7 Pad 5 note: sent 38 (D1), unit has 40 (E1)");
    EXPECT_EQ(app.status_text, "Read-back differs for preset 3. Your edits are kept here.");
    // The edit stays, and its field is marked against what the unit now holds.
    app.selected_preset = 2;
    app.selected_control = SelectedControl{ControlGroup::Pad, 4};
    frames();
    EXPECT_TRUE(marked("Pad 5: note/Note differs from the unit"));
}

// ---- Select by touch --------------------------------------------------------

TEST_F(UnitMarks, SelectByTouchIsOffUntilTicked) {
    read();
    apply_event(app, event::NoteOn{40, 10});
    EXPECT_FALSE(app.selected_control);
    EXPECT_EQ(shell.item("Select by touch").value, "0");

    ASSERT_TRUE(shell.gui.click(app, "Select by touch"));
    frames();
    EXPECT_TRUE(app.select_by_touch);
    app.hands_on_at = *app.hands_on_at - TOUCH_WAITS_AFTER_HANDS_ON; // the hand is on the unit now
    apply_event(app, event::NoteOn{40, 10}); // pad 5 on the preset's channel
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 4}));
    apply_event(app, event::NoteOn{40, 3}); // another channel: no pad
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 4}));

    app.bank[0].controls[knob_slot(6)].kind = 21;
    app.bank[0].controls[fader_slot(1)].kind = 22;
    apply_event(app, event::ControlChange{21, 64, 10});
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Knob, 6}));
    apply_event(app, event::ControlChange{22, 64, 10});
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Fader, 1}));
}

// ---- Closing ----------------------------------------------------------------

TEST_F(UnitMarks, ClosingWithoutUnsavedEditsEndsAtOnce) {
    EXPECT_FALSE(should_quit(app, false));
    EXPECT_TRUE(should_quit(app, true));
    read();
    app.unwritten[3] = true; // marked, but the unit holds exactly this preset
    EXPECT_TRUE(should_quit(app, true));
}

TEST_F(UnitMarks, ClosingWithUnsavedEditsAsksFirst) {
    read();
    app.bank[3].pressure = 2;
    app.unwritten[3] = true;
    EXPECT_FALSE(should_quit(app, true));
    frames();
    EXPECT_TRUE(shell.find("dialog", "Quit without writing?"));
    EXPECT_TRUE(shell.find("text", "1 preset has edits that are not on the unit or in a file."));
    ASSERT_TRUE(shell.gui.click(app, "Cancel"));
    frames();
    EXPECT_FALSE(app.quit_asked);
    EXPECT_FALSE(shell.find("dialog", "Quit without writing?"));
    EXPECT_FALSE(should_quit(app, false));

    app.bank[4].pressure = 3;
    app.unwritten[4] = true;
    EXPECT_FALSE(should_quit(app, true));
    frames();
    EXPECT_TRUE(shell.find("text", "2 presets have edits that are not on the unit or in a file."));
    ASSERT_TRUE(shell.gui.click(app, "Quit"));
    EXPECT_TRUE(should_quit(app, false));
}

// Closing while a number is being typed: the number goes in first, as a click
// elsewhere puts it in, and the question then counts it. Typing that changes
// nothing lets the window close by itself.
struct TypedAtClose {
    const char* name;
    const char* typed;
    bool asks;
    std::uint8_t note;
};

class ClosingWhileTyping : public UnitMarks, public ::testing::WithParamInterface<TypedAtClose> {};

TEST_P(ClosingWhileTyping, TheTypedNumberGoesInFirst) {
    const TypedAtClose& c = GetParam();
    read();
    app.selected_control = SelectedControl{ControlGroup::Pad, 4};
    frames();
    ASSERT_TRUE(shell.gui.click(app, "Pad 5: note/Note"));
    frames();
    ImGui::GetIO().AddInputCharactersUTF8(c.typed);
    frames(1);
    ASSERT_TRUE(app.typing_into_field);
    // The main loop's turns: the window was asked to close once.
    bool close_requested = true;
    int turns = 0;
    bool quit = false;
    bool asked = false;
    for (; turns < 30 && !(quit = should_quit(app, close_requested)); ++turns) {
        close_requested = false;
        shell.checked_frame();
        asked = asked || shell.find("dialog", "Quit without writing?");
    }
    EXPECT_EQ(app.bank[0].controls[note_slot(4)].number, c.note);
    EXPECT_EQ(quit, !c.asks);
    EXPECT_EQ(asked, c.asks);
    if (c.asks) {
        EXPECT_TRUE(
            shell.find("text", "1 preset has edits that are not on the unit or in a file."));
    } else {
        EXPECT_LT(turns, 5) << "closing waited too long";
    }
}

INSTANTIATE_TEST_SUITE_P(Typed, ClosingWhileTyping,
                         ::testing::Values(TypedAtClose{"ANewNote", "77", true, 77},
                                           TypedAtClose{"TheSameNote", "40", false, 40},
                                           TypedAtClose{"NotANote", "x", false, 40}),
                         [](const ::testing::TestParamInfo<TypedAtClose>& info) {
                             return std::string(info.param.name);
                         });

// Closing while a write runs would leave the unit with half a preset: the
// question's default waits for the preset on its way.
TEST_F(UnitMarks, ClosingDuringAWriteAsksAndByDefaultWaitsForThePreset) {
    read();
    ASSERT_TRUE(send_write(app, {0, 1, 2}));
    EXPECT_FALSE(should_quit(app, true));
    frames();
    EXPECT_TRUE(shell.find("dialog", "A write is running\u2026"));
    ASSERT_TRUE(shell.gui.click(app, "Cancel"));
    frames();
    EXPECT_FALSE(should_quit(app, false));

    EXPECT_FALSE(should_quit(app, true));
    frames();
    shell.gui.press_key(app, ImGuiKey_Enter); // the default answer
    EXPECT_TRUE(should_quit(app, false));
}

TEST_F(UnitMarks, AQuestionWhoseWriteEndsMeanwhileClosesByItself) {
    read();
    ASSERT_TRUE(send_write(app, {0}));
    EXPECT_FALSE(should_quit(app, true));
    frames();
    apply_event(app, event::VerifyResult{app.bank, {}});
    EXPECT_TRUE(should_quit(app, false)) << "nothing is left to wait for or to lose";
}

TEST_F(UnitMarks, ClosingDuringAReadEndsAtOnce) {
    read();
    start_read(app);
    EXPECT_TRUE(should_quit(app, true));
}

TEST_F(UnitMarks, EditsSavedToAFileNeedNoQuestion) {
    read();
    app.bank[3].pressure = 2;
    app.unwritten[3] = true;
    EXPECT_EQ(unsaved_preset_count(app), 1u);
    app.file_copy = app.bank; // as after "Save .syx…"
    EXPECT_EQ(unsaved_preset_count(app), 0u);
    app.bank[3].pressure = 3; // edited again since
    EXPECT_EQ(unsaved_preset_count(app), 1u);
}

} // namespace
} // namespace padloom
