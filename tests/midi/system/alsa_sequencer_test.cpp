// What only the ALSA sequencer does: it lists ports by client number, so the
// port Padloom opens for its input can take the place in the list that the
// unit's port had a moment before.
#include "jack_fixture.h"

#include <gmock/gmock.h>
#include <rtmidi/RtMidi.h>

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
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ends.command_sender.send(command::ReadAll{});
    const auto read = without_live(until_closing(ends.event_receiver));
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(std::holds_alternative<event::PresetsRead>(read.back())) << describe(read.back());
    end_worker(ends);
}

} // namespace
} // namespace padloom::testing
