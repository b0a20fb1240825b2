// What a file holds: a whole bank only when each of its 160 messages is there
// once and none is damaged; otherwise the presets it holds whole, at their
// slots, and a word for each one it holds only in part.
#include "library/bank_files.h"

#include "protocol/sysex.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace padloom {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Messages = std::vector<SysexMessage>;

Preset numbered_preset(std::size_t index) {
    Preset preset = default_preset();
    preset.transpose = static_cast<std::int8_t>(index);
    preset.controls[knob_slot(0)].low = static_cast<std::uint8_t>(10 + index);
    return preset;
}

PresetBank numbered_bank() {
    PresetBank bank;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) bank[i] = numbered_preset(i);
    return bank;
}

// The bank's 160 messages in sending order: preset i's are 10 i .. 10 i + 9.
Messages bank_messages() {
    Messages messages;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        for (auto& m : encode_preset(numbered_preset(i), static_cast<std::uint8_t>(i + 1)))
            messages.push_back(std::move(m));
    return messages;
}

Bytes joined(const Messages& messages) {
    Bytes bytes;
    for (const auto& m : messages) bytes.insert(bytes.end(), m.begin(), m.end());
    return bytes;
}

// The message with its length byte and data cut to `length`, the checksum made to fit.
SysexMessage cut_short(const SysexMessage& message, std::size_t length) {
    const std::vector<std::uint8_t> data(message.begin() + 9, message.begin() + 9 + length);
    return frame_message(message[6], message[7], data);
}

std::string joined_words(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += (text.empty() ? "" : " ") + line;
    return text;
}

// 160 messages that are not the bank's 160 are never a whole bank; the
// presets the file holds whole are taken, the one it holds in part is named.
TEST(FileContents, ABankIsWholeOnlyWithEachOfItsMessagesOnce) {
    struct Case {
        const char* name;
        Messages messages;
        std::string left_out; // empty: a whole bank
    };
    Messages twice_and_missing = bank_messages();
    twice_and_missing[159] = twice_and_missing[150]; // preset 16: its settings gone, a block twice
    Messages cut = bank_messages();
    cut[155] = cut_short(cut[155], 20); // preset 16, command 7: 20 of 64 values
    Messages bad_one = bank_messages();
    Messages with_bad = bank_messages();
    bad_one.push_back(with_bad[42]);
    bad_one.back()[bad_one.back().size() - 2] ^= 0x01; // 160 good and one bad, for preset 5
    Messages reordered = bank_messages();
    std::swap(reordered[0], reordered[159]);
    const Case cases[] = {
        {"the bank as saved", bank_messages(), ""},
        {"its messages in another order", reordered, ""},
        {"one message twice, another missing", twice_and_missing,
         "Preset 16 is left out: the file holds 9 of its 10 messages, 1 of them more than once."},
        {"a message cut short whose checksum fits", cut,
         "Preset 16 is left out: 1 of its messages is damaged or cut short."},
        {"160 good messages and a bad one", bad_one,
         "Preset 5 is left out: 1 of its messages is damaged or cut short."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = joined(c.messages);
        const auto whole = bank_from_bytes(bytes, BankFormat::Syx);
        const auto contents = contents_from_bytes(bytes, BankFormat::Syx);
        ASSERT_TRUE(contents) << contents.error();
        if (c.left_out.empty()) {
            ASSERT_TRUE(whole) << whole.error();
            EXPECT_EQ(whole->presets, numbered_bank());
            EXPECT_TRUE(std::holds_alternative<WholeBank>(*contents));
            continue;
        }
        ASSERT_FALSE(whole) << "taken as a whole bank";
        EXPECT_NE(whole.error().find("not a whole bank"), std::string::npos) << whole.error();
        const auto* some = std::get_if<SomePresets>(&*contents);
        ASSERT_NE(some, nullptr);
        EXPECT_EQ(joined_words(some->left_out), c.left_out);
        const std::size_t spoiled = c.left_out.find("Preset 5 ") == 0 ? 4 : 15;
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < PRESET_COUNT; ++i)
            if (i != spoiled) expected.push_back(i);
        EXPECT_EQ(some->slots, expected);
        for (const std::size_t i : some->slots)
            EXPECT_EQ(some->bank.presets[i], numbered_preset(i)) << "preset " << i + 1;
    }
}

// A preset kept on its own (ten messages numbered 1), a few presets of a
// bank, and the bank itself: each file holds what it holds, and its bytes in
// the other format hold the same.
TEST(FileContents, FilesOfFewerPresetsHoldThoseAtTheirSlots) {
    Bytes one;
    append_preset(one, numbered_preset(6), 1);
    Bytes some;
    append_preset(some, numbered_preset(2), 3);
    append_preset(some, numbered_preset(9), 10);
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::size_t> slots;
        Preset first;
    };
    const Case cases[] = {
        {"one preset, as the library exports it", one, {0}, numbered_preset(6)},
        {"presets 3 and 10", some, {2, 9}, numbered_preset(2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = contents_from_bytes(c.bytes, BankFormat::Syx);
        ASSERT_TRUE(contents) << contents.error();
        const auto* held = std::get_if<SomePresets>(&*contents);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->slots, c.slots);
        EXPECT_EQ(held->lone(), c.slots.size() == 1);
        EXPECT_TRUE(held->left_out.empty());
        EXPECT_EQ(held->bank.presets[c.slots.front()], c.first);
        EXPECT_EQ(contents_bytes(*contents, BankFormat::Syx, NoteNaming::C3Is60), c.bytes)
            << "byte for byte";

        // The same presets as JSON, and back.
        const auto text = contents_bytes(*contents, BankFormat::Json, NoteNaming::C3Is60);
        const auto again = contents_from_bytes(text, BankFormat::Json);
        ASSERT_TRUE(again) << again.error();
        ASSERT_TRUE(std::holds_alternative<SomePresets>(*again));
        EXPECT_EQ(slots_of(*again), c.slots);
        EXPECT_EQ(contents_bytes(*again, BankFormat::Syx, NoteNaming::C3Is60), c.bytes);
        EXPECT_FALSE(bank_from_bytes(c.bytes, BankFormat::Syx)) << "not a whole bank";
    }
}

TEST(FileContents, FilesWithNoWholePresetAreRefusedInWords) {
    const Messages messages = bank_messages();
    const Bytes three_of_preset_1 = joined({messages[0], messages[1], messages[2]});
    Bytes preset_17;
    append_preset(preset_17, default_preset(), 17);
    struct Case {
        const char* name;
        Bytes bytes;
        std::string error;
    };
    const Case cases[] = {
        {"nothing", {}, "No Trigger Finger presets in that file."},
        {"only preset 17", preset_17, "No Trigger Finger presets in that file."},
        {"three messages of preset 1", three_of_preset_1,
         "No whole preset in that file. Preset 1 is left out: the file holds 3 of its 10 "
         "messages."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto contents = contents_from_bytes(c.bytes, BankFormat::Syx);
        ASSERT_FALSE(contents);
        EXPECT_EQ(contents.error(), c.error);
    }
}

// One bad message among a bank's 160 good ones refuses the file, wherever it
// lies: writing it would send what the file's maker never meant.
PresetBank varied_bank() {
    PresetBank bank = default_bank();
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        bank[i].channel = static_cast<std::uint8_t>(i + 1);
        bank[i].controls[note_slot(i)].number = static_cast<std::uint8_t>(36 + i);
    }
    return bank;
}

// The bank's 160 messages with `extra` put in before message `at`.
Bytes with_message_at(const Bytes& extra, std::size_t at) {
    Bytes bytes;
    std::size_t index = 0;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        for (const SysexMessage& message :
             encode_preset(varied_bank()[i], static_cast<std::uint8_t>(i + 1))) {
            if (index++ == at) bytes.insert(bytes.end(), extra.begin(), extra.end());
            bytes.insert(bytes.end(), message.begin(), message.end());
        }
    }
    if (at >= index) bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
}

TEST(BankFromBytes, AWholeBankOfGoodMessagesIsTaken) {
    const auto bank = bank_from_bytes(bank_to_syx(varied_bank()), BankFormat::Syx);
    ASSERT_TRUE(bank) << bank.error();
    EXPECT_EQ(bank->presets, varied_bank());
}

TEST(BankFromBytes, OneBadMessageAmongAWholeBanksIsRefused) {
    SysexMessage bad_checksum = encode_preset(varied_bank()[3], 4)[2];
    bad_checksum[bad_checksum.size() - 2] ^= 0x01;
    SysexMessage cut = frame_message(4, 4, Bytes(28, 0x11));
    cut[8] = 27; // the length no longer fits the message
    const SysexMessage preset_17 = frame_message(SETTINGS_COMMAND, 17, Bytes(10, 0x01));
    for (const auto& [what, extra] :
         {std::pair{"bad checksum", bad_checksum}, std::pair{"length that does not fit", cut},
          std::pair{"preset 17", preset_17}}) {
        for (const std::size_t at : {std::size_t{0}, std::size_t{77}, std::size_t{160}}) {
            const Bytes bytes = with_message_at(extra, at);
            ASSERT_EQ(parse_syx(bytes).accepted, 160u) << what << " at " << at;
            const auto bank = bank_from_bytes(bytes, BankFormat::Syx);
            EXPECT_FALSE(bank) << what << " at " << at;
            if (!bank) {
                EXPECT_NE(bank.error().find("not a whole bank"), std::string::npos) << bank.error();
            }
        }
    }
}

} // namespace
} // namespace padloom
