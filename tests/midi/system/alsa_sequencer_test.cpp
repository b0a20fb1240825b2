// What only the ALSA sequencer does: it lists ports by client number, so the
// port Padloom opens for its input can take the place in the list that the
// unit's port had a moment before.
#include "jack_fixture.h"

#include "protocol/syx_file.h"

#include <gmock/gmock.h>
#include <rtmidi/RtMidi.h>

#include <iostream>
#include <memory>

namespace padloom::testing {
namespace {

class AlsaSequencer : public MidiServer {
  protected:
    AlsaSequencer() : MidiServer("alsa") {}
};

// A client holds the first free number while the unit starts and is gone when
// Padloom connects, so Padloom's input client sorts before the unit's: its
// output must still go to the unit, never to its own input.
TEST_F(AlsaSequencer, AUnitNumberedAfterPadloomIsStillTheOneConnected) {
    auto placeholder = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "placeholder");
    ASSERT_TRUE(start_unit({}));
    placeholder.reset();
    RunningWorker ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ends.command_sender.send(command::ReadAll{});
    const auto read = without_live(until_closing(ends.event_receiver));
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(std::holds_alternative<event::PresetsRead>(read.back())) << describe(read.back());
    end_worker(ends);
}

// A unit behind the kernel's raw-MIDI bridge, as a USB unit is: its SysEx
// reaches the sequencer in the pieces the kernel cuts. A whole read, and a
// write verified against the unit's own record.
TEST_F(AlsaSequencer, ReadsAndWritesThroughTheKernelsRawMidiBridge) {
    ASSERT_TRUE(start_unit_speaking_in_pieces({"--dump", (dir_ / "unit.syx").string()}));
    RunningWorker ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    auto start = std::chrono::steady_clock::now();
    ends.command_sender.send(command::ReadAll{});
    const auto read = without_live(until_closing(ends.event_receiver));
    const auto read_took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(read.empty());
    ASSERT_TRUE(std::holds_alternative<event::PresetsRead>(read.back())) << describe(read.back());

    const Preset preset = distinct_bank()[6];
    start = std::chrono::steady_clock::now();
    ends.command_sender.send(command::Write{{{6, preset}}});
    const auto written = without_live(until_closing(ends.event_receiver));
    const auto write_took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(describe(written.back()), "VerifyResult []");
    std::cout << "raw-MIDI bridge: read all " << std::chrono::duration<double>(read_took).count()
              << " s, write 1 + verify " << std::chrono::duration<double>(write_took).count()
              << " s\n";
    end_worker(ends);
    EXPECT_EQ(unit_.stop(), 0) << tail_of(dir_ / "unit.log");
    EXPECT_EQ(parse_syx(read_file(dir_ / "unit.syx")).presets[6], preset);
}

} // namespace
} // namespace padloom::testing
