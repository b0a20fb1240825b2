// End to end over each MIDI service (a private JACK server on the dummy driver,
// the ALSA sequencer): the standalone virtual unit publishes its ports, the
// worker finds it through the system's layer, reads all presets, writes two and
// verifies them, and the unit's own record of its memory is checked afterwards.
// Every process is stopped by PID.
#include "jack_fixture.h"

#include "protocol/syx_file.h"

#include <gmock/gmock.h>

#include <iostream>

namespace padloom::testing {
namespace {

TEST_P(MidiService, FindsReadsWritesAndVerifiesTheVirtualUnit) {
    const PresetBank initial = distinct_bank();
    write_file(dir_ / "initial.syx", bank_to_syx(initial));
    ASSERT_TRUE(start_unit(
        {"--load", (dir_ / "initial.syx").string(), "--dump", (dir_ / "unit.syx").string()}));
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ends.command_sender.send(command::ReadAll{});
    auto read = without_live(until_closing(ends.event_receiver));
    ASSERT_FALSE(read.empty());
    ASSERT_TRUE(std::holds_alternative<event::PresetsRead>(read.back())) << describe(read.back());
    EXPECT_EQ(read.size(), 17u);
    EXPECT_EQ(std::get<event::PresetsRead>(read.back()).presets, initial);

    PresetBank expected = initial;
    expected[2] = default_preset();
    expected[2].controls[note_slot(0)].number = 48;
    expected[11].transpose = -5;
    expected[11].controls[knob_slot(7)].kind = 0x33;
    const auto start = std::chrono::steady_clock::now();
    ends.command_sender.send(command::Write{{{2, expected[2]}, {11, expected[11]}}});
    auto written = without_live(until_closing(ends.event_receiver));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(written.empty());
    ASSERT_EQ(describe(written.back()), "VerifyResult []");
    EXPECT_EQ(std::get<event::VerifyResult>(written.back()).presets, expected);
    // 20 written messages and 160 read back, each waiting for the other side's answer.
    const double per_message =
        std::chrono::duration<double, std::milli>(took).count() / (20.0 + 160.0);
    std::cout << (service_ == "jack"       ? "JACK dummy driver, 64 frames at 48 kHz: "
                  : service_ == "pipewire" ? "PipeWire's JACK: "
                                           : "ALSA sequencer: ")
              << per_message
              << " ms per confirmed message (write of 2 presets and verification read)\n";
    RecordProperty("ms_per_confirmed_message", std::to_string(per_message));

    end_worker(ends);
    EXPECT_EQ(unit_.stop(), 0) << tail_of(dir_ / "unit.log");
    EXPECT_EQ(parse_syx(read_file(dir_ / "unit.syx")).presets, expected);
}

// The unit's ports vanish in the middle of a write: the write fails for lack of
// a reply, the unplug is reported once the write has ended, and a new connect
// no longer finds the unit.
TEST_P(MidiService, UnitUnpluggedMidTransfer) {
    ASSERT_TRUE(start_unit({"--unplug-after-blocks", "5"}));
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ends.command_sender.send(command::Write{{{0, default_preset()}}});
    auto written = describe(without_live(until_closing(ends.event_receiver)));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[written.size() - 2], "Status: Writing preset 1: 5 / 10");
    EXPECT_EQ(written.back(), "Error: Write failed on preset 1: no reply from the unit");

    ends.command_sender.send(command::Connect{});
    auto reconnect = describe(without_live(until_closing(ends.event_receiver)));
    EXPECT_THAT(reconnect, ::testing::ElementsAre("Unplugged: The unit was unplugged", "NotFound"));
    end_worker(ends);
}

// Replies that do not answer the message just sent, and a unit that never
// finishes a dump, on the real MIDI layer.

// The unit answers the first block with an accept for preset 2 and then rejects
// it. The block carries pad 1's pressure-layer channel, which the read-back
// leaves out: only the unit's own record shows whether it was sent again.
TEST_P(MidiService, AStrayAcceptIsNotTakenForTheVerdict) {
    ASSERT_TRUE(start_unit({"--stray-reply-at-block", "1", "--reject-blocks", "1", "--dump",
                            (dir_ / "unit.syx").string()}));
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    Preset preset = default_preset();
    preset.controls[0].channel = 7;
    ends.command_sender.send(command::Write{{{0, preset}}});
    auto written = describe(without_live(until_closing(ends.event_receiver)));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), "VerifyResult []");

    end_worker(ends);
    EXPECT_EQ(unit_.stop(), 0) << tail_of(dir_ / "unit.log");
    EXPECT_EQ(parse_syx(read_file(dir_ / "unit.syx")).presets[0], preset);
}

// A unit that keeps sending blocks never falls silent; the read still ends,
// here after a shortened limit for the whole read.
TEST_P(MidiService, ADumpWithoutEndStillEndsTheRead) {
    ASSERT_TRUE(start_unit({"--endless-block"}));
    WorkerTimings timings;
    timings.read_limit = std::chrono::seconds(3);
    auto ends = spawn_worker(nullptr, make_system_backend(), timings);
    ASSERT_TRUE(connected(ends));

    const auto start = std::chrono::steady_clock::now();
    ends.command_sender.send(command::ReadAll{});
    auto read = describe(without_live(until_closing(ends.event_receiver)));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), "Error: Read failed: timed out after 1 of 160 messages");
    EXPECT_GE(took, std::chrono::seconds(3));
    EXPECT_LT(took, std::chrono::seconds(6));
    end_worker(ends);
}

} // namespace
} // namespace padloom::testing
