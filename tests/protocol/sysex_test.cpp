/*
 * Checks the byte format of the unit's SysEx messages in both directions: presets encoded into
 * messages, and messages applied to a bank. The encoding tests compare against literal bytes, and
 * the small helpers for checksum, nibbles and recognition are tested separately. The ApplyMessage
 * tests run on a patterned bank and compare it with an identical second copy, so a store in the
 * wrong place shows up. Some of them feed the output of encode_preset back through apply_message,
 * which ties the two directions together. The indices used throughout follow one layout: six
 * header bytes, command at 6, preset number at 7, data length at 8, data from 9, then the checksum
 * and F7.
 */
#include "protocol/sysex.h"

#include "test_presets.h"

#include <gtest/gtest.h>

#include <numeric>

namespace padloom {
namespace {

using testing::block;
using testing::patterned_bank;
using testing::patterned_preset;
using testing::with_bad_checksum;
using Bytes = std::vector<std::uint8_t>;

// The parentheses matter: Bytes{count, value} would mean a list of two bytes instead of count
// copies of value.
Bytes repeated(std::size_t count, std::uint8_t value) {
    return Bytes(count, value);
}

Bytes framed(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

const Bytes HEADER(DEVICE_HEADER.begin(), DEVICE_HEADER.end());

// The ten messages of a default preset: command, data length, the one value
// every data byte holds, and the checksum.
struct DefaultBlock {
    // The checksum covers command, preset number, length and data. For command 2 and preset 1 that
    // is 2 + 1 + 28 = 31, and 128 - 31 = 97 = 0x61. The checksums in the table therefore hold for
    // preset number 1 only.
    std::uint8_t command;
    std::size_t data_size;
    std::uint8_t fill;
    std::uint8_t checksum;
};

// Nine rows for ten messages: the settings message has mixed data bytes, so the test spells it out
// by itself. Sizes 56 and 64 are twice 28 and 32, because a kind travels as two halves. Row order
// is message order, since the test pairs row i with messages[i].
constexpr std::array<DefaultBlock, 9> DEFAULT_BLOCKS{{
    {2, 28, 0x00, 0x61},
    {3, 56, 0x0F, 0x7C},
    {4, 28, 0x7F, 0x7B},
    {5, 28, 0x00, 0x5E},
    {6, 32, 0x00, 0x59},
    {7, 64, 0x0F, 0x78},
    {8, 32, 0x00, 0x57},
    {9, 32, 0x7F, 0x76},
    {10, 32, 0x00, 0x55},
}};

TEST(EncodePreset, DefaultPresetGivesTheKnownTenMessages) {
    const auto messages = encode_preset(default_preset(), 1);
    ASSERT_EQ(messages.size(), 10u);
    for (std::size_t i = 0; i < DEFAULT_BLOCKS.size(); ++i) {
        const auto& expected = DEFAULT_BLOCKS[i];
        const Bytes whole =
            framed({HEADER,
                    {expected.command, 0x01, static_cast<std::uint8_t>(expected.data_size)},
                    repeated(expected.data_size, expected.fill),
                    {expected.checksum, 0xF7}});
        EXPECT_EQ(messages[i], whole) << "message " << i;
    }
    // Five settings as pairs of halves: channel 10 (00 0A), transpose 0, then velocity curve,
    // pressure and velocity mode, each 1. Header fields and data add up to 22 + 13 = 35, so the
    // checksum is 128 - 35 = 0x5D.
    const Bytes settings{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x0B, 0x01, 0x0A, 0x00, 0x0A,
                         0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x5D, 0xF7};
    EXPECT_EQ(messages[9], settings);

    const std::size_t total =
        std::accumulate(messages.begin(), messages.end(), std::size_t{0},
                        [](std::size_t sum, const SysexMessage& m) { return sum + m.size(); });
    // The data comes to 332 bytes in the nine blocks plus 10 for the settings. Each message adds
    // 11 bytes of frame (header 6, command, number, length, checksum, F7), so 342 + 110 = 452.
    EXPECT_EQ(total, 452u);
}

// A transpose of -1 is the byte 0xFF in two's complement and goes out as 0F 0F. The preset number
// 3 is part of the sum too: 24 + 46 = 70, which gives 128 - 70 = 0x3A.
TEST(EncodePreset, SettingsCarryNegativeTransposeAsHalves) {
    Preset preset = default_preset();
    preset.transpose = -1;
    preset.velocity_mode = 4;
    const Bytes expected{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x0B, 0x03, 0x0A, 0x00, 0x0A,
                         0x0F, 0x0F, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x3A, 0xF7};
    EXPECT_EQ(encode_preset(preset, 3).back(), expected);
}

TEST(EncodePreset, EveryByteInsideTheFrameIsBelow80EvenForFullBytes) {
    Preset preset = default_preset();
    for (auto& record : preset.controls) record = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    preset.channel = preset.velocity_curve = preset.pressure = preset.velocity_mode = 0xFF;
    // -128 is the byte 0x80, the one transpose whose only set bit is the top one. It has to leave
    // as the halves 08 00.
    preset.transpose = -128;
    for (const auto& message : encode_preset(preset, 16)) {
        // Starts after F0 and stops before F7, the two bytes that must have their top bit set.
        for (std::size_t i = 1; i + 1 < message.size(); ++i) {
            EXPECT_LT(message[i], 0x80) << "byte " << i << " of command " << int{message[6]};
        }
    }
}

TEST(EncodePreset, PlainFieldsLoseTheirTopBit) {
    Preset preset = default_preset();
    preset.controls[knob_slot(0)].high = 200;
    const auto high_block = encode_preset(preset, 1)[2];
    // messages[2] is command 4, the high values of slots 0 to 27, so a slot's byte sits at 9 +
    // slot. 200 is 0xC8, and without its top bit it becomes 0x48.
    EXPECT_EQ(high_block[9 + knob_slot(0)], 0x48);
}

// 128 minus the remainder would give 128 here, which is 0x80 and no longer a data byte; the result
// has to wrap to 0. The empty input has sum 0 and takes the same path. The last case is the start
// of command 2 for preset 1: 31 gives 0x61.
TEST(Checksum, SumsThatAreMultiplesOf128GiveZero) {
    EXPECT_EQ(checksum(Bytes{}), 0x00);
    EXPECT_EQ(checksum(Bytes{0x40, 0x40}), 0x00);
    EXPECT_EQ(checksum(Bytes{0x7F, 0x7F, 0x02}), 0x00);
    EXPECT_EQ(checksum(Bytes{0x02, 0x01, 0x1C}), 0x61);
}

TEST(Nibbles, PackSplitsEveryByteHighHalfFirst) {
    EXPECT_EQ(pack_nibbles(Bytes{0x00, 0xFF, 0xE8, 0x93}),
              (Bytes{0x0, 0x0, 0xF, 0xF, 0xE, 0x8, 0x9, 0x3}));
}

TEST(Nibbles, UnpackKeepsLowHalvesAndDropsAnUnpairedByte) {
    struct Case {
        Bytes halves;
        Bytes bytes;
    };
    // The outer pair of braces belongs to the array inside std::array, the next to each Case. An
    // empty list and a single half both give no bytes, so a caller cannot tell them apart by the
    // result.
    const std::array<Case, 5> cases{{
        {{}, {}},
        {{0x0E}, {}},
        {{0x0E, 0x08, 0x03}, {0xE8}},
        {{0x1F, 0x0F}, {0xFF}}, // bits above the low four of the high half fall off
        {{0x7F, 0x7A}, {0xFA}}, // only the low half of the second byte counts
    }};
    for (const auto& c : cases) EXPECT_EQ(unpack_nibbles(c.halves), c.bytes);
}

TEST(Recognition, DeviceMessagesAndParameterBlocks) {
    struct Case {
        Bytes message;
        bool device;
        bool parameter_block;
    };
    const Bytes dump(DUMP_REQUEST.begin(), DUMP_REQUEST.end());
    // Being a device message takes the full header and at least nine bytes, which the two short
    // replies just reach. A parameter block also needs a command from 2 to 11, so both neighbours,
    // 1 and 12, are tried. Checksum and length are not part of this question; apply_message judges
    // them.
    const std::array<Case, 9> cases{{
        {dump, true, false},
        {accept_reply(1), true, false},
        {block(2, 1, {0}), true, true},
        {block(11, 1, {0}), true, true},
        {block(1, 1, {0}), true, false},
        {block(12, 1, {0}), true, false},
        {{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x02, 0xF7}, false, false}, // 8 bytes
        {{0xF0, 0x00, 0x20, 0x08, 0x11, 0x7F, 0x02, 0x01, 0xF7}, false, false},
        {{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}, false, false},
    }};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(is_device_message(cases[i].message), cases[i].device) << i;
        EXPECT_EQ(is_parameter_block(cases[i].message), cases[i].parameter_block) << i;
    }
}

TEST(Replies, ShortMessagesWithThePresetNumber) {
    EXPECT_EQ(accept_reply(5), (Bytes{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x7F, 0x05, 0xF7}));
    EXPECT_EQ(reject_reply(17), (Bytes{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x7E, 0x11, 0xF7}));
    EXPECT_EQ(reject_reply(0), (Bytes{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x7E, 0x00, 0xF7}));
}

// The worker checks an answer the input sent against the one it would give.
TEST(Replies, IsReplyToTellsTheMessageByteForByte) {
    Bytes longer = accept_reply(5);
    // Inserting before the end keeps F7 last, so this message differs in length and not in its
    // frame bytes.
    longer.insert(longer.end() - 1, 0x00);
    Bytes cut = accept_reply(5);
    cut.pop_back();
    const struct {
        Bytes message;
        bool is_accept_of_5;
    } cases[] = {
        {accept_reply(5), true},
        {accept_reply(6), false},
        {reject_reply(5), false},
        {longer, false},
        {cut, false},
        {Bytes{0xF0, 0x00, 0x20, 0x08, 0x11, 0x7F, 0x7F, 0x05, 0xF7}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(is_reply_to(cases[i].message, REPLY_ACCEPT, 5), cases[i].is_accept_of_5) << i;
    // The reply carries 0x77, not 0xF7, so is_reply_to must reduce its argument to seven bits as
    // reject_reply does. Comparing the raw number would miss the match.
    EXPECT_TRUE(is_reply_to(reject_reply(0xF7), REPLY_REJECT, 0xF7));
}

TEST(Replies, ArgumentNeverBreaksTheFrame) {
    // An argument with its top bit set would end the SysEx early on the wire.
    EXPECT_EQ(reject_reply(0x85)[7], 0x05);
    // 0xF7 is the end marker itself. With its top bit cleared it is 0x77, an ordinary data byte.
    EXPECT_EQ(accept_reply(0xF7)[7], 0x77);
}

// A bank whose every preset differs from the default, so that any stray
// store is visible.
class ApplyMessage : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so changes to this bank do not carry over.
    // Comparing it with the second copy relies on patterned_bank() returning equal values on each
    // call.
    PresetBank bank = patterned_bank();
    const PresetBank before = patterned_bank();

    // On success the result holds the preset number from the message, counted from 1, so number n
    // is bank[n - 1].
    tl::expected<std::uint8_t, MessageError> apply(const Bytes& message) {
        return apply_message(bank, message);
    }
};

struct Refusal {
    const char* what;
    Bytes message;
    MessageError error;
};

// Leaves the checksum as it was, so a changed command, number, length or data byte no longer fits
// it. The message is taken by value, and the index must lie inside it.
Bytes with_byte(Bytes message, std::size_t index, std::uint8_t value) {
    message[index] = value;
    return message;
}

Bytes without_last(Bytes message) {
    message.pop_back();
    return message;
}

// The cases fix the order of the checks: device, frame, checksum, preset number, command. Where a
// message has two faults, the earlier check names the error. The settings' need for five whole
// values is tested with a valid frame, number and checksum, and fails as BadFrame.
std::vector<Refusal> refusals() {
    // 39 bytes: 28 of data and 11 of frame. The sum is 34 + 28 * 17 = 510, so the checksum is 2.
    // One case below sets its top bit: 0x82 equals 2 in the low seven bits, yet it must be
    // reported as BadFrame.
    const Bytes good = block(4, 2, repeated(28, 0x11));
    return {
        {"empty", {}, MessageError::NotForDevice},
        {"eight bytes of header", Bytes(good.begin(), good.begin() + 8),
         MessageError::NotForDevice},
        {"other maker", with_byte(good, 2, 0x21), MessageError::NotForDevice},
        {"other maker, bad length too", with_byte(with_byte(good, 3, 0x09), 8, 0x50),
         MessageError::NotForDevice},
        {"length byte too small", with_byte(good, 8, 27), MessageError::BadFrame},
        {"length byte too large", with_byte(good, 8, 29), MessageError::BadFrame},
        {"length byte 0xFF", with_byte(good, 8, 0xFF), MessageError::BadFrame},
        {"cut short", without_last(good), MessageError::BadFrame},
        {"no F7 at the end", with_byte(good, good.size() - 1, 0x00), MessageError::BadFrame},
        {"short device reply", accept_reply(2), MessageError::BadFrame},
        {"dump request", Bytes(DUMP_REQUEST.begin(), DUMP_REQUEST.end()), MessageError::BadFrame},
        {"bad frame wins over bad checksum", with_bad_checksum(with_byte(good, 8, 20)),
         MessageError::BadFrame},
        {"bad checksum", with_bad_checksum(good), MessageError::BadChecksum},
        {"changed data byte", with_byte(good, 12, 0x12), MessageError::BadChecksum},
        {"bad checksum wins over preset and command",
         with_bad_checksum(block(12, 0, repeated(4, 0))), MessageError::BadChecksum},
        {"preset 0", block(4, 0, repeated(28, 0x11)), MessageError::BadPreset},
        {"preset 17", block(4, 17, repeated(28, 0x11)), MessageError::BadPreset},
        {"settings for preset 0", block(11, 0, repeated(10, 0x01)), MessageError::BadPreset},
        {"settings for preset 17", block(11, 17, repeated(10, 0x01)), MessageError::BadPreset},
        {"preset 0 wins over command 0C", block(12, 0, repeated(10, 0)), MessageError::BadPreset},
        {"command 00", block(0, 2, {0x01}), MessageError::BadCommand},
        {"command 01", block(1, 2, repeated(28, 0)), MessageError::BadCommand},
        {"command 0C", block(12, 2, repeated(10, 0)), MessageError::BadCommand},
        {"command 7F", block(0x7F, 2, {0x02}), MessageError::BadCommand},
        {"four settings", block(11, 2, repeated(8, 0x01)), MessageError::BadFrame},
        {"four settings and a half", block(11, 2, repeated(9, 0x01)), MessageError::BadFrame},
        {"settings without data", block(11, 2, {}), MessageError::BadFrame},
        // Only a file can hold these: on the wire a status byte ends the message.
        {"a data byte of 80 or more", block(4, 2, repeated(28, 0x91)), MessageError::BadFrame},
        {"a checksum of 80 or more", with_byte(good, good.size() - 2, 0x80 | good[good.size() - 2]),
         MessageError::BadFrame},
    };
}

TEST_F(ApplyMessage, EveryRefusalHasItsKindAndLeavesTheBankAlone) {
    for (const auto& c : refusals()) {
        const auto result = apply(c.message);
        // ASSERT ends the test here, because error() may only be read when no value is present.
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error(), c.error) << c.what;
        EXPECT_EQ(bank, before) << c.what;
    }
}

TEST_F(ApplyMessage, PresetNumberIsCheckedAgainstTheBankGiven) {
    // The upper limit is the size of the span of presets passed in, not 16: with two presets,
    // number 3 is refused and number 2 lands in small[1].
    std::array<Preset, 2> small{default_preset(), default_preset()};
    const auto result = apply_message(small, block(2, 3, repeated(28, 1)));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), MessageError::BadPreset);
    EXPECT_EQ(apply_message(small, block(2, 2, repeated(28, 1))), 2);
    EXPECT_EQ(small[1].controls[0].channel, 1);
}

// Decoding starts from the default bank, so whatever the messages do not carry must already equal
// the default in the patterned bank. That applies to the numbers of continuous slots and to top
// bits of plain values.
TEST_F(ApplyMessage, EncodedPresetsComeBackWhole) {
    PresetBank decoded = default_bank();
    for (std::uint8_t number = 1; number <= 16; ++number) {
        for (const auto& message : encode_preset(bank[number - 1], number)) {
            EXPECT_EQ(apply_message(decoded, message), number);
        }
    }
    EXPECT_EQ(decoded, bank);
}

TEST_F(ApplyMessage, OnlyTheNamedPresetChanges) {
    const Preset source = patterned_preset(99);
    for (const auto& message : encode_preset(source, 7)) ASSERT_EQ(apply(message), 7);
    for (std::size_t i = 0; i < bank.size(); ++i) {
        EXPECT_EQ(bank[i], i == 6 ? source : before[i]) << i;
    }
}

// Each kind is two halves, so 55 halves fill slots 0 to 26 with 0x22. Slot 27 is compared as a
// whole record, to show that the lone half did not reach it.
TEST_F(ApplyMessage, ShortKindBlockLeavesTheLastSlot) {
    // 55 halves: 27 kinds, and one unpaired half that is ignored.
    ASSERT_EQ(apply(block(3, 1, repeated(55, 0x02))), 1);
    for (std::size_t slot = 0; slot < 27; ++slot) EXPECT_EQ(bank[0].controls[slot].kind, 0x22);
    EXPECT_EQ(bank[0].controls[27], before[0].controls[27]);
}

// Command 6 starts at slot 28, so ten values reach slots 28 to 37 and the other 22 slots of the
// block keep theirs.
TEST_F(ApplyMessage, ShortChannelBlockLeavesTheRest) {
    ASSERT_EQ(apply(block(6, 1, repeated(10, 0x05))), 1);
    for (std::size_t slot = 28; slot < 38; ++slot) EXPECT_EQ(bank[0].controls[slot].channel, 5);
    for (std::size_t slot = 38; slot < 60; ++slot) {
        EXPECT_EQ(bank[0].controls[slot], before[0].controls[slot]) << slot;
    }
}

// Command 2 covers 28 slots. The twelve extra values must not run on into slot 28, where the
// channels of command 6 begin.
TEST_F(ApplyMessage, SurplusValuesAreIgnored) {
    ASSERT_EQ(apply(block(2, 1, repeated(40, 0x03))), 1);
    for (std::size_t slot = 0; slot < 28; ++slot) EXPECT_EQ(bank[0].controls[slot].channel, 3);
    for (std::size_t slot = 28; slot < 60; ++slot) {
        EXPECT_EQ(bank[0].controls[slot], before[0].controls[slot]) << slot;
    }
}

// Unlike the settings, which need five values, a control block may be empty. It still returns its
// preset number, so success does not mean that something was stored.
TEST_F(ApplyMessage, EmptyBlockIsTakenAndChangesNothing) {
    EXPECT_EQ(apply(block(8, 4, {})), 4);
    EXPECT_EQ(bank, before);
}

TEST_F(ApplyMessage, LongSettingsStoreTheFirstFive) {
    // Six pairs of halves. The second, 0F 0E, is 0xFE and reads as -2 in a signed byte; the sixth,
    // 0F 0F, has no field and is dropped.
    ASSERT_EQ(apply(block(11, 5, {0, 3, 0x0F, 0x0E, 0, 7, 0, 2, 0, 4, 0x0F, 0x0F})), 5);
    EXPECT_EQ(bank[4].channel, 3);
    EXPECT_EQ(bank[4].transpose, -2);
    EXPECT_EQ(bank[4].velocity_curve, 7);
    EXPECT_EQ(bank[4].pressure, 2);
    EXPECT_EQ(bank[4].velocity_mode, 4);
    EXPECT_EQ(bank[4].controls, before[4].controls);
}

TEST_F(ApplyMessage, PlainValuesAreStoredAsTheyArrive) {
    Bytes data = repeated(32, 0x10);
    data[3] = 0x7E; // outside every documented range, but kept as it came
    ASSERT_EQ(apply(block(9, 2, data)), 2);
    EXPECT_EQ(bank[1].controls[note_slot(3)].high, 0x7E);
    EXPECT_EQ(bank[1].controls[note_slot(4)].high, 0x10);
}

TEST_F(ApplyMessage, LaterMessageForTheSameBlockWins) {
    ASSERT_EQ(apply(block(5, 3, repeated(28, 0x21))), 3);
    ASSERT_EQ(apply(block(5, 3, repeated(28, 0x42))), 3);
    for (std::size_t slot = 0; slot < 28; ++slot) EXPECT_EQ(bank[2].controls[slot].low, 0x42);
}

// 146 and 200 are above 127 but survive, because kinds travel as halves (200 is 0C 08). Transpose
// -24 is 0xE8, sent as 0E 08. The patterned bank[15] must end up equal to the preset, so its old
// values have to be overwritten.
TEST_F(ApplyMessage, OddValuesSurviveEncodingUnchanged) {
    Preset preset = default_preset();
    preset.transpose = -24;
    preset.controls[note_slot(2)].kind = 146;
    preset.controls[knob_slot(5)].kind = 200;
    preset.velocity_mode = 3;
    for (const auto& message : encode_preset(preset, 16)) ASSERT_EQ(apply(message), 16);
    EXPECT_EQ(bank[15], preset);
    EXPECT_EQ(static_cast<std::uint8_t>(bank[15].transpose), 0xE8);
}

// The two sides hold different numbers, 9 and 5, so the result shows which one was kept: the
// receiving bank's 5.
TEST_F(ApplyMessage, NumberOfContinuousSlotsIsNeverCarried) {
    Preset preset = default_preset();
    preset.controls[fader_slot(1)].number = 9;
    bank[0].controls[fader_slot(1)].number = 5;
    for (const auto& message : encode_preset(preset, 1)) ASSERT_EQ(apply(message), 1);
    EXPECT_EQ(bank[0].controls[fader_slot(1)].number, 5);
}

} // namespace
} // namespace padloom
