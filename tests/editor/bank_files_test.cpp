// A .syx file is a bank only when every message in it is good: one bad message
// among a bank's 160 good ones refuses the file, wherever it lies, since
// writing it would send what the file's maker never meant.
#include "editor/bank_files.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padloom {
namespace {

using Bytes = std::vector<std::uint8_t>;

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
