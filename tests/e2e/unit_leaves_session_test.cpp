// The unit's link ending under the real window: the window closed while Write
// all runs, the virtual unit going away while connected, another unit plugged
// in after a file was loaded through the desktop's dialog, and a window killed
// in the middle of a read.
#include "session_fixture.h"

#include "protocol/preset.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"
#include "ui/surface_geometry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <string>

namespace padloom::e2e {
namespace {

// Every byte the unit keeps differs from known_bank()'s in every message of
// every preset, so a preset only partly written equals neither bank.
PresetBank other_bank() {
    PresetBank bank = known_bank();
    for (Preset& preset : bank) {
        preset.channel = static_cast<std::uint8_t>(preset.channel % 16 + 1);
        for (ControlRecord& control : preset.controls)
            control.number = static_cast<std::uint8_t>((control.number + 1) % 128);
    }
    return bank;
}

// What the unit stores of a preset is what its messages carry.
bool same_on_the_wire(const PresetBank& unit, const PresetBank& bank, std::size_t index) {
    const auto number = static_cast<std::uint8_t>(index + 1);
    return encode_preset(unit[index], number) == encode_preset(bank[index], number);
}

TEST_F(Session, ClosingDuringWriteAllFinishesThePresetOnItsWay) {
    // Every answer 60 ms late: each preset takes more than half a second.
    start_unit(dir_.path() / "unit-start.syx", {"--reply-delay", "60"});
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    const PresetBank before = known_bank();
    const PresetBank loaded = other_bank();
    const std::filesystem::path file = dir_.path() / "other.syx";
    write_bytes(file, bank_to_syx(loaded));
    ASSERT_TRUE(click("Load .syx\u2026"));
    ASSERT_TRUE(use_file_dialog("Load .syx", file));
    ASSERT_TRUE(
        status_becomes("Loaded 160 messages. Write all to send them to the unit.", seconds(10)));

    ASSERT_TRUE(click("Write all\u2026"));
    ASSERT_TRUE(click("Write"));
    ASSERT_TRUE(status_starts("Writing preset 3: ", seconds(30)));
    const std::optional<unsigned long> window = desktop_->find_window("Padloom");
    ASSERT_TRUE(window);
    desktop_->close_window(*window);
    ASSERT_TRUE(
        wait_until([&] { return widget("A write is running\u2026").has_value(); }, seconds(10)))
        << "closed without asking; status \"" << status() << "\"";
    EXPECT_TRUE(widget("Quit after this preset"));
    EXPECT_TRUE(app_.running());

    // Return gives the default answer: quit once the preset on its way is written.
    desktop_->focus(*window);
    desktop_->press("Return");
    const std::optional<int> exit_status = app_.wait_exit(seconds(20));
    ASSERT_TRUE(exit_status) << "padloom did not exit";
    EXPECT_EQ(*exit_status, 0);

    // The unit's memory as it stands once the link is quiet.
    ASSERT_EQ(unit_.stop(), 0);
    const PresetBank unit = read_bank(unit_dump());
    std::size_t written = 0;
    while (written < PRESET_COUNT && same_on_the_wire(unit, loaded, written)) ++written;
    EXPECT_GE(written, 3u) << "the preset on its way when the window closed was not finished";
    EXPECT_LT(written, PRESET_COUNT) << "the write went on to the end";
    for (std::size_t p = written; p < PRESET_COUNT; ++p)
        EXPECT_TRUE(same_on_the_wire(unit, before, p)) << "preset " << p + 1 << " is half written";
}

TEST_F(Session, AnUnpluggedUnitIsShownAndConnectedAgainWhenItReturns) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    ASSERT_TRUE(settled("Write all\u2026"));
    ASSERT_TRUE(wait_until([&] { return with_role("firmware").has_value(); }, seconds(10)));

    // The unit's ports go, as a USB unit's go when it is pulled out. (A unit
    // killed outright leaves a synchronous JACK server waiting for its client
    // for seconds on every cycle, which no program on that server escapes.)
    const auto stopped = std::chrono::steady_clock::now();
    // A unit that did not close its clients itself (killed at the end of the
    // stop's grace, or crashed while closing) is that other case, not this one.
    ASSERT_EQ(unit_.stop(), 0) << "the unit did not end on its own";
    // No command runs: only the MIDI service's own news can tell.
    ASSERT_TRUE(status_becomes("The unit was unplugged", seconds(5)));
    std::cout << "unplug shown "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           stopped)
                     .count()
              << " ms after the unit was stopped\n";
    for (const char* action :
         {"Read from unit", "Write preset", "Write all\u2026", "Drumkit presets\u2026"}) {
        ASSERT_TRUE(widget(action)) << action;
        EXPECT_FALSE(widget(action)->enabled) << action << " still offered";
    }
    EXPECT_FALSE(with_role("firmware")) << "the firmware text of the unit that left";

    // The unit comes back: connected again without a click.
    start_unit(unit_dump());
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    EXPECT_TRUE(settled("Read from unit")) << "Read stays disabled";
    EXPECT_TRUE(wait_until([&] { return with_role("firmware").has_value(); }, seconds(10)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    ASSERT_TRUE(close_app());
}

// The desktop's dialog answers frames after Load was clicked: the load is
// still one undo step of its own, which Ctrl+Z takes back to the bank read.
// Then the unit is pulled out and another one, holding other presets, is
// plugged in: no preset shown is claimed to be on it until it is read.
TEST_F(Session, ALoadThroughTheDialogIsUndoneAndAnotherUnitIsClaimedToHoldNothing) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    const PresetBank read = known_bank();
    PresetBank file = read;
    file[2].controls[note_slot(0)].number = 100;
    file[9].controls[note_slot(0)].number = 101;
    const std::filesystem::path path = dir_.path() / "set.syx";
    write_bytes(path, bank_to_syx(file));
    const auto rows_show = [&](const PresetBank& bank) {
        return wait_until(
            [&] {
                for (std::size_t p = 0; p < PRESET_COUNT; ++p) {
                    const std::optional<Widget> row = widget("Preset " + std::to_string(p + 1));
                    if (!row || row->value != note_range_label(bank[p], NoteNaming::C3Is60))
                        return false;
                }
                return true;
            },
            seconds(5));
    };

    ASSERT_TRUE(click("Load .syx\u2026"));
    ASSERT_TRUE(use_file_dialog("Load .syx", path));
    ASSERT_TRUE(
        status_becomes("Loaded 160 messages. Write all to send them to the unit.", seconds(10)));
    ASSERT_TRUE(rows_show(file));
    const std::optional<unsigned long> window = desktop_->find_window("Padloom");
    ASSERT_TRUE(window);
    desktop_->focus(*window);
    desktop_->press("ctrl+z");
    ASSERT_TRUE(status_becomes("Undone: Load set.syx", seconds(5)));
    EXPECT_TRUE(rows_show(read)) << "the bank from before the load";
    desktop_->focus(*window);
    desktop_->press("ctrl+shift+z");
    ASSERT_TRUE(status_becomes("Redone: Load set.syx", seconds(5)));
    ASSERT_TRUE(rows_show(file));
    ASSERT_TRUE(click("Preset 1"));
    ASSERT_TRUE(shows_preset(1));
    EXPECT_FALSE(widget("not written")) << "preset 1 of the file is what the unit holds";

    const std::filesystem::path other = dir_.path() / "other-unit.syx";
    write_bytes(other, bank_to_syx(other_bank()));
    unit_.stop();
    ASSERT_TRUE(status_becomes("The unit was unplugged", seconds(5)));
    start_unit(other);
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    EXPECT_NE(status().find("Its presets are not known until it is read."), std::string::npos)
        << status();
    ASSERT_TRUE(wait_until([&] { return widget("not written").has_value(); }, seconds(5)))
        << "preset 1 is not known to be on this unit";
    EXPECT_EQ(widget("not written")->value, "unit not read");
    // Everything shown is in the file: nothing to ask about.
    ASSERT_TRUE(close_app());
}

// A window that dies mid-read leaves the unit in the middle of its dump, waiting
// for an answer to a block nobody will give, and (as a unit may) deaf to a new
// dump request meanwhile. The next window's Read still reads the whole bank.
TEST_F(Session, AReadAfterAWindowKilledMidReadReadsTheUnit) {
    // Every answer 30 ms late: a read takes about 5 s.
    start_unit(dir_.path() / "unit-start.syx", {"--reply-delay", "30", "--deaf-mid-dump"});
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_starts("Reading\u2026 30 / 160", seconds(20)));
    ASSERT_EQ(::kill(app_.pid(), SIGKILL), 0);
    ASSERT_TRUE(app_.wait_exit(seconds(10)));

    // A synchronous JACK server waits ten client timeouts (5 s) for each client
    // that died before it lets it go, and opens no client meanwhile: the new
    // window looks for the unit, its Read not offered, for 5 to 10 s.
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(40)));
    ASSERT_TRUE(click("Read from unit"));
    EXPECT_TRUE(status_starts("Reading\u2026", seconds(5)));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    ASSERT_TRUE(close_app());
    ASSERT_EQ(unit_.stop(), 0);
    EXPECT_EQ(read_bank(unit_dump()), known_bank());
}

} // namespace
} // namespace padloom::e2e
