// Values the unit or a file holds outside what a field offers (the unit keeps
// whatever it was sent): every kind of field shows them as they are and keeps
// them byte for byte, frame after frame, under the pointer and with the
// keyboard's focus, until the user picks, types or drags another value.
#include "protocol/syx_file.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace padloom {
namespace {

constexpr std::size_t PRESET = 2; // not the first: the fields are those of the selected preset

enum class Kind { Number, Choice, Check };

struct OddValue {
    const char* name;
    const char* control; // clicked on the surface first; empty for the settings row
    const char* field;   // the exposed name
    Kind kind;
    std::function<void(Preset&)> set;
    const char* shown;   // what the field shows
    const char* outside; // the note beside a number field
};

void PrintTo(const OddValue& c, std::ostream* out) {
    *out << c.name;
}

ControlRecord& note_layer(Preset& p) {
    return p.controls[note_slot(0)];
}

const OddValue ODD_VALUES[] = {
    {"Pressure", "", "Preset/Pressure", Kind::Number, [](Preset& p) { p.pressure = 32; }, "32",
     "outside 1\u20133"},
    {"VelocityCurveZero", "", "Preset/Vel. curve", Kind::Number,
     [](Preset& p) { p.velocity_curve = 0; }, "0", "outside 1\u201312"},
    {"TransposeFarUp", "", "Preset/Transpose", Kind::Number, [](Preset& p) { p.transpose = 100; },
     "100", "outside -24\u201324"},
    {"TransposeFarDown", "", "Preset/Transpose", Kind::Number,
     [](Preset& p) { p.transpose = -128; }, "-128", "outside -24\u201324"},
    {"VelocityOn", "Pad 1", "Pad 1: note/Velocity on", Kind::Number,
     [](Preset& p) { note_layer(p).high = 200; }, "200", "outside 0\u2013127"},
    {"NoteNumber", "Pad 1", "Pad 1: note/Note", Kind::Number,
     [](Preset& p) { note_layer(p).number = 255; }, "255", "outside C-2\u2013G8"},
    {"KnobMin", "C1", "Knob C1/Min", Kind::Number,
     [](Preset& p) { p.controls[knob_slot(0)].low = 128; }, "128", "outside 0\u2013127"},
    {"ProgramNumber", "Pad 1", "Pad 1: program change/Program", Kind::Number,
     [](Preset& p) { p.controls[program_slot(0)].number = 250; }, "250", "outside 0\u2013127"},
    {"VelocityMode", "", "Preset/Vel. mode", Kind::Choice, [](Preset& p) { p.velocity_mode = 3; },
     "?", ""},
    {"PresetChannel", "", "Preset/Channel", Kind::Choice, [](Preset& p) { p.channel = 40; },
     "Ch 40", ""},
    {"PadChannel", "Pad 1", "Pad 1: note/Channel", Kind::Choice,
     [](Preset& p) { note_layer(p).channel = 17; }, "Ch 17", ""},
    {"PadMode", "Pad 1", "Pad 1: note/Mode", Kind::Choice,
     [](Preset& p) { note_layer(p).kind = 7; }, "Other", ""},
    {"KnobSend", "C1", "Knob C1/Send", Kind::Choice,
     [](Preset& p) { p.controls[knob_slot(0)].kind = 200; }, "Type 200", ""},
    {"ProgramKind", "Pad 1", "Pad 1: program change/Program/bank", Kind::Check,
     [](Preset& p) { p.controls[program_slot(0)].kind = 7; }, "0", ""},
};

class OutOfRange : public testing::TestWithParam<OddValue> {
  protected:
    OutOfRange() {
        ImGui::GetIO().DisplaySize = ImVec2(1180, 1400); // every field in view
        bank[PRESET].controls[program_slot(0)].kind = KIND_PROGRAM;
        GetParam().set(bank[PRESET]);
        frames(2);
        // As the unit gives it: a Read is the one step there is to undo.
        read_arrives(app, bank);
        frames(2);
        click("Preset 3");
        if (*GetParam().control) click(GetParam().control);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) shell.checked_frame();
    }
    ImVec2 centre(std::string_view name) {
        const ExposedItem item = shell.item(name);
        return ImVec2((item.x0 + item.x1) / 2, (item.y0 + item.y1) / 2);
    }
    void click(std::string_view name) {
        ASSERT_TRUE(shell.gui.click(app, name)) << name;
        frames(1);
    }
    void key(ImGuiKey key) {
        shell.gui.press_key(app, key);
        frames(1);
    }
    // The pointer rests on the field long enough for its help to show.
    void hover(std::string_view name) {
        shell.gui.move_to(centre(name));
        frames(90);
    }

    ::testing::AssertionResult untouched() {
        if (!(app.bank == bank)) return ::testing::AssertionFailure() << "the bank changed";
        if (bank_to_syx(app.bank) != bank_to_syx(bank))
            return ::testing::AssertionFailure() << "the bank's bytes changed";
        for (std::size_t i = 0; i < PRESET_COUNT; ++i)
            if (app.unwritten[i])
                return ::testing::AssertionFailure() << "preset " << i + 1 << " marked";
        if (app.history.undo.size() != 1 || undo_label(app) != "Read from unit")
            return ::testing::AssertionFailure()
                   << app.history.undo.size() << " undo steps, the last \"" << undo_label(app)
                   << "\"";
        return ::testing::AssertionSuccess();
    }

    ShellHarness shell;
    EditorApp& app = shell.app;
    PresetBank bank = default_bank();
};

TEST_P(OutOfRange, IsShownAsItIsAndNeverChangedByDrawingHoverOrFocus) {
    const OddValue& c = GetParam();
    EXPECT_EQ(shell.item(c.field).value, c.shown);
    if (*c.outside) {
        const std::optional<ExposedItem> note = shell.find("range", c.field);
        ASSERT_TRUE(note) << "no note that the value lies outside the range";
        EXPECT_EQ(note->value, c.outside);
    }
    ASSERT_TRUE(untouched()) << "as first drawn";
    hover(c.field);
    ASSERT_TRUE(untouched()) << "under the pointer";

    switch (c.kind) {
    case Kind::Number:
        // The text box opens on the value as it is; Escape, Return on the
        // untouched text, or Tab on to the next field leave it so.
        click(c.field);
        EXPECT_EQ(shell.item(c.field).value, c.shown) << "the text box";
        frames(30);
        key(ImGuiKey_Escape);
        ASSERT_TRUE(untouched()) << "after Escape";
        click(c.field);
        key(ImGuiKey_Enter);
        ASSERT_TRUE(untouched()) << "after Return on the text it opened with";
        click(c.field);
        key(ImGuiKey_Tab);
        frames(5);
        key(ImGuiKey_Escape);
        ASSERT_TRUE(untouched()) << "after Tab";
        break;
    case Kind::Choice:
        // Open, the pointer over the options, then closed without a choice.
        click(c.field);
        shell.gui.move_to(ImVec2(centre(c.field).x, centre(c.field).y + 40));
        frames(30);
        key(ImGuiKey_Escape);
        ASSERT_TRUE(untouched()) << "after the list was open";
        break;
    case Kind::Check:
        break;
    }
    EXPECT_EQ(shell.item(c.field).value, c.shown);
    hover(c.field);
    frames(120);
    EXPECT_TRUE(untouched()) << "after many frames";
}

INSTANTIATE_TEST_SUITE_P(EveryFieldKind, OutOfRange, testing::ValuesIn(ODD_VALUES),
                         [](const testing::TestParamInfo<OddValue>& info) {
                             return std::string(info.param.name);
                         });

// The value changes once the user gives one: typed, it is the user's step, and
// undo brings the unit's value back byte for byte.
TEST(OutOfRangeTyped, ATypedValueReplacesItAsOneStep) {
    ShellHarness shell;
    EditorApp& app = shell.app;
    ImGui::GetIO().DisplaySize = ImVec2(1180, 1400);
    PresetBank bank = default_bank();
    bank[0].pressure = 32;
    read_arrives(app, bank);
    for (int i = 0; i < 3; ++i) shell.checked_frame();
    ASSERT_TRUE(shell.gui.click(app, "Preset/Pressure"));
    shell.checked_frame();
    ImGui::GetIO().AddInputCharactersUTF8("2");
    shell.checked_frame();
    shell.gui.press_key(app, ImGuiKey_Enter);
    shell.checked_frame();
    EXPECT_EQ(app.bank[0].pressure, 2);
    EXPECT_TRUE(app.unwritten[0]);
    EXPECT_FALSE(shell.find("range", "Preset/Pressure"));
    ASSERT_EQ(app.history.undo.size(), 2u);
    ASSERT_TRUE(undo(app));
    shell.checked_frame();
    EXPECT_EQ(app.bank, bank);
    EXPECT_FALSE(app.unwritten[0]);
    EXPECT_EQ(undo_label(app), "Read from unit");
}

} // namespace
} // namespace padloom
