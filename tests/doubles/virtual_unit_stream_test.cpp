// The virtual unit's faults of the byte stream.
#include "doubles/virtual_unit.h"
#include "midi/midi_assembler.h"

#include <gmock/gmock.h>

namespace padloom {
namespace {

using ::testing::ElementsAre;

TEST(VirtualUnitStream, CutSysexAndNoteGoBeforeEveryAnswer) {
    VirtualUnit unit;
    unit.faults.cut_sysex = true;
    // Only the last message of the encoded preset is sent, and the unit's answer to it is
    // accept_reply(2).
    const auto messages = unit_receive(unit, encode_preset(default_preset(), 2).back()).messages;
    EXPECT_THAT(messages, ElementsAre(MidiBytes(CUT_SYSEX.begin(), CUT_SYSEX.end()),
                                      MidiBytes(CUT_SYSEX_NOTE.begin(), CUT_SYSEX_NOTE.end()),
                                      accept_reply(2)));
}

TEST(VirtualUnitStream, ClockInSysexSplitsEverySysexAnswer) {
    VirtualUnit unit;
    unit.faults.clock_in_sysex = true;
    const auto messages = unit_receive(unit, encode_preset(default_preset(), 2).back()).messages;
    ASSERT_EQ(messages.size(), 3u);
    // 0xF8 is the MIDI timing clock, a real-time byte allowed in the middle of a sysex. The pieces
    // around it must join into the full reply, so the clock is added and no byte is lost.
    EXPECT_EQ(messages[1], MidiBytes{0xF8});
    MidiBytes joined = messages[0];
    joined.insert(joined.end(), messages[2].begin(), messages[2].end());
    EXPECT_EQ(joined, accept_reply(2));
}

TEST(VirtualUnitStream, NoteStreamIsWholeNotesAndControlChanges) {
    for (std::size_t n = 0; n < 300; ++n) {
        const MidiBytes message = stream_message(n);
        ASSERT_EQ(message.size(), message_length(message[0])) << n;
        // Even places hold note-ons and odd ones control changes, both on the first channel.
        EXPECT_EQ(message[0], n % 2 == 0 ? 0x90 : 0xB0) << n;
        EXPECT_LT(message[1], 0x80) << n;
        // A note-on with velocity 0 counts as a note-off, so notes need at least 1, while a
        // controller may be 0.
        EXPECT_GT(message[2], n % 2 == 0 ? 0 : -1) << n;
        EXPECT_LT(message[2], 0x80) << n;
    }
}

} // namespace
} // namespace padloom
