// Typing into the real window with the timings people and machines produce:
// the pointer left on the field or moved away, typing at once, after the help
// text shows or much later, keys one per frame or a whole chord inside one
// frame, while the unit streams notes and with "Select by touch" on. Each row
// writes the preset and checks the unit's memory: the control typed into holds
// the typed value, and nothing else in the bank changed.
#include "session_fixture.h"

#include "protocol/preset.h"
#include "protocol/preset_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padloom::e2e {
namespace {

enum class After { Nothing, Undo, UndoRedo };

struct Row {
    const char* name;
    const char* select; // the control to show first
    const char* field;  // the field typed into
    const char* text;   // what is typed
    int wait_ms;        // between the click and the first key
    bool pointer_away;  // the pointer leaves the field right after the click
    bool chord;         // all keys inside one frame, else one every 60 ms
    bool touch;         // "Select by touch" on, a pad struck while typing
    After after;        // a shortcut chord once the value is in
    void (*expected)(PresetBank&);
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// Preset 1 answers the unit's streamed notes (36..51 on channel 1) only on pad 6:
// with "Select by touch" on, each pass of the stream selects pad 6.
PresetBank typing_bank() {
    PresetBank bank = known_bank();
    Preset& preset = bank[0];
    preset.channel = 1;
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad)
        preset.controls[note_slot(pad)].number = static_cast<std::uint8_t>(60 + pad);
    preset.controls[note_slot(5)].number = 36;
    return bank;
}

// "Preset 1 Pad 5 note: 6 vs 36" for each field that differs.
std::string differences(const PresetBank& got, const PresetBank& wanted) {
    std::string text;
    for (std::size_t p = 0; p < PRESET_COUNT; ++p)
        for (const FieldDifference& d : list_differences(got[p], wanted[p], Compare::Shown))
            text += "Preset " + std::to_string(p + 1) + " " + field_name(d.field) + ": " +
                    std::to_string(d.ours) + " vs " + std::to_string(d.theirs) + "\n";
    return text;
}

class TypingSession : public Session, public ::testing::WithParamInterface<Row> {
  protected:
    // The text as key names, then Return ("type" would take the rest of the line).
    static std::vector<std::string> keys_of(const Row& row) {
        std::vector<std::string> steps{"key", "--delay", row.chord ? "0" : "60"};
        for (const char* c = row.text; *c; ++c)
            steps.push_back(*c == '#' ? "numbersign" : std::string(1, *c));
        steps.push_back("Return");
        return steps;
    }
    static std::string at(float v) { return std::to_string(static_cast<int>(v)); }
};

TEST_P(TypingSession, TheTypedValueLandsInTheFieldTypedInto) {
    const Row& row = GetParam();
    const PresetBank start = typing_bank();
    write_bytes(dir_.path() / "typing.syx", bank_to_syx(start));
    // 32 messages a second: a note for pad 6 about once a second.
    start_unit(dir_.path() / "typing.syx", {"--note-stream", "32"});
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));

    std::vector<std::string> steps;
    if (row.touch) {
        ASSERT_TRUE(click("Select by touch"));
        // A note has just selected pad 6; pad 4's field lies where pad 6's does.
        ASSERT_TRUE(
            wait_until([&] { return widget("Pad 6: note/Velocity on").has_value(); }, seconds(10)));
        const std::optional<Widget> pad = widget(row.select);
        const std::optional<Widget> field = settled("Pad 6: note/Velocity on", true);
        ASSERT_TRUE(pad && field);
        steps = {"mousemove", at(pad->cx()), at(pad->cy()), "click",         "1",
                 "sleep",     "0.2",         "mousemove",   at(field->cx()), at(field->cy()),
                 "click",     "1",           "sleep",       "0.1",           "key",
                 "9",         "sleep",       "1.5",         "key",           "0",
                 "Return"};
    } else {
        ASSERT_TRUE(click(row.select));
        const std::optional<Widget> field = settled(row.field, true);
        ASSERT_TRUE(field);
        steps = {"mousemove", at(field->cx()), at(field->cy()), "click", "1"};
        if (row.pointer_away) steps.insert(steps.end(), {"mousemove", "5", "5"});
        if (row.wait_ms > 0)
            steps.insert(steps.end(), {"sleep", std::to_string(row.wait_ms / 1000.0)});
        const std::vector<std::string> keys = keys_of(row);
        steps.insert(steps.end(), keys.begin(), keys.end());
    }
    if (row.after != After::Nothing) steps.insert(steps.end(), {"sleep", "0.3", "key", "ctrl+z"});
    if (row.after == After::UndoRedo)
        steps.insert(steps.end(), {"sleep", "0.3", "key", "ctrl+shift+z"});
    desktop_->burst(steps);

    PresetBank expected = start;
    row.expected(expected);
    // Whatever the window now holds for preset 1 goes to the unit, and is read back.
    ASSERT_TRUE(click("Preset 1"));
    ASSERT_TRUE(click("Write preset"));
    ASSERT_TRUE(status_starts("Written and verified", seconds(20)));
    const PresetBank unit = read_bank(unit_dump());
    EXPECT_EQ(differences(unit, expected), "") << "the unit's memory against the typed value";
    ASSERT_TRUE(close_app());
}

INSTANTIATE_TEST_SUITE_P(
    Timings, TypingSession,
    ::testing::Values(
        Row{"PointerHeldUntilTheHelpShows", "Pad 5", "Pad 5: note/Note", "40", 900, false, false,
            false, After::Nothing, [](PresetBank& b) { b[0].controls[note_slot(4)].number = 40; }},
        Row{"PointerHeldChordAtOnce", "Pad 5", "Pad 5: note/Velocity on", "100", 0, false, true,
            false, After::Nothing, [](PresetBank& b) { b[0].controls[note_slot(4)].high = 100; }},
        Row{"PointerHeldChordAfterATenth", "Pad 5", "Pad 5: note/Note", "D#2", 100, false, true,
            false, After::Nothing, [](PresetBank& b) { b[0].controls[note_slot(4)].number = 51; }},
        Row{"PointerAwayKeysLater", "Pad 5", "Pad 5: note/Velocity off", "64", 2000, true, false,
            false, After::Nothing, [](PresetBank& b) { b[0].controls[note_slot(4)].low = 64; }},
        Row{"SettingsRowChordAtOnce", "Pad 5", "Preset/Transpose", "12", 0, false, true, false,
            After::Nothing, [](PresetBank& b) { b[0].transpose = 12; }},
        Row{"KnobChordAfterTheHelp", "C1", "Knob C1/Max", "90", 900, false, true, false,
            After::Nothing, [](PresetBank& b) { b[0].controls[knob_slot(0)].high = 90; }},
        Row{"PadStruckWhileTyping", "Pad 4", "Pad 4: note/Velocity on", "90", 0, false, false, true,
            After::Nothing, [](PresetBank& b) { b[0].controls[note_slot(3)].high = 90; }},
        Row{"UndoAsAChord", "Pad 5", "Preset/Transpose", "5", 0, false, true, false, After::Undo,
            [](PresetBank&) {}},
        Row{"UndoThenRedoAsChords", "Pad 5", "Preset/Transpose", "5", 0, false, true, false,
            After::UndoRedo, [](PresetBank& b) { b[0].transpose = 5; }}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
} // namespace padloom::e2e
