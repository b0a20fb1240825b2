// The editor driven through whole frames with synthetic pointer input.
#include "editor/actions.h"
#include "headless_gui.h"
#include "protocol/drumkit.h"
#include "ui/number_entry.h"
#include "ui/surface_geometry.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

namespace padloom {
namespace {

// The leading presets get a drum kit, one for each base note. The presets after them stay at the
// default with every pad off, which several cases use as the empty counterpart.
PresetBank drumkit_bank() {
    PresetBank bank = default_bank();
    for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
        bank[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
    return bank;
}

// Runs the real editor without a window. Helpers find a widget by the name it exposed in a drawn
// frame, send pointer or keyboard input at its position, and draw frames so the editor can react.
// Tests then read the app's state or look the widgets up again.
class Editor : public testing::Test {
  protected:
    // Tall enough that the quick edits and the log are on screen without scrolling.
    HeadlessGui gui{ImVec2(1180, 1400)};
    EditorApp app;

    // Names can be looked up after a frame has been drawn, so this must come before a test's first
    // click.
    void SetUp() override { settle(); }
    // Draws a second frame for whatever is laid out from sizes measured in the first.
    void settle() {
        gui.frame(app);
        gui.frame(app);
    }
    // Puts a bank in place without a unit. Setting bank_loaded matters as much as the bank itself,
    // because the editing rows stay disabled until it is true. The frames that follow refresh the
    // exposed items.
    void load(const PresetBank& bank) {
        app.bank = bank;
        app.bank_loaded = true;
        settle();
    }
    // Looks a widget up by name. A missing one fails the test but still returns an empty item, so
    // a caller that uses its position would then point at the window's corner.
    ExposedItem item(std::string_view name) {
        const std::optional<ExposedItem> found = find_exposed(name);
        if (!found) ADD_FAILURE() << "not exposed: " << name;
        return found.value_or(ExposedItem{});
    }
    // A click is handled in the frame of the release; panels drawn earlier in that
    // frame show it in the next one.
    void click(std::string_view name) {
        // A failed ASSERT leaves this helper and not the test that called it, so the steps after a
        // missed click still run.
        ASSERT_TRUE(gui.click(app, name)) << name;
        gui.frame(app);
    }
    // The option exists as a widget once the first click has opened the list, so the two clicks
    // cannot be swapped or merged.
    void choose(std::string_view box, std::string_view option) {
        click(box);
        click(option);
    }
    // Press on the widget, move by dx in steps, release.
    void drag(std::string_view name, float dx) {
        const ExposedItem field = item(name);
        ImGuiIO& io = ImGui::GetIO();
        ImVec2 at((field.x0 + field.x1) / 2, (field.y0 + field.y1) / 2);
        io.MousePos = at;
        // The pointer rests on the field for a frame before the button goes down, so that the
        // press finds it already hovered.
        gui.frame(app);
        io.MouseDown[0] = true;
        gui.frame(app);
        // The way is split into 20 moves with a frame after each, because the toolkit sees motion
        // as the difference between frames. A drag of -300 moves 15 points a frame.
        for (int step = 0; step < 20; ++step) {
            at.x += dx / 20;
            io.MousePos = at;
            gui.frame(app);
        }
        // The release gets its own frame, so the last move is handled while the button is still
        // down.
        io.MouseDown[0] = false;
        gui.frame(app);
    }
    // A click turns the field into a text box with its text selected; typing
    // replaces it and Return commits.
    void type_into(std::string_view name, const char* text) {
        start_typing(name);
        ImGui::GetIO().AddInputCharactersUTF8(text);
        gui.frame(app);
        gui.press_key(app, ImGuiKey_Enter);
    }
    // The click asks for the text box and the two extra frames let it open and take the keyboard.
    // EarlyTypingTest covers keys that arrive sooner.
    void start_typing(std::string_view name) {
        const ExposedItem field = item(name);
        gui.click_at(app, ImVec2((field.x0 + field.x1) / 2, (field.y0 + field.y1) / 2));
        gui.frame(app);
        gui.frame(app);
    }
};

// Rows are numbered from 1 and selected_preset from 0, so row 5 is index 4. Control indexes work
// the same way.
TEST_F(Editor, ClickingAPresetRowSelectsIt) {
    click("Preset 5");
    EXPECT_EQ(app.selected_preset, 4u);
    click("Preset 16");
    EXPECT_EQ(app.selected_preset, 15u);
}

TEST_F(Editor, ClickingAControlOnTheSurfaceSelectsIt) {
    click("Pad 5");
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 4}));
    click("C3");
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Knob, 2}));
    click("F2");
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Fader, 1}));
    click("Pad 16");
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 15}));
}

// Positions are compared in screen coordinates, where y grows downward: pad 5 is above pad 1 and
// so has the smaller y0. The pad's width is measured first and the rest is checked against it, so
// the case holds for whatever unit the window size gives.
TEST_F(Editor, PadGridRunsFromPadOneBottomLeftToSixteenTopRight) {
    const ExposedItem pad1 = item("Pad 1"), pad2 = item("Pad 2"), pad5 = item("Pad 5"),
                      pad13 = item("Pad 13"), pad16 = item("Pad 16");
    const float unit = pad1.x1 - pad1.x0;
    EXPECT_FLOAT_EQ(pad1.y1 - pad1.y0, unit);
    EXPECT_GE(unit, UNIT_MIN);
    EXPECT_LE(unit, UNIT_MAX);
    EXPECT_FLOAT_EQ(pad2.x0 - pad1.x0, unit + PAD_GAP);
    EXPECT_FLOAT_EQ(pad1.y0 - pad5.y0, unit + PAD_GAP);
    EXPECT_FLOAT_EQ(pad13.x0, pad1.x0);
    EXPECT_FLOAT_EQ(pad1.y0 - pad13.y0, 3 * (unit + PAD_GAP));
    EXPECT_FLOAT_EQ(pad16.y0, pad13.y0);
    EXPECT_GT(pad16.x0, pad13.x0);

    // Faders span the grid's height; knobs keep the pads' pitch, the upper row
    // half a pad to the right of the lower one.
    const ExposedItem f1 = item("F1"), c1 = item("C1"), c2 = item("C2"), c5 = item("C5");
    EXPECT_FLOAT_EQ(f1.y1 - f1.y0, 4 * unit + 24);
    EXPECT_FLOAT_EQ(f1.y0, pad13.y0);
    EXPECT_FLOAT_EQ(f1.x1 - f1.x0, FADER_WIDTH);
    const float knob = c1.x1 - c1.x0;
    EXPECT_FLOAT_EQ(knob, std::min(unit - 6, KNOB_SIZE_MAX));
    // The filler snap32(unit - knob) makes up for knobs being smaller than pads. For a unit of 104
    // the step is 70 + 8 + 34 = 112, the pad's side plus 8.
    EXPECT_FLOAT_EQ(c2.x0 - c1.x0, knob + 8 + snap32(unit - knob));
    EXPECT_FLOAT_EQ(c5.x0 - c1.x0, snap32(KNOB_ROW_INDENT + unit / 2) - KNOB_ROW_INDENT);
    EXPECT_LT(c5.y0, c1.y0);
    EXPECT_LT(c1.y1, f1.y0);
}

// Four presets hold the same knob and differ in channels alone: the knob follows a preset on 10,
// follows a preset on 1, has its own channel 3, or has its own channel 10. The effect name shows
// in the first and the last.
TEST_F(Editor, KnobsNameKitEffectsOnlyInAPresetOnTheDrumChannel) {
    PresetBank bank = default_bank(); // every preset on channel 10
    ControlRecord& knob = bank[0].controls[knob_slot(0)];
    knob.kind = 28;
    // Channel 0 in a control stands for the preset's own channel, shown as Global in the
    // inspector.
    knob.channel = 0;
    // The copies are made after the knob is set up, so each starts with kind 28 and then changes
    // its one channel.
    bank[1] = bank[0];
    bank[1].channel = 1;
    bank[2] = bank[0];
    bank[2].controls[knob_slot(0)].channel = 3;
    bank[3] = bank[0];
    bank[3].controls[knob_slot(0)].channel = 10;
    load(bank);
    EXPECT_EQ(item("C1").value, "CC28 Reverb");
    click("Preset 2");
    EXPECT_EQ(item("C1").value, "CC28");
    click("Preset 3");
    EXPECT_EQ(item("C1").value, "CC28");
    click("Preset 4");
    EXPECT_EQ(item("C1").value, "CC28 Reverb");
}

TEST_F(Editor, AStruckPadThatIsOffShowsOnlyOff) {
    PresetBank bank = default_bank();
    bank[0].controls[note_slot(1)].kind = KIND_NOTE;
    bank[0].controls[note_slot(1)].number = 37;
    load(bank);
    // Hit times are written directly, so both pads count as struck at the same moment and differ
    // only in being on or off.
    app.pad_hit_times[0] = std::chrono::steady_clock::now();
    app.pad_hit_times[1] = app.pad_hit_times[0];
    gui.frame(app);
    EXPECT_EQ(item("Pad 1").value, "Off");
    EXPECT_EQ(item("Pad 2").value, "C#1\n37 \u00B7 Global");
}

// Until a bank has been read, the fields of a picked control are missing altogether, while the
// preset rows and quick edits are drawn but disabled.
TEST_F(Editor, BeforeAnyReadOnlyHintsAndDisabledRows) {
    click("Pad 5");
    EXPECT_FALSE(find_exposed("Pad 5: note/Mode"));
    EXPECT_FALSE(item("Preset/Transpose").enabled);
    EXPECT_FALSE(item("Preset/Channel").enabled);
    EXPECT_FALSE(item("Pads chromatic from/Apply").enabled);
    EXPECT_FALSE(item("Copy to preset/Copy").enabled);
    EXPECT_EQ(item("Preset 1").value, ""); // no note ranges yet

    // Clicking the disabled buttons must leave the bank, the marks and the selection as they were;
    // the copy of the bank is what the result is compared with.
    const PresetBank before = app.bank;
    click("Pads chromatic from/Apply");
    click("All pads channel/Apply");
    click("Copy to preset/Copy");
    EXPECT_TRUE(app.bank == before);
    EXPECT_EQ(app.unwritten, (std::array<bool, PRESET_COUNT>{}));
    EXPECT_EQ(app.selected_preset, 0u);
}

// Preset 7 is the first one past the drum kits, so it has no note to show even though the bank is
// loaded.
TEST_F(Editor, RowsShowNoteRangesOnceLoaded) {
    load(drumkit_bank());
    EXPECT_EQ(item("Preset 1").value, "C1\u2013D#2");
    EXPECT_EQ(item("Preset 6").value, "G#7\u2013G8");
    EXPECT_EQ(item("Preset 7").value, ""); // every pad off
}

// The edit is made on a preset other than the first, so a change or mark that went to the wrong
// preset would show up.
TEST_F(Editor, ChoosingNoteToggleSetsTheKindAndMarksThePreset) {
    load(drumkit_bank());
    click("Preset 3");
    click("Pad 5");
    EXPECT_EQ(item("Pad 5: note/Mode").value, "Note");
    choose("Pad 5: note/Mode", "Note toggle");
    // Slot 32 holds the note layer of pad 5.
    EXPECT_EQ(app.bank[2].controls[32].kind, KIND_NOTE_TOGGLE);
    EXPECT_TRUE(app.unwritten[2]);
    EXPECT_FALSE(app.unwritten[0]);
    gui.frame(app);
    EXPECT_EQ(item("Pad 5").value, "C4\n72 \u00B7 Global \u00B7 toggle");
}

// The box switches between the program kind and off, and nothing else in the record may change.
// The other bytes are filled with distinct values first, so losing or swapping one would be
// noticed, and a program switched off and on again comes back as it was.
TEST_F(Editor, ProgramBankBoxStoresProgramOrOff) {
    load(drumkit_bank());
    // The reference is taken after load, because load replaces the app's bank.
    ControlRecord& program = app.bank[0].controls[program_slot(0)];
    program.channel = 5;
    program.high = 12;
    program.low = 34;
    program.number = 56;
    click("Pad 1");
    EXPECT_EQ(item("Pad 1: program change/Program/bank").value, "0");
    click("Pad 1: program change/Program/bank");
    EXPECT_EQ(program.kind, KIND_PROGRAM);
    EXPECT_TRUE(app.unwritten[0]);
    click("Pad 1: program change/Program/bank");
    EXPECT_EQ(program.kind, KIND_OFF);
    EXPECT_EQ(program.channel, 5);
    EXPECT_EQ(program.high, 12);
    EXPECT_EQ(program.low, 34);
    EXPECT_EQ(program.number, 56);
}

// Marks belong to presets, while the selected control is shared: changing the preset keeps pad 2
// in the inspector but shows the new preset's value for it.
TEST_F(Editor, TheMarkStaysWithThePresetThatWasEdited) {
    load(drumkit_bank());
    click("Pad 2");
    choose("Pad 2: note/Channel", "Ch 3");
    EXPECT_EQ(app.bank[0].controls[note_slot(1)].channel, 3);
    click("Preset 7");
    EXPECT_TRUE(app.unwritten[0]);
    EXPECT_FALSE(app.unwritten[6]);
    // The same pad of the new preset is in the inspector.
    EXPECT_EQ(item("Pad 2: note/Channel").value, "Global");
}

TEST_F(Editor, ContinuousEditorLeavesTheUnusedByteAlone) {
    PresetBank bank = drumkit_bank();
    // A knob keeps its controller number in kind, so the number byte has no use here. It gets a
    // value that the edit must carry through unchanged.
    bank[0].controls[knob_slot(0)].number = 77;
    load(bank);
    click("C1");
    EXPECT_EQ(item("Knob C1/Send").value, "CC 28");
    choose("Knob C1/Send", "CC 30");
    const ControlRecord& knob = app.bank[0].controls[knob_slot(0)];
    EXPECT_EQ(knob.kind, 30);
    EXPECT_EQ(knob.number, 77);
    EXPECT_TRUE(app.unwritten[0]);
}

TEST_F(Editor, SendPopupIsLimitedTo320Points) {
    load(drumkit_bank());
    click("F1");
    click("Fader F1/Send");
    ASSERT_TRUE(find_exposed("CC 102"));
    // Starting at 0 makes the lower bound below fail if no open popup is found.
    float popup_height = 0;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if ((window->Flags & ImGuiWindowFlags_Popup) && window->Active)
            popup_height = window->Size.y;
    EXPECT_LE(popup_height, 320);
    EXPECT_GT(popup_height, 250); // taller than the toolkit's eight-item default
}

// Shown or not, a value outside a field's range stays as the unit or the file has it.
TEST_F(Editor, OutOfRangeValuesStayAsTheyAreWhenShown) {
    PresetBank bank = drumkit_bank();
    bank[2].velocity_curve = 0;
    bank[3].velocity_curve = 0;
    bank[2].controls[note_slot(0)].high = 200;
    load(bank);
    click("Preset 3");
    click("Pad 1");
    EXPECT_EQ(item("Preset/Vel. curve").value, "0");
    EXPECT_EQ(item("Pad 1: note/Velocity on").value, "200");
    click("Preset 4");
    // The whole bank is compared after both presets have been drawn: a field that pulled 200 down
    // to 127 while showing it would change data nobody edited.
    EXPECT_EQ(app.bank, bank);
    for (bool mark : app.unwritten) EXPECT_FALSE(mark);
}

// Mode 3 has no entry in the list. It is displayed as a question mark, kept in the bank without a
// mark, and replaced once the user picks a mode.
TEST_F(Editor, UnknownVelocityModeShowsAQuestionMarkUntilChosen) {
    PresetBank bank = drumkit_bank();
    bank[0].velocity_mode = 3;
    load(bank);
    EXPECT_EQ(item("Preset/Vel. mode").value, "?");
    EXPECT_EQ(app.bank[0].velocity_mode, 3);
    EXPECT_FALSE(app.unwritten[0]);
    choose("Preset/Vel. mode", "Lock");
    EXPECT_EQ(app.bank[0].velocity_mode, 4);
    EXPECT_TRUE(app.unwritten[0]);
}

TEST_F(Editor, TransposeDraggedFarDownStopsAtMinus24) {
    load(drumkit_bank());
    drag("Preset/Transpose", -300);
    EXPECT_EQ(app.bank[0].transpose, -24);
    // The field is signed but travels as a byte: -24 in two's complement is 256 - 24 = 232, or
    // 0xE8.
    EXPECT_EQ(static_cast<std::uint8_t>(app.bank[0].transpose), 0xE8);
    EXPECT_TRUE(app.unwritten[0]);
}

// Numbers past an end are pulled to that end and accepted, so 300 becomes 127 and -30 becomes -24.
// Text that is no number is refused instead, as the RefusedEntry cases show.
TEST_F(Editor, TypedNumbersAreHeldWithinTheRange) {
    load(drumkit_bank());
    click("Pad 1");
    type_into("Pad 1: note/Velocity on", "300");
    EXPECT_EQ(app.bank[0].controls[note_slot(0)].high, 127);
    type_into("Pad 1: note/Note", "61");
    EXPECT_EQ(app.bank[0].controls[note_slot(0)].number, 61);
    EXPECT_TRUE(app.unwritten[0]);
    type_into("Preset/Transpose", "-30");
    EXPECT_EQ(app.bank[0].transpose, -24);
}

TEST_F(Editor, OneClickStartsTypingAndEscapePutsTheValueBack) {
    load(drumkit_bank());
    click("Pad 1");
    const std::uint8_t before = app.bank[0].controls[note_slot(0)].high;
    start_typing("Pad 1: note/Velocity on");
    // The old value is still in the box at this point, all of it selected, so the 42 replaces it
    // and is not added to it.
    EXPECT_EQ(item("Pad 1: note/Velocity on").value, std::to_string(before)); // being typed over
    ImGui::GetIO().AddInputCharactersUTF8("42");
    gui.frame(app);
    EXPECT_EQ(app.bank[0].controls[note_slot(0)].high, before) << "applied before Return";
    gui.press_key(app, ImGuiKey_Escape);
    EXPECT_EQ(app.bank[0].controls[note_slot(0)].high, before);
    // The edit was abandoned, so the preset must not count as changed either.
    EXPECT_FALSE(app.unwritten[0]);
}

// Escape, or a click on the surface beside every control, leaves nothing
// selected; Escape that a field, a list or a question takes leaves it alone.
TEST_F(Editor, EscapeOrAClickBesideTheControlsClearsTheSelection) {
    load(drumkit_bank());
    const auto press_escape = [&] { gui.press_key(app, ImGuiKey_Escape); };
    // The upper knob row is indented to the right, which leaves bare surface above the first
    // fader. The point takes its x from F1 and its y from C5.
    const auto click_beside = [&] {
        // Left of the upper knob row, above the faders: surface, but no control.
        const ExposedItem fader = item("F1"), knob = item("C5");
        gui.click_at(app, ImVec2(fader.x0 + 10, (knob.y0 + knob.y1) / 2));
    };
    // The two lambdas have different types, so they are wrapped in std::function to share one
    // list. Each round selects the pad again, because the round before left nothing selected.
    for (const auto& clear :
         {std::function<void()>(press_escape), std::function<void()>(click_beside)}) {
        click("Pad 5");
        ASSERT_EQ(app.selected_control, (SelectedControl{ControlGroup::Pad, 4}));
        clear();
        gui.frame(app);
        EXPECT_FALSE(app.selected_control);
        EXPECT_FALSE(find_exposed("Pad 5: note/Note")) << "the inspector shows no control";
    }
    click("C3");
    EXPECT_EQ(app.selected_control, (SelectedControl{ControlGroup::Knob, 2})) << "selects again";
}

// Escape goes to the innermost thing that wants it: an open field, then a list, then a question.
// With none of them left, it clears the selection. The same key is pressed in each of these states
// in turn.
TEST_F(Editor, EscapeTakenByAFieldAListOrAQuestionKeepsTheSelection) {
    load(drumkit_bank());
    click("Pad 1");
    const SelectedControl pad1{ControlGroup::Pad, 0};
    const std::uint8_t before = app.bank[0].controls[note_slot(0)].high;
    start_typing("Pad 1: note/Velocity on");
    ImGui::GetIO().AddInputCharactersUTF8("42");
    gui.frame(app);
    gui.press_key(app, ImGuiKey_Escape);
    EXPECT_EQ(app.bank[0].controls[note_slot(0)].high, before) << "the value is put back";
    EXPECT_EQ(app.selected_control, pad1);

    click("Pad 1: note/Channel");
    ASSERT_TRUE(find_exposed("Ch 3")) << "the list is open";
    gui.press_key(app, ImGuiKey_Escape);
    // The list is still exposed in the frame that handles the key, so another frame is drawn
    // before checking that it is gone.
    gui.frame(app);
    EXPECT_FALSE(find_exposed("Ch 3")) << "Escape closes the list";
    EXPECT_EQ(app.selected_control, pad1);

    app.confirm = Confirmation::WriteAll;
    settle();
    gui.press_key(app, ImGuiKey_Escape);
    EXPECT_FALSE(app.confirm) << "Escape answers Cancel";
    EXPECT_EQ(app.selected_control, pad1);

    gui.press_key(app, ImGuiKey_Escape);
    EXPECT_FALSE(app.selected_control) << "then Escape clears the selection";
}

TEST_F(Editor, LeavingTheTypedFieldCommitsIt) {
    load(drumkit_bank());
    click("Pad 1");
    start_typing("Pad 1: note/Velocity off");
    ImGui::GetIO().AddInputCharactersUTF8("17");
    gui.frame(app);
    // Preset 1 is already the selected preset, so this click changes nothing but the focus.
    click("Preset 1"); // somewhere else
    EXPECT_EQ(app.bank[0].controls[note_slot(0)].low, 17);
    EXPECT_TRUE(app.unwritten[0]);
}

// However typing in a number field ends but by Escape, the value typed is in.
struct TypingEnd {
    const char* name;
    const char* key_or_widget; // a key's name, else the widget clicked
    ImGuiKey key;
};

// Google Test finds this by its name and argument type. Without it a failing case would be printed
// as raw bytes, pointers included, which can change from run to run.
void PrintTo(const TypingEnd& c, std::ostream* out) {
    *out << c.name;
}

// Editor already is a test fixture, so the interface class is added to supply GetParam and nothing
// more.
class NumberTypingEnd : public Editor, public testing::WithParamInterface<TypingEnd> {};

TEST_P(NumberTypingEnd, KeepsTheTypedValue) {
    const TypingEnd& c = GetParam();
    load(drumkit_bank());
    click("Pad 1");
    start_typing("Pad 1: note/Velocity off");
    ImGui::GetIO().AddInputCharactersUTF8("17");
    gui.frame(app);
    // ImGuiKey_COUNT is one past the last key, so it cannot be mistaken for a key to press.
    if (c.key != ImGuiKey_COUNT)
        gui.press_key(app, c.key);
    else
        click(c.key_or_widget);
    for (int i = 0; i < 5; ++i) gui.frame(app);
    // The value must land in pad 1 of preset 1 even when the click has moved on to another pad,
    // preset or tab by the time it is stored.
    EXPECT_EQ(app.bank[0].controls[note_slot(0)].low, 17);
    EXPECT_TRUE(app.unwritten[0]);
}

const TypingEnd NUMBER_TYPING_ENDS[] = {
    {"Return", "", ImGuiKey_Enter},
    {"Tab", "", ImGuiKey_Tab},
    {"AnotherPad", "Pad 2", ImGuiKey_COUNT},
    {"AnotherPreset", "Preset 2", ImGuiKey_COUNT},
    {"TheLibraryTab", "Library", ImGuiKey_COUNT},
};

INSTANTIATE_TEST_SUITE_P(Endings, NumberTypingEnd, testing::ValuesIn(NUMBER_TYPING_ENDS),
                         [](const testing::TestParamInfo<TypingEnd>& info) {
                             return std::string(info.param.name);
                         });

// The same text means another note once the naming changes. D#2 is 51 while 60 is C3; eb2, in
// lower case and with a flat, names the same key but is 39 while 60 is C4. The chromatic start
// follows the naming too, so C3 is then 48.
TEST_F(Editor, NoteFieldsTakeNamesUnderTheCurrentNaming) {
    load(drumkit_bank());
    click("Pad 2");
    type_into("Pad 2: note/Note", "D#2");
    EXPECT_EQ(app.bank[0].controls[note_slot(1)].number, 51);
    EXPECT_TRUE(app.unwritten[0]);
    app.naming = NoteNaming::C4Is60;
    type_into("Pad 2: note/Note", "eb2");
    EXPECT_EQ(app.bank[0].controls[note_slot(1)].number, 39);
    type_into("Pads chromatic from", "C3");
    EXPECT_EQ(app.chromatic_start, 48);
    EXPECT_TRUE(find_exposed("C3")) << "the start note's name is shown beside it";
}

// A text typed into a field and the message expected when it is not accepted.
struct Refused {
    const char* name;
    const char* field;
    const char* text;
    const char* reason;
};

class RefusedEntry : public Editor, public testing::WithParamInterface<Refused> {};

// A refused text changes nothing; its reason stands beside the field (under it
// in a narrow panel), in coral, for a few seconds.
TEST_P(RefusedEntry, KeepsTheValueAndShowsWhy) {
    const Refused& c = GetParam();
    load(drumkit_bank());
    click("Pad 1");
    // Copied after the pad is clicked and before the text is typed, so the comparison covers the
    // typing alone.
    const PresetBank bank = app.bank;
    const std::uint8_t start = app.chromatic_start;
    type_into(c.field, c.text);
    EXPECT_TRUE(app.bank == bank);
    EXPECT_EQ(app.chromatic_start, start);
    EXPECT_FALSE(app.unwritten[0]);

    const ExposedItem field = item(c.field);
    const std::optional<ExposedItem> reason = find_exposed(c.reason);
    ASSERT_TRUE(reason) << "no reason shown for " << c.text;
    EXPECT_EQ(reason->role, "refusal");
    // Beside means starting at or right of the field's edge and overlapping its height. Below
    // means starting under the field, within two field heights, so a message elsewhere in the
    // window does not pass.
    const bool beside = reason->x0 >= field.x1 && reason->y0 < field.y1 && reason->y1 > field.y0;
    const bool below = reason->y0 >= field.y1 && reason->y0 < field.y1 + 2 * (field.y1 - field.y0);
    EXPECT_TRUE(beside || below) << "beside the field, or under it when the line has no room";
    EXPECT_LE(reason->x1, ImGui::GetIO().DisplaySize.x) << "inside the window";

    // Draws enough frames for the message to run out at 60 frames a second, with two more for
    // rounding.
    for (int frame = 0; frame < static_cast<int>(REFUSAL_SECONDS * 60) + 2; ++frame) gui.frame(app);
    EXPECT_FALSE(find_exposed(c.reason)) << "still shown after a few seconds";
}

// The rows cover the ways a text can fail: a note without its octave, characters before a note, a
// note past the top, letters after a number and a blank. With 60 as C3, A8 would be 129, over the
// limit of 127. F7 is 113, over the limit of 112 that leaves room for sixteen pads.
const Refused REFUSED[] = {
    {"NoteWithoutOctave", "Pad 1: note/Note", "D#", "Not a note: D#"},
    {"HalfParsedNote", "Pad 1: note/Note", "2D#", "Not a note: 2D#"},
    {"NoteAboveTheTop", "Pad 1: note/Note", "A8", "Out of range: A8 (C-2\u2013G8)"},
    {"StartAboveItsLimit", "Pads chromatic from", "F7", "Out of range: F7 (C-2\u2013E7)"},
    {"LettersInANumber", "Pad 1: note/Velocity on", "1x", "Not a number: 1x"},
    {"OnlySpaces", "Preset/Transpose", "  ", "Type a number"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedEntry, testing::ValuesIn(REFUSED),
                         [](const auto& info) { return std::string(info.param.name); });

// 40 points at a quarter each make 10. The tolerance of 2 leaves room for motion that does not
// count at the start of the drag.
TEST_F(Editor, DraggingMovesAQuarterPerPoint) {
    load(drumkit_bank());
    click("Pad 1");
    drag("Pad 1: note/Velocity off", 40);
    EXPECT_NEAR(app.bank[0].controls[note_slot(0)].low, 10, 2);
}

TEST_F(Editor, QuickEditsChangeTheSelectedPresetAndMarkIt) {
    load(default_bank());
    click("Preset 2");
    click("Pads chromatic from/Apply");
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        EXPECT_EQ(app.bank[1].controls[note_slot(pad)].kind, KIND_NOTE);
        // The start note has not been touched, so it is still 36 and pad 16 gets 51.
        EXPECT_EQ(app.bank[1].controls[note_slot(pad)].number, 36 + pad);
    }
    EXPECT_TRUE(app.unwritten[1]);
    EXPECT_TRUE(app.bank[0] == default_preset());

    // Choosing a channel stores the choice in the app and leaves the pads alone.
    choose("All pads channel", "Ch 6");
    EXPECT_EQ(app.all_pads_channel, 6);
    EXPECT_EQ(app.bank[1].controls[note_slot(0)].channel, 0); // only the button applies it
    click("All pads channel/Apply");
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad)
        EXPECT_EQ(app.bank[1].controls[note_slot(pad)].channel, 6);
}

TEST_F(Editor, QuickEditsLeaveALineInTheLog) {
    load(default_bank());
    click("Preset 2");
    type_into("Pads chromatic from", "C3");
    click("Pads chromatic from/Apply");
    choose("All pads channel", "Ch 6");
    click("All pads channel/Apply");
    // Set directly and not through the list, to reach the wording used when the pads follow the
    // preset's channel.
    app.all_pads_channel = GLOBAL_CHANNEL;
    click("All pads channel/Apply");
    choose("Copy to preset", "4");
    click("Copy to preset/Copy");
    // The expected lines stand in the order the edits were made, oldest first, which is the
    // reverse of how the log is drawn.
    EXPECT_EQ(log_texts(app),
              (std::deque<std::string>{
                  "Pads of preset 2 chromatic from C3", "All pads of preset 2 on channel 6",
                  "All pads of preset 2 on the preset's channel", "Copied preset 2 to preset 4"}));
}

// The right panel scrolled down to a pad's program layer: picking another pad
// shows its editor from the top.
TEST_F(Editor, AnotherControlIsShownFromTheTop) {
    // In the fixture's tall window the panel would have nothing to scroll, so the window is made
    // small before the bank is loaded.
    ImGui::GetIO().DisplaySize = ImVec2(900, 600);
    load(drumkit_bank());
    app.selected_control = SelectedControl{ControlGroup::Pad, 0};
    gui.frame(app);
    gui.frame(app);
    ImGuiWindow* panel = ImGui::FindWindowByName("##right_panel");
    ASSERT_TRUE(panel);
    // The toolkit applies a scroll request when the window is next drawn, hence the frames before
    // the position is read.
    ImGui::SetScrollY(panel, 200);
    gui.frame(app);
    gui.frame(app);
    // Makes sure the panel really was scrolled, since the final check for 0 would otherwise prove
    // nothing.
    ASSERT_GT(panel->Scroll.y, 0.0f);
    app.selected_control = SelectedControl{ControlGroup::Pad, 1};
    gui.frame(app);
    gui.frame(app);
    EXPECT_EQ(panel->Scroll.y, 0.0f);
}

// 112 is the highest start at which sixteen pads in a row still fit, as 112 + 15 is 127. Dragging
// the field must leave the bank alone until Apply is clicked.
TEST_F(Editor, ChromaticStartStopsAt112AndChangesNothingByItself) {
    load(default_bank());
    drag("Pads chromatic from", 600);
    EXPECT_EQ(app.chromatic_start, 112);
    EXPECT_TRUE(app.bank == default_bank());
    EXPECT_FALSE(app.unwritten[0]);
    click("Pads chromatic from/Apply");
    EXPECT_EQ(app.bank[0].controls[note_slot(0)].number, 112);
    EXPECT_EQ(app.bank[0].controls[note_slot(15)].number, 127);
}

TEST_F(Editor, CopyMarksAndSelectsTheTarget) {
    PresetBank bank = drumkit_bank();
    load(bank);
    choose("Copy to preset", "9");
    EXPECT_EQ(app.copy_target, 8u);
    EXPECT_FALSE(app.unwritten[8]);
    click("Copy to preset/Copy");
    EXPECT_TRUE(app.bank[8] == bank[0]);
    EXPECT_TRUE(app.unwritten[8]);
    EXPECT_FALSE(app.unwritten[0]);
    // The selection moves to the copy, so the next edits go to the target and not to the source.
    EXPECT_EQ(app.selected_preset, 8u);

    // Onto itself: nothing changes, nothing is marked.
    click("Preset 10");
    choose("Copy to preset", "10");
    const PresetBank before = app.bank;
    click("Copy to preset/Copy");
    EXPECT_TRUE(app.bank == before);
    EXPECT_FALSE(app.unwritten[9]);
    EXPECT_EQ(app.selected_preset, 9u);
}

// The panel draws twelve entries, so with 13 lines the first drops out and with 250 the oldest one
// shown is 239. The log itself keeps more than it shows, up to LOG_LIMIT.
TEST_F(Editor, LogShowsTheLastTwelveNewestFirst) {
    for (int i = 1; i <= 13; ++i) push_log(app, "line " + std::to_string(i));
    settle();
    EXPECT_FALSE(find_exposed("line 1"));
    const ExposedItem newest = item("line 13");
    const ExposedItem older = item("line 12");
    const ExposedItem oldest = item("line 2");
    EXPECT_LT(newest.y0, older.y0);
    EXPECT_LT(older.y0, oldest.y0);

    for (int i = 14; i <= 250; ++i) push_log(app, "line " + std::to_string(i));
    settle();
    EXPECT_EQ(app.log.size(), LOG_LIMIT);
    EXPECT_TRUE(find_exposed("line 250"));
    EXPECT_TRUE(find_exposed("line 239"));
    EXPECT_FALSE(find_exposed("line 238"));
}

// The log shows its newest entry first, but a verify's lines read top to bottom:
// the summary, then preset by preset, control by control, whatever order the
// unit's answer listed the presets in.
TEST_F(Editor, AVerifysDifferencesReadTopToBottomInPresetAndControlOrder) {
    load(default_bank());
    push_log(app, "before the write");
    // The changes are made before the write is sent, because the verify reports what was sent
    // against what came back.
    app.bank[0].controls[note_slot(1)].number = 50;
    app.bank[0].controls[note_slot(4)].number = 60;
    app.bank[15].transpose = 3;
    ASSERT_TRUE(send_write(app, {15, 0}));
    // The unit's answer is played by an untouched default bank, so each of the three changed
    // values counts as a difference. The presets are listed as 16 before 1, and the log must not
    // follow that order.
    apply_event(app, event::VerifyResult{default_bank(), {15, 0}});
    settle();
    // Matches the start of a line, so the cases need not spell out how the line goes on after the
    // value that was sent.
    const auto line_starting = [&](std::string_view start) {
        for (const ExposedItem& line : exposed_items())
            if (line.role == "text" && line.name.starts_with(start)) return line;
        ADD_FAILURE() << "no log line " << start;
        return ExposedItem{};
    };
    const std::vector<ExposedItem> top_to_bottom{
        line_starting("Verify failed: preset 1, preset 16"),
        line_starting("Preset 1 \u00B7 Pad 2 note: sent 50"),
        line_starting("Preset 1 \u00B7 Pad 5 note: sent 60"),
        line_starting("Preset 16 \u00B7 Transpose: sent 3"),
        line_starting("before the write"),
    };
    // Each line must lie above the next. The entry logged before the write comes last, since older
    // entries stay below.
    for (std::size_t k = 1; k < top_to_bottom.size(); ++k)
        EXPECT_LT(top_to_bottom[k - 1].y0, top_to_bottom[k].y0) << top_to_bottom[k].name;
}

TEST_F(Editor, LongLogLinesWrap) {
    push_log(app, "short");
    const std::string long_line(400, 'x');
    std::string words;
    // Sixty words make 300 characters, with spaces at which the text can break.
    for (int i = 0; i < 60; ++i) words += "word ";
    push_log(app, words);
    settle();
    const ExposedItem one = item("short");
    const ExposedItem wrapped = item(words);
    EXPECT_GT(wrapped.y1 - wrapped.y0, 3 * (one.y1 - one.y0));
}

TEST_F(Editor, RepaintIsAskedOnlyWhileAFlashMayShow) {
    const Instant now = std::chrono::steady_clock::now();
    app.pad_hit_times[3] = now - std::chrono::milliseconds(300);
    // Frames drawn earlier may have asked for a repaint, so the request is cleared to see what
    // this frame does.
    app.repaint_at.reset();
    gui.frame(app);
    EXPECT_FALSE(app.repaint_at);

    app.pad_hit_times[7] = now - std::chrono::milliseconds(120);
    gui.frame(app);
    ASSERT_TRUE(app.repaint_at);
    // A flash that began 120 ms ago must still show for 30 ms or more, so the wake-up may not come
    // earlier than that. The hit from 300 ms ago is over and asks for nothing.
    EXPECT_GE(*app.repaint_at, now + std::chrono::milliseconds(30));
}

} // namespace
} // namespace padloom

namespace padloom {
namespace {

// Typing that starts in any frame after the click, one character per frame or
// all at once, and ends with Return, Escape or Tab before the text box has the
// keyboard: each key lands in the field that was clicked, in order.
struct EarlyTyping {
    const char* name;
    int frames_before; // frames drawn between the click's release and the first key
    bool one_per_frame;
    // A '\b' in the text stands for a press of Backspace.
    const char* text;
    ImGuiKey end;
    int expected; // Velocity on of pad 1 afterwards
};

void PrintTo(const EarlyTyping& c, std::ostream* out) {
    *out << c.name;
}

// Builds its own GUI and app instead of using Editor, whose start_typing would draw the very
// frames these cases are about.
class EarlyTypingTest : public testing::TestWithParam<EarlyTyping> {};

TEST_P(EarlyTypingTest, LandsWhereItWasTyped) {
    const EarlyTyping& c = GetParam();
    HeadlessGui gui{ImVec2(1180, 1400)};
    EditorApp app;
    app.bank = default_bank();
    // 55 differs from the other expected results, so it shows that the old value was kept.
    app.bank[0].controls[note_slot(0)].high = 55;
    app.bank_loaded = true;
    app.selected_control = SelectedControl{ControlGroup::Pad, 0};
    gui.frame(app);
    gui.frame(app);
    const std::optional<ExposedItem> field = find_exposed("Pad 1: note/Velocity on");
    ASSERT_TRUE(field);
    gui.click_at(app, ImVec2((field->x0 + field->x1) / 2, (field->y0 + field->y1) / 2));
    for (int k = 0; k < c.frames_before; ++k) gui.frame(app);
    ImGuiIO& io = ImGui::GetIO();
    for (const char* ch = c.text; *ch; ++ch) {
        if (*ch == '\b') {
            // Backspace is a key and not a character, so it is set in the key state through the
            // toolkit's key map. It is held for one frame and then let go, so it needs a frame
            // even in the rows that type all at once.
            io.KeysDown[io.KeyMap[ImGuiKey_Backspace]] = true;
            gui.frame(app);
            io.KeysDown[io.KeyMap[ImGuiKey_Backspace]] = false;
        } else {
            // The cast keeps a byte above 127 from turning into a huge character code where char
            // is signed.
            io.AddInputCharacter(static_cast<unsigned char>(*ch));
        }
        if (c.one_per_frame) gui.frame(app);
    }
    // The closing key follows with no frames in between beyond those the row asked for, so it too
    // can arrive before the box has the keyboard.
    gui.press_key(app, c.end);
    for (int k = 0; k < 4; ++k) gui.frame(app);
    const PresetBank& bank = app.bank;
    EXPECT_EQ(bank[0].controls[note_slot(0)].high, c.expected);
    // The edited field is set to 55 in both copies, so the comparison covers the rest of the bank:
    // a key that reached another field would show as a difference.
    PresetBank others = bank;
    others[0].controls[note_slot(0)].high = 55;
    PresetBank expected_rest = default_bank();
    expected_rest[0].controls[note_slot(0)].high = 55;
    EXPECT_EQ(others, expected_rest) << "nothing else changed";
    EXPECT_FALSE(io.WantTextInput) << "the box was closed";
}

// In "19\b8" Backspace removes the 9, which leaves 18. In "\b7" it removes the whole selected 55,
// so the result is 7 and not 57. Return without any text keeps 55, and so does Escape, whether it
// comes early or late.
INSTANTIATE_TEST_SUITE_P(
    Timings, EarlyTypingTest,
    testing::Values(EarlyTyping{"AtOnceInOneFrame", 0, false, "100", ImGuiKey_Enter, 100},
                    EarlyTyping{"AtOnceOnePerFrame", 0, true, "100", ImGuiKey_Enter, 100},
                    EarlyTyping{"NextFrameOnePerFrame", 1, true, "36", ImGuiKey_Enter, 36},
                    EarlyTyping{"NextFrameInOneFrame", 1, false, "36", ImGuiKey_Enter, 36},
                    EarlyTyping{"WhenTheBoxTakesTheKeyboard", 2, true, "12", ImGuiKey_Enter, 12},
                    EarlyTyping{"Later", 6, true, "40", ImGuiKey_Enter, 40},
                    EarlyTyping{"BackspaceFirst", 0, true, "\b7", ImGuiKey_Enter, 7},
                    EarlyTyping{"BackspaceCorrects", 0, true, "19\b8", ImGuiKey_Enter, 18},
                    EarlyTyping{"ReturnAtOnceKeepsTheValue", 0, false, "", ImGuiKey_Enter, 55},
                    EarlyTyping{"EscapeAtOnce", 0, true, "99", ImGuiKey_Escape, 55},
                    EarlyTyping{"EscapeLater", 6, true, "99", ImGuiKey_Escape, 55}),
    [](const testing::TestParamInfo<EarlyTyping>& info) { return std::string(info.param.name); });

} // namespace
} // namespace padloom
