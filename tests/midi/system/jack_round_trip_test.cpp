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
    RunningWorker ends = spawn_worker(nullptr);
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

// The unit's ports vanish in the middle of a command: the service's news ends
// it at once, with the unplug as its reason, instead of the command waiting out
// its time limit for a reply that cannot come; a new connect no longer finds the unit.
TEST_P(MidiService, UnitUnpluggedMidCommandEndsItAtOnce) {
    struct Case {
        const char* name;
        const char* unplug_after_blocks;
        WorkerCommand command;
        const char* failure;
    };
    const Case cases[] = {
        {"write", "5", command::Write{{{0, default_preset()}}},
         "Error: Write failed on preset 1: the unit was unplugged"},
        {"read", "40", command::ReadAll{}, "Error: Read failed: the unit was unplugged"},
    };
    for (const Case& unplug : cases) {
        SCOPED_TRACE(unplug.name);
        ASSERT_TRUE(start_unit({"--unplug-after-blocks", unplug.unplug_after_blocks}));
        RunningWorker ends = spawn_worker(nullptr);
        ASSERT_TRUE(connected(ends));

        const auto sent = std::chrono::steady_clock::now();
        ends.command_sender.send(WorkerCommand(unplug.command));
        auto events = describe(without_live(until_closing(ends.event_receiver)));
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent)
                .count();
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[events.size() - 2], "Unplugged: The unit was unplugged");
        EXPECT_EQ(events.back(), unplug.failure);
        std::cout << unplug.name << " with the unit unplugged ended " << took
                  << " ms after it was sent\n";

        // A loaded server may refuse the first opens; each refusal is logged first.
        ends.command_sender.send(command::Connect{});
        const auto outcome = describe(without_live(until_closing(ends.event_receiver)));
        ASSERT_FALSE(outcome.empty());
        EXPECT_EQ(outcome.back(), "NotFound");
        for (std::size_t i = 0; i + 1 < outcome.size(); ++i)
            EXPECT_THAT(outcome[i], ::testing::StartsWith("Log: JACK refused")) << i;
        end_worker(ends);
        unit_.stop();
        std::filesystem::remove(dir_ / "unit.log"); // the next unit's "ready" is looked for there
    }
}

// Replies that do not answer the message just sent, and a unit that never
// finishes a dump, on the real MIDI layer.

// The unit answers the first block with an accept for preset 2 and then rejects
// it. The block carries pad 1's pressure-layer channel, which the read-back
// leaves out: only the unit's own record shows whether it was sent again.
TEST_P(MidiService, AStrayAcceptIsNotTakenForTheVerdict) {
    ASSERT_TRUE(start_unit({"--stray-reply-at-block", "1", "--reject-blocks", "1", "--dump",
                            (dir_ / "unit.syx").string()}));
    RunningWorker ends = spawn_worker(nullptr);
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
// here after a shortened limit for a read that gets no new block.
TEST_P(MidiService, ADumpWithoutEndStillEndsTheRead) {
    ASSERT_TRUE(start_unit({"--endless-block"}));
    WorkerTimings timings;
    timings.progress_limit = std::chrono::seconds(3);
    RunningWorker ends = spawn_worker(nullptr, make_system_backend(), timings);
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
