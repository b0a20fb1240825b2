/*
 * Checks how a whole bank is written as one run of SysEx bytes and read back from a file that may
 * also hold other data. Reading starts from default presets, finds messages between F0 and F7,
 * passes over what is not a parameter block and counts blocks as accepted or rejected. A separate
 * record per preset tells how many copies of each message were found and how many were damaged,
 * from which whole() and whole_bank() follow. The tests build their input from encode_preset or
 * block, then damage, repeat or surround it.
 */
#include "protocol/syx_file.h"

#include "protocol/sysex.h"
#include "test_presets.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

using testing::block;
using testing::concat;
using testing::patterned_bank;
using testing::with_bad_checksum;
using Bytes = std::vector<std::uint8_t>;

const Bytes IDENTITY_REQUEST{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
const Bytes OTHER_MAKER{0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0xF7};

// Takes differently built pieces in one list, where concat joins a vector of messages. The result
// is a new vector, so a caller may pass a buffer and assign the result back to it.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

Bytes preset_bytes(const Preset& preset, std::uint8_t number) {
    return concat(encode_preset(preset, number));
}

TEST(BankToSyx, DefaultBankIsTheKnownFile) {
    const auto bytes = bank_to_syx(default_bank());
    // 16 presets of 452 bytes each, with nothing before, between or after them.
    EXPECT_EQ(bytes.size(), 7232u);
    const Bytes start{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x02, 0x01, 0x1C};
    ASSERT_GE(bytes.size(), start.size());
    EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
    EXPECT_EQ(bytes.back(), 0xF7);
}

// Numbers in the messages count from 1 while the bank counts from 0, hence i + 1.
TEST(BankToSyx, PresetsFollowInOrderWithTheirNumbers) {
    const PresetBank bank = patterned_bank();
    Bytes expected;
    for (std::size_t i = 0; i < bank.size(); ++i) {
        const auto part = preset_bytes(bank[i], static_cast<std::uint8_t>(i + 1));
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(bank_to_syx(bank), expected);
}

TEST(ParseSyx, SavedBankLoadsBackWhole) {
    const PresetBank bank = patterned_bank();
    const auto contents = parse_syx(bank_to_syx(bank));
    // 16 presets of ten messages each.
    EXPECT_EQ(contents.accepted, 160u);
    EXPECT_EQ(contents.rejected, 0u);
    EXPECT_EQ(contents.presets, bank);
}

// Plain values keep seven bits: 200 becomes 72 and 130 becomes 2. The fader's number is in no
// message, so 17 comes back as the default 0. Kind and transpose travel as two halves and keep
// their full byte.
TEST(ParseSyx, HighBitsAndContinuousNumbersDoNotSurviveASave) {
    PresetBank bank = default_bank();
    bank[2].controls[knob_slot(0)].high = 200;
    bank[2].controls[note_slot(0)].number = 130;
    bank[2].controls[fader_slot(0)].number = 17;
    bank[2].controls[pressure_slot(0)].kind = 200; // kinds travel whole
    bank[2].transpose = -24;
    const auto contents = parse_syx(bank_to_syx(bank));
    PresetBank expected = bank;
    expected[2].controls[knob_slot(0)].high = 72;
    expected[2].controls[note_slot(0)].number = 2;
    expected[2].controls[fader_slot(0)].number = 0;
    EXPECT_EQ(contents.presets, expected);
}

TEST(ParseSyx, OnePresetLeavesTheOthersDefault) {
    const Preset preset = testing::patterned_preset(3);
    const auto contents = parse_syx(preset_bytes(preset, 3));
    EXPECT_EQ(contents.accepted, 10u);
    EXPECT_EQ(contents.rejected, 0u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(contents.presets[i], i == 2 ? preset : default_preset()) << i;
    }
}

TEST(ParseSyx, BadChecksumsAreCountedAndSkipped) {
    auto messages = std::vector<SysexMessage>{};
    const PresetBank bank = patterned_bank();
    for (std::uint8_t n = 1; n <= 16; ++n) {
        for (auto& message : encode_preset(bank[n - 1], n)) messages.push_back(message);
    }
    // With ten messages per preset, index 4 is preset 1's fifth message, and commands start at 2,
    // which makes it command 6.
    messages[4] = with_bad_checksum(messages[4]);     // preset 1, command 6
    messages[159] = with_bad_checksum(messages[159]); // preset 16, settings
    const auto contents = parse_syx(concat(messages));
    EXPECT_EQ(contents.accepted, 158u);
    EXPECT_EQ(contents.rejected, 2u);
    PresetBank expected = bank;
    // A refused message leaves the default values in place for its own fields alone. Command 6
    // holds the channels of slots 28 to 59, so only those fall back to 0, while the other values
    // of these slots still load.
    for (std::size_t slot = 28; slot < 60; ++slot) expected[0].controls[slot].channel = 0;
    expected[15].channel = 10;
    expected[15].transpose = 0;
    expected[15].velocity_curve = 1;
    expected[15].pressure = 1;
    expected[15].velocity_mode = 1;
    EXPECT_EQ(contents.presets, expected);
}

// Every byte sequence that holds no usable block: nothing accepted, nothing
// refused, presets left default.
TEST(ParseSyx, NothingUsable) {
    // A valid settings message, so the cases cut from it below fail only because of the missing
    // start or end.
    const Bytes settings = block(11, 1, Bytes(10, 0x01));
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"empty", {}},
        {"stray bytes only", {0x00, 0x90, 0x3C, 0x7F, 0xF7, 0xF7, 0x80}},
        {"identity request", IDENTITY_REQUEST},
        {"other maker", OTHER_MAKER},
        {"dump request", Bytes(DUMP_REQUEST.begin(), DUMP_REQUEST.end())},
        {"device replies", join({accept_reply(1), reject_reply(2),
                                 Bytes{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x7D, 0x00, 0xF7}})},
        {"device command 0C", block(12, 1, Bytes(10, 0))},
        {"device command 01", block(1, 1, Bytes(28, 0))},
        {"device header under 9 bytes", {0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x02, 0xF7}},
        {"lone F0", {0xF0}},
        {"block without its F7", Bytes(settings.begin(), settings.end() - 1)},
        {"block cut by a new F0 at the end",
         join({Bytes(settings.begin(), settings.end() - 3), {0xF0}})},
        {"F7 without F0 before the body", Bytes(settings.begin() + 1, settings.end())},
    };
    for (const auto& [what, bytes] : cases) {
        const auto contents = parse_syx(bytes);
        EXPECT_EQ(contents.accepted, 0u) << what;
        EXPECT_EQ(contents.rejected, 0u) << what;
        EXPECT_EQ(contents.presets, default_bank()) << what;
    }
}

// Each refusal of a device block counts once in rejected and stores nothing.
TEST(ParseSyx, RefusedBlocksAreCounted) {
    const Bytes good = block(4, 2, Bytes(28, 0x11));
    Bytes long_length = good;
    // The length byte sits at index 8 and should be 28. One more or one less puts the computed end
    // beside the real F7, and the block must count as one refusal either way.
    long_length[8] = 29;
    Bytes short_length = good;
    short_length[8] = 27;
    const std::vector<std::pair<const char*, Bytes>> cases{
        {"bad checksum", with_bad_checksum(good)},
        {"length byte too large", long_length},
        {"length byte too small, no F7 at the computed end", short_length},
        {"preset 0", block(4, 0, Bytes(28, 0x11))},
        {"preset 17", block(4, 17, Bytes(28, 0x11))},
        {"four settings", block(11, 2, Bytes(8, 0x01))},
    };
    for (const auto& [what, bytes] : cases) {
        const auto contents = parse_syx(bytes);
        EXPECT_EQ(contents.accepted, 0u) << what;
        EXPECT_EQ(contents.rejected, 1u) << what;
        EXPECT_EQ(contents.presets, default_bank()) << what;
    }
}

// encode_preset writes number 17 as given, so these messages are well formed and only the reader's
// limit of 16 presets refuses them.
TEST(ParseSyx, EveryBlockForPreset17IsRefused) {
    Bytes bytes;
    for (int i = 0; i < 16; ++i) {
        const auto part = preset_bytes(default_preset(), 17);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    const auto contents = parse_syx(bytes);
    EXPECT_EQ(contents.accepted, 0u);
    EXPECT_EQ(contents.rejected, 160u);
}

// Noise around and between messages changes nothing about what is read.
TEST(ParseSyx, BytesOutsideMessagesAreIgnored) {
    const Preset one = testing::patterned_preset(1);
    const Preset two = testing::patterned_preset(2);
    // Holds stray F7 bytes and other status bytes but no F0, so nothing in it can open a message.
    const Bytes noise{0x00, 0x7F, 0x90, 0x3C, 0x40, 0xF7, 0xF8, 0xFE};
    Bytes bytes = noise;
    for (const auto& message : encode_preset(one, 1)) bytes = join({bytes, message, noise});
    bytes = join({bytes, IDENTITY_REQUEST, {0xF7}, preset_bytes(two, 2), OTHER_MAKER, noise});
    const auto contents = parse_syx(bytes);
    EXPECT_EQ(contents.accepted, 20u);
    EXPECT_EQ(contents.rejected, 0u);
    EXPECT_EQ(contents.presets[0], one);
    EXPECT_EQ(contents.presets[1], two);
}

TEST(ParseSyx, MessageCutByANewF0IsDroppedAndTheNewOneRead) {
    // The first 20 bytes are nine of header fields and eleven of data, with no F7. The F0 of the
    // second message ends this one, and the unfinished piece counts neither as accepted nor as
    // rejected. Its channel value 4 is not stored, even for the slots whose data had arrived.
    const Bytes first = block(2, 1, Bytes(28, 0x04));
    const Bytes second = block(5, 1, Bytes(28, 0x06));
    const auto contents = parse_syx(join({Bytes(first.begin(), first.begin() + 20), second}));
    EXPECT_EQ(contents.accepted, 1u);
    EXPECT_EQ(contents.rejected, 0u);
    EXPECT_EQ(contents.presets[0].controls[0].channel, 0);
    EXPECT_EQ(contents.presets[0].controls[0].low, 0x06);
}

// Repeating a block is no refusal: both copies count as accepted and the last one decides the
// values.
TEST(ParseSyx, LaterMessagesOverwriteEarlierOnes) {
    const auto contents =
        parse_syx(join({block(10, 4, Bytes(32, 0x01)), block(10, 4, Bytes(32, 0x02))}));
    EXPECT_EQ(contents.accepted, 2u);
    EXPECT_EQ(contents.presets[3].controls[note_slot(5)].low, 0x02);
}

// A byte with the top bit set inside a message (possible in a file, never on
// the wire, where it would end the message) damages it: the unit's messages
// cannot carry it, so no preset of the file holds it.
TEST(ParseSyx, StatusBytesInsideAMessageDamageIt) {
    Bytes data(28, 0x11);
    // 0x90 does not end the message for the reader, as a new F0 would. The block is therefore read
    // to its F7 and counted as rejected, not dropped without a count.
    data[5] = 0x90;
    const auto contents = parse_syx(block(4, 1, data));
    EXPECT_EQ(contents.accepted, 0u);
    EXPECT_EQ(contents.rejected, 1u);
    EXPECT_EQ(contents.found[0].damaged, 1u);
    EXPECT_EQ(contents.presets[0].controls[5].high, default_preset().controls[5].high);
}

// What a file holds of each preset, message by message: a bank is whole only
// when each of its 160 messages is there once, with every value of its block.
TEST(ParseSyx, CountsEachPresetsMessages) {
    const PresetBank bank = patterned_bank();
    std::vector<SysexMessage> all;
    for (std::uint8_t n = 1; n <= 16; ++n)
        for (auto& message : encode_preset(bank[n - 1], n)) all.push_back(message);
    const SysexMessage kinds = all[21]; // preset 3, command 3: 28 kinds, packed
    // Keeps 40 of the 56 halves, which is 20 of 28 kinds. Length byte and checksum are made to fit
    // the shorter data, so only the number of values gives it away.
    const SysexMessage cut = block(3, 3, Bytes(kinds.begin() + 9, kinds.begin() + 9 + 40));
    const std::array<std::uint8_t, PRESET_MESSAGES> once{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    struct Case {
        const char* name;
        std::vector<SysexMessage> messages;
        // Indexed by command minus 2: entry 0 is command 2 and entry 9 the settings, command 11.
        // Damaged messages are not counted here.
        std::array<std::uint8_t, PRESET_MESSAGES> copies_of_3;
        std::size_t damaged_in_3;
        std::size_t unplaced;
        bool whole_bank;
    };
    // Preset 3 occupies indices 20 to 29. Putting all[20] at 29 therefore doubles command 2 and
    // removes the settings, while the total stays at 160 messages.
    auto with = [&](std::size_t at, const SysexMessage& message) {
        auto changed = all;
        changed[at] = message;
        return changed;
    };
    auto plus = [&](const SysexMessage& message) {
        auto more = all;
        more.push_back(message);
        return more;
    };
    const Case cases[] = {
        {"the bank", all, once, 0, 0, true},
        {"a message twice, another missing",
         with(29, all[20]),
         {2, 1, 1, 1, 1, 1, 1, 1, 1, 0},
         0,
         0,
         false},
        {"a block cut short, its checksum fitting",
         with(21, cut),
         {1, 0, 1, 1, 1, 1, 1, 1, 1, 1},
         1,
         0,
         false},
        {"a bad checksum besides the good one", plus(with_bad_checksum(kinds)), once, 1, 0, false},
        {"a message for preset 17", plus(block(3, 17, Bytes(56, 0))), once, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = parse_syx(concat(c.messages));
        EXPECT_EQ(contents.found[2].copies, c.copies_of_3);
        EXPECT_EQ(contents.found[2].damaged, c.damaged_in_3);
        // A preset is whole only if both conditions hold. Neither is enough alone: the doubled
        // message has no damage, and the extra bad checksum leaves the copies right.
        EXPECT_EQ(contents.found[2].whole(), c.damaged_in_3 == 0 && c.copies_of_3 == once);
        EXPECT_EQ(contents.unplaced, c.unplaced);
        EXPECT_EQ(contents.whole_bank(), c.whole_bank);
        EXPECT_TRUE(contents.found[0].whole()) << "the other presets are whole";
    }
}

} // namespace
} // namespace padloom
