// A musician's whole session with the real program: Xvfb, jackd's dummy driver,
// the standalone virtual unit, and padloom driven by pointer and keys. Widgets
// are found through the program's accessibility list.
#include "session_fixture.h"

#include "protocol/drumkit.h"
#include "protocol/labels.h"
#include "protocol/preset.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"
#include "ui/surface_geometry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace padloom::e2e {
namespace {

TEST_F(Session, MusiciansWholeSession) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    const PresetBank start = known_bank();

    // 1. Connected, with the unit's firmware shown.
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    EXPECT_NE(status().find("Trigger Finger"), std::string::npos) << status();
    ASSERT_TRUE(wait_until([&] { return with_role("firmware").has_value(); }, seconds(10)));
    EXPECT_EQ(with_role("firmware")->name, "firmware 1.0.0.4");

    // 2. Read: the window shows the unit's 16 presets.
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    for (std::size_t p = 0; p < PRESET_COUNT; ++p) {
        const std::string row = "Preset " + std::to_string(p + 1);
        ASSERT_TRUE(widget(row)) << row;
        EXPECT_EQ(widget(row)->value, note_range_label(start[p], NoteNaming::C3Is60)) << row;
    }
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const std::optional<Widget> shown = widget("Pad " + std::to_string(pad + 1));
        ASSERT_TRUE(shown);
        const std::uint8_t note = start[0].controls[note_slot(pad)].number;
        EXPECT_EQ(
            shown->value.rfind(note_name(note, NoteNaming::C3Is60) + " " + std::to_string(note), 0),
            0u)
            << shown->value;
    }

    // 3. Edit pad 5 of preset 3 in the inspector and write that preset.
    ASSERT_TRUE(click("Preset 3"));
    ASSERT_TRUE(click("Pad 5"));
    // The note typed by name, under the unit's naming (C3 = 60): D#2 is 51.
    ASSERT_TRUE(enter_text("Pad 5: note/Note", "D#2", "51"));
    ASSERT_TRUE(choose("Pad 5: note/Mode", "Note toggle"));
    PresetBank expected = start;
    expected[2].controls[note_slot(4)].number = 51;
    expected[2].controls[note_slot(4)].kind = KIND_NOTE_TOGGLE;
    ASSERT_TRUE(click("Write preset"));
    ASSERT_TRUE(
        status_becomes("Written and verified: preset 3. Reselect it on the unit.", seconds(20)));
    EXPECT_EQ(read_bank(unit_dump()), expected);

    // 4. Drum-kit presets, confirmed in the dialog, land byte for byte.
    ASSERT_TRUE(click("Drumkit presets\u2026"));
    ASSERT_TRUE(click("Write"));
    ASSERT_TRUE(status_becomes(
        "Written and verified: presets 1\u20136. Reselect the one in use on the unit.",
        seconds(30)));
    const PresetBank unit = read_bank(unit_dump());
    for (std::size_t k = 0; k < DRUMKIT_BASE_NOTES.size(); ++k) {
        const auto number = static_cast<std::uint8_t>(k + 1);
        EXPECT_EQ(encode_preset(unit[k], number),
                  encode_preset(drumkit_preset(DRUMKIT_BASE_NOTES[k]), number))
            << "preset " << k + 1;
        expected[k] = drumkit_preset(DRUMKIT_BASE_NOTES[k]);
    }
    EXPECT_EQ(unit, expected);

    // 5. Save, change a preset, load the saved file: the bank is back.
    const std::filesystem::path saved = dir_.path() / "session.syx";
    ASSERT_TRUE(click("Save .syx\u2026"));
    ASSERT_TRUE(use_file_dialog("Save .syx", saved));
    ASSERT_TRUE(status_becomes("Saved " + saved.string(), seconds(10)));
    EXPECT_EQ(read_bank(saved), expected);
    ASSERT_TRUE(click("Preset 8"));
    ASSERT_TRUE(shows_preset(8)); // a click shows from the next frame on
    const std::string before = widget("Pad 1")->value;
    // Under a pad's three editors the quick edits may lie below the window's
    // edge: the wheel over the right panel brings them up.
    const std::optional<Widget> panel_point = widget("Pad 5: note/Mode");
    ASSERT_TRUE(panel_point);
    for (int turn = 0; turn < 6; ++turn) desktop_->click(panel_point->cx(), panel_point->cy(), 5);
    ASSERT_TRUE(click("Pads chromatic from/Apply"));
    ASSERT_TRUE(wait_until([&] { return widget("Pad 1")->value != before; }, seconds(5)));
    ASSERT_TRUE(click("Load .syx\u2026"));
    ASSERT_TRUE(use_file_dialog("Load .syx", saved));
    ASSERT_TRUE(
        status_becomes("Loaded 160 messages. Write all to send them to the unit.", seconds(10)));
    EXPECT_EQ(widget("Pad 1")->value, before);
    for (std::size_t p = 0; p < PRESET_COUNT; ++p)
        EXPECT_EQ(widget("Preset " + std::to_string(p + 1))->value,
                  note_range_label(expected[p], NoteNaming::C3Is60));

    // 6. The naming choice survives a restart.
    ASSERT_TRUE(choose("naming", "C4 = 60 (sampler)"));
    ASSERT_TRUE(wait_until([&] { return widget("naming")->value == "C4 = 60"; }, seconds(5)));
    // What the user sees now: the drum kit's bank A with its first pad picked.
    ASSERT_TRUE(click("Preset 1"));
    ASSERT_TRUE(click("Pad 1"));
    ASSERT_TRUE(settled("Pad 1: note/Mode"));
    std::filesystem::create_directories("session-screens");
    desktop_->screenshot(std::filesystem::current_path() / "session-screens" / "session.png");
    ASSERT_TRUE(close_app());
    start_app();
    ASSERT_TRUE(wait_until([&] { return widget("naming") && widget("naming")->value == "C4 = 60"; },
                           seconds(10)));
    ASSERT_TRUE(close_app());
}

TEST_F(Session, UnplugDuringWriteAll) {
    // The unit vanishes from the MIDI services on the first message of preset 4:
    // 160 blocks of the read, 30 of presets 1-3, then one more.
    start_unit(dir_.path() / "unit-start.syx", {"--unplug-after-blocks", "191"});
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));

    // An edit that must survive the failed write.
    ASSERT_TRUE(click("Preset 2"));
    ASSERT_TRUE(shows_preset(2));
    const std::string unedited = widget("Pad 1")->value;
    ASSERT_TRUE(click("Pads chromatic from/Apply"));
    // A click shows from the next frame on.
    ASSERT_TRUE(wait_until([&] { return widget("Pad 1")->value != unedited; }, seconds(5)));
    const std::string edited = widget("Pad 1")->value;

    ASSERT_TRUE(click("Write all\u2026"));
    ASSERT_TRUE(click("Write"));
    // Known from the MIDI service at once, not after the reply limit.
    ASSERT_TRUE(status_becomes("Write failed on preset 4: the unit was unplugged", seconds(20)));
    unit_.stop();
    EXPECT_EQ(read_bank(unit_dump())[2], known_bank()[2]) << "presets 1-3 were written";
    // Still usable, and the edit is kept.
    ASSERT_TRUE(click("Preset 5"));
    ASSERT_TRUE(shows_preset(5));
    ASSERT_TRUE(click("Preset 2"));
    ASSERT_TRUE(shows_preset(2));
    ASSERT_TRUE(wait_until([&] { return widget("Pad 1")->value == edited; }, seconds(5)));
    EXPECT_TRUE(widget("not written")) << "preset 2 lost its mark";

    // The unit comes back; Connect finds it again.
    start_unit(unit_dump());
    ASSERT_TRUE(click("Connect"));
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(close_app(true)) << "preset 2's edit is on neither the unit nor a file";
}

// A unit holding a value the field does not offer (Pressure 32 where 1–3 is
// offered): read, looked at with the pointer resting on it, opened for typing
// and left with Escape, it stays as the unit has it, unmarked, and undo still
// takes back the Read. Typed over, the new value is what the unit gets.
TEST_F(Session, AValueOutsideTheFieldsRangeStaysUntilTypedOver) {
    PresetBank odd = known_bank();
    odd[0].pressure = 32;
    write_bytes(dir_.path() / "odd.syx", bank_to_syx(odd));
    start_unit(dir_.path() / "odd.syx");
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    const std::optional<Widget> field = settled("Preset/Pressure", true);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->value, "32");
    EXPECT_TRUE(with_role("range") && with_role("range")->value == "outside 1\u20133");
    desktop_->move(field->cx(), field->cy());
    ASSERT_TRUE(wait_until([&] { return with_role("hover").has_value(); }, seconds(10)))
        << "no help over the field";
    desktop_->click(field->cx(), field->cy());
    desktop_->press("Escape");
    ASSERT_TRUE(click("Pad 5"));
    ASSERT_TRUE(settled("Pad 5: note/Note"));
    EXPECT_EQ(widget("Preset/Pressure")->value, "32");
    EXPECT_FALSE(widget("not written")) << "the preset was marked without an edit";
    // Undo takes back the Read, the one step there is, and redo brings the unit's value back.
    const std::optional<unsigned long> window = desktop_->find_window("Padloom");
    ASSERT_TRUE(window);
    desktop_->focus(*window);
    desktop_->press("ctrl+z");
    EXPECT_TRUE(wait_until([&] { return !widget("Preset/Pressure")->enabled; }, seconds(5)))
        << "undo did not take back the Read";
    desktop_->press("ctrl+shift+z");
    EXPECT_TRUE(wait_until(
        [&] {
            return widget("Preset/Pressure")->enabled && widget("Preset/Pressure")->value == "32";
        },
        seconds(5)));

    ASSERT_TRUE(enter_text("Preset/Pressure", "2", "2"));
    ASSERT_TRUE(wait_until([&] { return widget("not written").has_value(); }, seconds(5)));
    ASSERT_TRUE(click("Write preset"));
    ASSERT_TRUE(
        status_becomes("Written and verified: preset 1. Reselect it on the unit.", seconds(20)));
    PresetBank written = odd;
    written[0].pressure = 2;
    EXPECT_EQ(read_bank(unit_dump()), written);
    ASSERT_TRUE(close_app());
}

// The window closed while a number is being typed: the number goes in, and the
// question before closing counts it; Cancel keeps the window with the number shown.
TEST_F(Session, ClosingWhileTypingANumberKeepsIt) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    ASSERT_TRUE(click("Pad 5"));
    const std::optional<Widget> field = settled("Pad 5: note/Note", true);
    ASSERT_TRUE(field);
    desktop_->click(field->cx(), field->cy());
    desktop_->key("ctrl+a");
    desktop_->type("77");
    ASSERT_TRUE(wait_until([&] { return widget("Pad 5: note/Note")->value == "77"; }, seconds(5)));
    const std::optional<unsigned long> window = desktop_->find_window("Padloom");
    ASSERT_TRUE(window);
    desktop_->close_window(*window);
    ASSERT_TRUE(
        wait_until([&] { return widget("Quit without writing?").has_value(); }, seconds(10)))
        << "padloom closed and the typed note was lost";
    EXPECT_TRUE(widget("1 preset has edits that are not on the unit or in a file."));
    ASSERT_TRUE(click("Cancel"));
    ASSERT_TRUE(wait_until([&] { return !widget("Quit without writing?"); }, seconds(5)));
    EXPECT_EQ(widget("Pad 5: note/Note")->value, "77");
    EXPECT_TRUE(widget("not written"));
    ASSERT_TRUE(close_app(true));
}

TEST_F(Session, UndoRedoAndSelectByTouch) {
    // The unit plays note 36 on channel 1 before each of its answers.
    start_unit(dir_.path() / "unit-start.syx", {"--chatter"});
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    const std::optional<unsigned long> window = desktop_->find_window("Padloom");
    ASSERT_TRUE(window);
    const auto keys = [&](const char* combination) {
        desktop_->focus(*window);
        desktop_->press(combination);
    };
    const auto note_shows = [&](const std::string& field, int note) {
        return wait_until(
            [&] { return widget(field) && widget(field)->value == std::to_string(note); },
            seconds(5));
    };
    const auto marked = [&] { return widget("not written").has_value(); };

    // Edit, take it back, do it again.
    const int original = known_bank()[2].controls[note_slot(4)].number;
    ASSERT_TRUE(click("Preset 3"));
    ASSERT_TRUE(click("Pad 5"));
    ASSERT_TRUE(enter_text("Pad 5: note/Note", "77", "77"));
    ASSERT_TRUE(click("Pad 5")); // leaves the field: its own undo no longer has the keys
    EXPECT_TRUE(marked());
    keys("ctrl+z");
    ASSERT_TRUE(note_shows("Pad 5: note/Note", original));
    EXPECT_TRUE(wait_until([&] { return !marked(); }, seconds(5)));
    keys("ctrl+shift+z");
    ASSERT_TRUE(note_shows("Pad 5: note/Note", 77));
    EXPECT_TRUE(wait_until(marked, seconds(5)));

    // A read replaces the edit; undo brings it back, with its mark.
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    ASSERT_TRUE(note_shows("Pad 5: note/Note", original));
    EXPECT_FALSE(marked());
    keys("ctrl+z");
    ASSERT_TRUE(note_shows("Pad 5: note/Note", 77));
    EXPECT_TRUE(wait_until(marked, seconds(5)));
    EXPECT_TRUE(widget("Pad 5 differs from the unit")) << "the pad carries its corner mark";

    // Select by touch: pad 16 of preset 1 (channel 1) plays the unit's note 36.
    ASSERT_TRUE(click("Preset 1"));
    ASSERT_TRUE(click("Pad 16"));
    ASSERT_TRUE(enter_text("Pad 16: note/Note", "36", "36"));
    ASSERT_TRUE(click("Pad 1"));
    ASSERT_TRUE(wait_until([&] { return widget("Pad 16")->value.starts_with("C1"); }, seconds(5)));
    ASSERT_TRUE(settled("Pad 1: note/Mode"));
    ASSERT_TRUE(click("Select by touch"));
    // The hand leaves the mouse for the unit: for a second after a click in the
    // window, touch leaves the selection alone. Then the unit is plugged in
    // again and answers Padloom's connect by itself, playing its note first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    unit_.stop();
    ASSERT_TRUE(status_becomes("The unit was unplugged", seconds(5)));
    start_unit(unit_dump(), {"--chatter"});
    EXPECT_TRUE(wait_until([&] { return widget("Pad 16: note/Mode").has_value(); }, seconds(10)))
        << "the struck pad is selected";

    ASSERT_TRUE(close_app(true));
}

// A preset kept on its own, as the library exports it (ten messages numbered
// 1), loaded through the real dialog: it lands in the selected slot alone, and
// one Ctrl+Z takes it back.
TEST_F(Session, OnePresetFileLoadsIntoTheSelectedSlot) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    const PresetBank start = known_bank();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    const std::filesystem::path file = dir_.path() / "one.syx";
    std::vector<std::uint8_t> bytes;
    append_preset(bytes, start[11], 1);
    write_bytes(file, bytes);

    ASSERT_TRUE(click("Preset 7"));
    ASSERT_TRUE(shows_preset(7));
    ASSERT_TRUE(click("Load .syx\u2026"));
    ASSERT_TRUE(use_file_dialog("Load .syx", file));
    ASSERT_TRUE(status_becomes("Loaded one.syx into preset 7. Write preset to send it to the unit.",
                               seconds(10)));
    const auto row = [&](std::size_t p) {
        return widget("Preset " + std::to_string(p + 1))->value;
    };
    for (std::size_t p = 0; p < PRESET_COUNT; ++p)
        EXPECT_EQ(row(p), note_range_label(p == 6 ? start[11] : start[p], NoteNaming::C3Is60))
            << "preset " << p + 1;

    const std::optional<unsigned long> window = desktop_->find_window("Padloom");
    ASSERT_TRUE(window);
    desktop_->focus(*window);
    desktop_->press("ctrl+z");
    ASSERT_TRUE(wait_until([&] { return row(6) == note_range_label(start[6], NoteNaming::C3Is60); },
                           seconds(5)));
    for (std::size_t p = 0; p < PRESET_COUNT; ++p)
        EXPECT_EQ(row(p), note_range_label(start[p], NoteNaming::C3Is60)) << "preset " << p + 1;
    ASSERT_TRUE(close_app());
}

} // namespace
} // namespace padloom::e2e
