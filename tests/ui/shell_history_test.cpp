// Undo, redo and the other shortcuts through whole headless frames: the
// toolbar's buttons and hover texts, the keys, and the text field that keeps
// its own undo.
#include "editor/actions.h"
#include "editor/field_help.h"
#include "protocol/syx_file.h"
#include "shell_fixture.h"
#include "ui/shortcuts.h"

#include <gtest/gtest.h>

#include <fstream>

namespace padloom {
namespace {

PresetBank unit_bank() {
    PresetBank bank = default_bank();
    for (Preset& preset : bank) preset.channel = 2;
    return bank;
}

class History : public ::testing::Test {
  protected:
    ShellHarness shell;
    EditorApp& app = shell.app;

    void SetUp() override {
        // Tall enough that the quick edits are on screen.
        ImGui::GetIO().DisplaySize = ImVec2(1180, 1400);
        apply_event(app, event::Connected{"Trigger Finger"});
        read_arrives(app, unit_bank());
        frames(2);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) shell.checked_frame();
    }

    // Clicks a widget by name; the click is handled in the frame of the release.
    void click(std::string_view name) {
        const ExposedItem target = shell.item(name);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2((target.x0 + target.x1) / 2, (target.y0 + target.y1) / 2);
        shell.checked_frame();
        io.MouseDown[0] = true;
        shell.checked_frame();
        io.MouseDown[0] = false;
        frames(2);
    }

    // Holds the modifiers and the key for one frame, then lets go.
    void press(int key, bool ctrl = true, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeyShift = shift;
        io.KeysDown[key] = true;
        shell.checked_frame();
        io.KeysDown[key] = false;
        io.KeyCtrl = false;
        io.KeyShift = false;
        frames(2);
    }

    // A click turns a number field into a text box, which takes the keyboard
    // two frames after the release.
    void start_typing(std::string_view name) {
        click(name);
        frames(2);
        ASSERT_TRUE(ImGui::GetIO().WantTextInput) << name;
    }

    // Types over the field's text, which starts out selected.
    void type(const char* text) {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frames(2);
    }

    static constexpr int TAB = 258, ENTER = 257; // the window backend's codes

    std::uint8_t pad1_note() const { return app.bank[0].controls[note_slot(0)].number; }
};

TEST_F(History, ButtonsAreDisabledUntilThereIsAStep) {
    EXPECT_TRUE(shell.enabled("Undo")) << "the read is a step";
    ASSERT_TRUE(undo(app));
    frames(2);
    EXPECT_FALSE(shell.enabled("Undo"));
    EXPECT_TRUE(shell.enabled("Redo"));
    ASSERT_TRUE(redo(app));
    frames(2);
    EXPECT_FALSE(shell.enabled("Redo"));
}

TEST_F(History, ButtonsUndoAndRedoAQuickEditAndNameItInTheirHoverText) {
    click("Pads chromatic from/Apply");
    ASSERT_EQ(pad1_note(), 36);
    EXPECT_EQ(undo_hover_text(app), "Undo: Pads chromatic from 36 (Ctrl+Z)");

    click("Undo");
    EXPECT_EQ(pad1_note(), 0);
    EXPECT_FALSE(app.unwritten[0]);
    EXPECT_EQ(redo_hover_text(app), "Redo: Pads chromatic from 36 (Ctrl+Shift+Z or Ctrl+Y)");
    EXPECT_EQ(undo_hover_text(app), "Undo: Read from unit (Ctrl+Z)");

    click("Redo");
    EXPECT_EQ(pad1_note(), 36);
    EXPECT_TRUE(app.unwritten[0]);
    EXPECT_TRUE(shell.sent().empty()) << "nothing went to the unit";
}

TEST_F(History, CtrlZUndoesAndCtrlShiftZOrCtrlYRedo) {
    click("Pads chromatic from/Apply");
    press(KEY_Z);
    EXPECT_EQ(pad1_note(), 0);
    press(KEY_Z, true, true);
    EXPECT_EQ(pad1_note(), 36);
    press(KEY_Z);
    EXPECT_EQ(pad1_note(), 0);
    press(KEY_Y);
    EXPECT_EQ(pad1_note(), 36);
    press(KEY_Z, false); // Z alone is no shortcut
    EXPECT_EQ(pad1_note(), 36);
}

TEST_F(History, ATextFieldBeingTypedInKeepsItsOwnUndo) {
    start_typing("Preset/Transpose");
    const std::size_t steps = app.history.undo.size();
    press(KEY_Z);
    EXPECT_EQ(app.history.undo.size(), steps);
    EXPECT_TRUE(app.bank_loaded) << "the read was not undone";
}

TEST_F(History, TabAndShiftTabMoveTypingBetweenTheInspectorsFields) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Tab] = TAB;
    io.KeyMap[ImGuiKey_Enter] = ENTER;
    app.selected_control = SelectedControl{ControlGroup::Pad, 4};
    frames(2);
    start_typing("Pad 5: note/Note");
    press(TAB, false); // past the channel's choice box
    type("99");
    press(TAB, false);
    EXPECT_EQ(app.bank[0].controls[note_slot(4)].high, 99) << "Velocity on";
    type("12");
    press(TAB, false, true);
    EXPECT_EQ(app.bank[0].controls[note_slot(4)].low, 12) << "Velocity off";
    press(TAB, false, true);
    type("50");
    press(ENTER, false);
    EXPECT_EQ(app.bank[0].controls[note_slot(4)].number, 50) << "back to Note";
}

TEST_F(History, TabPastTheLastFieldLeavesThePointerFree) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Tab] = TAB;
    app.selected_control = SelectedControl{ControlGroup::Pad, 4};
    frames(2);
    // Transpose, Vel. curve, Pressure, then past the row's last number field.
    start_typing("Preset/Transpose");
    for (int k = 0; k < 3; ++k) press(TAB, false);
    EXPECT_EQ(ImGui::GetActiveID(), 0u) << "no field holds on to the pointer";
    click("Preset 3");
    EXPECT_EQ(app.selected_preset, 2u) << "a click after the Tabs still selects";
    click("Pad 9");
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 8}));
}

// With "Select by touch", the unit is played while a field is typed into: what is
// typed goes to the control it was typed for, and no other control changes.
TEST_F(History, TypingGoesToItsControlWhileTheUnitIsPlayed) {
    struct Case {
        const char* what;
        SelectedControl typed_into;
        const char* field;
        WorkerEvent touch; // another control, played half way through
        SelectedControl touched;
        std::size_t slot; // the record typed into, and its value
        std::uint8_t ControlRecord::*byte;
    };
    const Case cases[] = {
        {"pad",
         {ControlGroup::Pad, 3},
         "Pad 4: note/Velocity on",
         event::NoteOn{40, 2},
         {ControlGroup::Pad, 5},
         note_slot(3),
         &ControlRecord::high},
        {"knob",
         {ControlGroup::Knob, 0},
         "Knob C1/Max",
         event::ControlChange{20, 64, 2},
         {ControlGroup::Knob, 1},
         knob_slot(0),
         &ControlRecord::high},
    };
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = ENTER;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresetBank bank = unit_bank();
        bank[0].controls[note_slot(5)] = ControlRecord{GLOBAL_CHANNEL, KIND_NOTE, 127, 0, 40};
        bank[0].controls[knob_slot(1)] = ControlRecord{GLOBAL_CHANNEL, 20, 127, 0, 0};
        read_arrives(app, bank);
        app.select_by_touch = true;
        app.selected_control = c.typed_into;
        frames(2);
        start_typing(c.field);
        type("9");
        shell.events.send(c.touch);
        frames(2);
        type("0");
        press(ENTER, false);
        PresetBank expected = bank;
        expected[0].controls[c.slot].*c.byte = 90;
        EXPECT_EQ(app.bank[0].controls[c.slot].*c.byte, 90) << "in the field typed into";
        EXPECT_TRUE(app.bank == expected) << "and nowhere else";
        // Once the typing is done and the hands have left the window, touch selects again.
        app.hands_on_at = *app.hands_on_at - TOUCH_WAITS_AFTER_HANDS_ON;
        shell.events.send(c.touch);
        frames(2);
        EXPECT_EQ(app.selected_control, c.touched);
    }
}

// A note that selects another control in the very frame of a click on a field
// would swap the field under the pointer: the click belongs to what was shown.
// For a moment after the user's own input, touch leaves the selection alone.
TEST_F(History, ATouchAsAFieldIsClickedLeavesTheFieldClickedOn) {
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = ENTER;
    PresetBank bank = unit_bank();
    bank[0].controls[note_slot(5)] = ControlRecord{GLOBAL_CHANNEL, KIND_NOTE, 127, 0, 40};
    read_arrives(app, bank);
    app.select_by_touch = true;
    app.selected_control = {ControlGroup::Pad, 3};
    app.hands_on_at.reset();
    frames(2);
    const ExposedItem field = shell.item("Pad 4: note/Velocity on");
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2((field.x0 + field.x1) / 2, (field.y0 + field.y1) / 2);
    frames(1);
    shell.events.send(event::NoteOn{40, 2}); // pad 6, arriving with the press
    io.MouseDown[0] = true;
    frames(1);
    io.MouseDown[0] = false;
    frames(4);
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 3}));
    type("90");
    press(ENTER, false);
    EXPECT_EQ(app.bank[0].controls[note_slot(3)].high, 90) << "in the field clicked on";
    EXPECT_EQ(app.bank[0].controls[note_slot(5)].high, 127) << "not the touched pad's";

    // A second later a touch selects again.
    app.hands_on_at = *app.hands_on_at - TOUCH_WAITS_AFTER_HANDS_ON;
    shell.events.send(event::NoteOn{40, 2});
    frames(2);
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 5}));
}

// Fields are identified by what they edit: typing begun in one pad's field never
// ends in another's, whatever changes the selection meanwhile.
TEST_F(History, TypingNeverPassesToTheSameFieldOfAnotherControl) {
    ImGui::GetIO().KeyMap[ImGuiKey_Enter] = ENTER;
    const PresetBank before = app.bank;
    const std::pair<SelectedControl, SelectedControl> moves[] = {
        {{ControlGroup::Pad, 3}, {ControlGroup::Pad, 5}},
        {{ControlGroup::Knob, 0}, {ControlGroup::Fader, 0}},
    };
    for (const auto& [typed_into, shown_later] : moves) {
        app.selected_control = typed_into;
        frames(2);
        start_typing(typed_into.group == ControlGroup::Pad ? "Pad 4: note/Velocity on"
                                                           : "Knob C1/Max");
        type("9");
        app.selected_control = shown_later;
        frames(2);
        type("0");
        press(ENTER, false);
        EXPECT_TRUE(app.bank == before) << "90 went to a control it was not typed for";
    }
}

TEST_F(History, CtrlRReadsOnlyWhenReadingIsPossible) {
    (void)shell.sent();
    press(KEY_R);
    ASSERT_EQ(shell.sent().size(), 1u);
    EXPECT_TRUE(app.busy);
    EXPECT_EQ(app.status_text, "Reading\u2026");
    press(KEY_R);
    EXPECT_TRUE(shell.sent().empty()) << "busy";
    apply_event(app, event::NotFound{});
    app.busy = false;
    press(KEY_R);
    EXPECT_TRUE(shell.sent().empty()) << "not connected";
}

TEST_F(History, CtrlOLoadsAndCtrlSSaves) {
    press(KEY_O);
    EXPECT_EQ(shell.chooser->open_calls, 1);
    press(KEY_S);
    EXPECT_EQ(shell.chooser->save_suggestions.size(), 1u);
    app.bank_loaded = false;
    press(KEY_S);
    EXPECT_EQ(shell.chooser->save_suggestions.size(), 1u) << "nothing to save";
}

TEST_F(History, ButtonsWithAShortcutNameItInTheirHoverText) {
    for (const char* label : {"Read from unit", "Save .syx\u2026", "Load .syx\u2026"})
        EXPECT_NE(std::string(field_help(label)).find("(Ctrl+"), std::string::npos) << label;
}

} // namespace
} // namespace padloom
