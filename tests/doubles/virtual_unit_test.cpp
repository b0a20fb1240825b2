/*
 * Hands raw SysEx bytes to a simulated unit through unit_receive and checks the replies, the
 * stored flag and the unit's memory. Each test builds its own unit, so memory edits and injected
 * faults never carry over.
 */
#include "doubles/virtual_unit.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

MidiBytes dump_request() {
    return MidiBytes(DUMP_REQUEST.begin(), DUMP_REQUEST.end());
}

TEST(VirtualUnit, DumpsOneBlockPerReplyInPresetOrder) {
    VirtualUnit unit;
    unit.memory[3].channel = 7;
    std::vector<SysexMessage> expected;
    // Preset numbers on the wire start at 1 and memory indexes at 0: preset 16 is memory[15].
    for (std::uint8_t number = 1; number <= 16; ++number) {
        auto messages = encode_preset(unit.memory[number - 1], number);
        expected.insert(expected.end(), messages.begin(), messages.end());
    }
    std::vector<MidiBytes> sent = unit_receive(unit, dump_request()).messages;
    // Each accept draws one further block, and an empty answer ends the dump. The cap keeps a unit
    // that never falls silent from looping forever.
    while (sent.size() < 170) {
        auto next = unit_receive(unit, accept_reply(1)).messages;
        if (next.empty()) break;
        ASSERT_EQ(next.size(), 1u);
        sent.push_back(next.front());
    }
    EXPECT_EQ(sent, expected);
}

TEST(VirtualUnit, StoresGoodBlocksAndRejectsBadOnes) {
    VirtualUnit unit;
    Preset preset = default_preset();
    preset.velocity_curve = 3;
    auto messages = encode_preset(preset, 5);
    auto settings = messages.back();
    auto answer = unit_receive(unit, settings);
    ASSERT_EQ(answer.messages.size(), 1u);
    EXPECT_EQ(answer.messages.front(), accept_reply(5));
    EXPECT_TRUE(answer.preset_stored);
    EXPECT_EQ(unit.memory[4].velocity_curve, 3);

    auto broken = messages.front();
    // Flips the low bit of the byte before the closing F7; it stays below 0x80, so the message is
    // still well-formed SysEx.
    broken[broken.size() - 2] ^= 0x01;
    answer = unit_receive(unit, broken);
    EXPECT_EQ(answer.messages.front(), reject_reply(5));
    EXPECT_FALSE(answer.preset_stored);
}

TEST(VirtualUnit, AnswersTheIdentityRequestWithItsRevision) {
    VirtualUnit unit;
    unit.firmware = firmware_bytes("104");
    auto answer = unit_receive(unit, MidiBytes{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7});
    ASSERT_EQ(answer.messages.size(), 1u);
    const auto& reply = answer.messages.front();
    // Must stop the test here, since the iterators below reach begin() + 16.
    ASSERT_GE(reply.size(), 16u);
    EXPECT_EQ(MidiBytes(reply.begin(), reply.begin() + 5),
              (MidiBytes{0xF0, 0x7E, 0x7F, 0x06, 0x02}));
    // The three-character revision fills four bytes, padded with a space.
    EXPECT_EQ(MidiBytes(reply.begin() + 12, reply.begin() + 16), (MidiBytes{'1', '0', '4', ' '}));
    EXPECT_EQ(reply.back(), 0xF7);
}

TEST(VirtualUnit, GivesUpWithA7DShortMessage) {
    VirtualUnit unit;
    unit.faults.give_up_at_block = 1;
    auto answer = unit_receive(unit, encode_preset(default_preset(), 2).front());
    EXPECT_EQ(answer.messages.front(),
              (MidiBytes{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, REPLY_GAVE_UP, 2, 0xF7}));
    // Giving up at the first block must leave the whole bank untouched.
    EXPECT_EQ(unit.memory, default_bank());
}

} // namespace
} // namespace padloom
