// Banks as JSON: what the program writes reads back the same, to the byte on
// the wire, and every kind of bad text is refused with the path of the field.
#include "protocol/bank_json.h"
#include "protocol/drumkit.h"
#include "protocol/syx_file.h"
#include "test_presets.h"

#include <gtest/gtest.h>

#include <string>

namespace padloom {
namespace {

NamedBank drumkit_bank() {
    NamedBank bank;
    for (std::size_t k = 0; k < DRUMKIT_BASE_NOTES.size(); ++k)
        bank.presets[k] = drumkit_preset(DRUMKIT_BASE_NOTES[k]);
    return bank;
}

NamedBank patterned() {
    NamedBank bank;
    bank.presets = testing::patterned_bank();
    bank.names[0] = "Live kit";
    bank.names[15] = "Sp\u00E9cial \"quoted\" \u2013 name";
    return bank;
}

TEST(BankJson, WhatIsWrittenReadsBackTheSameToTheByte) {
    for (const NamedBank& bank : {NamedBank{}, drumkit_bank(), patterned()}) {
        for (const bool c3_is_60 : {true, false}) {
            const std::string text = bank_to_json(bank, c3_is_60);
            const auto read = bank_from_json(text);
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, bank);
            // .syx -> .json -> .syx: the same bytes.
            EXPECT_EQ(bank_to_syx(read->presets), bank_to_syx(bank.presets));
            // Stable for version control: the same bank gives the same text.
            EXPECT_EQ(bank_to_json(*read, c3_is_60), text);
        }
    }
}

TEST(BankJson, FieldsAreNamedAsTheEditorNamesThem) {
    const std::string text = bank_to_json(drumkit_bank(), true);
    for (const char* expected :
         {"\"format\": \"padloom-bank\"", "\"version\": 1", "\"note\": 36", "\"note_name\": \"C1\"",
          "\"mode\": \"Note\"", "\"velocity_on\": 127", "\"send\": \"CC 28\"",
          "\"program_bank\": ", "\"bank_msb\": ", "\"velocity_curve\": 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_NE(bank_to_json(drumkit_bank(), false).find("\"note_name\": \"C2\""), std::string::npos);
}

// Replaces the first occurrence of `from` in the written drum-kit bank.
std::string edited(const std::string& from, const std::string& to) {
    std::string text = bank_to_json(drumkit_bank(), true);
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Refusal {
    const char* name;
    std::string text;
    std::string reason; // the start of the message
};

TEST(BankJson, BadTextIsRefusedWithThePathOfTheField) {
    const Refusal cases[] = {
        {"empty", "", "not valid JSON"},
        {"cut short", bank_to_json(drumkit_bank(), true).substr(0, 500), "not valid JSON"},
        {"not an object", "[1, 2, 3]", "not a Padloom bank"},
        {"another format", "{\"format\": \"other\", \"version\": 1}", "not a Padloom bank"},
        {"a newer version", edited("\"version\": 1", "\"version\": 2"),
         "version: 2 is not a version this Padloom reads (1)"},
        {"note out of range", edited("\"note\": 36", "\"note\": 200"),
         "presets[0].pads[0].note: 200 is not a note (0\u2013127)"},
        {"note as text", edited("\"note\": 36", "\"note\": \"36\""),
         "presets[0].pads[0].note: \"36\" is not a note"},
        {"missing field", edited("\"velocity_off\": 0,", ""),
         "presets[0].pads[0].velocity_off: missing"},
        {"unknown send", edited("\"send\": \"CC 28\"", "\"send\": \"CC 300\""),
         "presets[0].knobs[0].send: \"CC 300\" is not a send"},
        {"preset channel 0", edited("\"channel\": 10", "\"channel\": 0"),
         "presets[0].channel: 0 is not a channel (1\u201316)"},
        {"velocity mode 3", edited("\"velocity_mode\": 1", "\"velocity_mode\": 3"),
         "presets[0].velocity_mode: 3 is not a velocity mode"},
        {"a fraction", edited("\"transpose\": 0", "\"transpose\": 0.5"),
         "presets[0].transpose: 0.5 is not a transpose"},
        {"fifteen presets", "{\"format\": \"padloom-bank\", \"version\": 1, \"presets\": []}",
         "presets: 0 presets, a bank has 16"},
        {"a name that is no text", edited("\"preset\": 1,", "\"preset\": 1, \"name\": 7,"),
         "presets[0].name: 7 is not a text"},
        {"pressure layer missing", edited("\"pressure\": {", "\"pressur\": {"),
         "presets[0].pads[0].pressure: missing"},
    };
    for (const Refusal& c : cases) {
        const auto read = bank_from_json(c.text);
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error().substr(0, c.reason.size()), c.reason)
            << c.name << ": " << read.error();
    }
}

// Fewer presets than a bank: each lands at its "preset" number, which such a
// file must give, once each; one preset alone is the form a kept preset is
// exported in. A bank's reader still wants all 16.
TEST(BankJson, AFileOfFewerPresetsHoldsThemAtTheirNumbers) {
    const NamedBank bank = patterned();
    const std::array<std::size_t, 2> slots{0, 9};
    const std::string text = presets_to_json(bank, slots, true);
    const auto read = presets_from_json(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->slots, (std::vector<std::size_t>{0, 9}));
    EXPECT_EQ(read->bank.presets[0], bank.presets[0]);
    EXPECT_EQ(read->bank.presets[9], bank.presets[9]);
    EXPECT_EQ(read->bank.names[0], "Live kit");
    EXPECT_EQ(read->bank.presets[1], default_preset());
    EXPECT_EQ(presets_to_json(read->bank, read->slots, true), text);
    EXPECT_EQ(bank_from_json(text).error(), "presets: 2 presets, a bank has 16");

    auto with = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        const auto at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) changed.replace(at, from.size(), to);
        return changed;
    };
    const Refusal cases[] = {
        {"no number", with("\"preset\": 10,", ""), "presets[1].preset: missing"},
        {"number 17", with("\"preset\": 10,", "\"preset\": 17,"),
         "presets[1].preset: 17 is not a preset number (1\u201316)"},
        {"the same number twice", with("\"preset\": 10,", "\"preset\": 1,"),
         "presets[1].preset: 1 is there twice"},
    };
    for (const Refusal& c : cases) {
        const auto refused = presets_from_json(c.text);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error(), c.reason) << c.name;
    }
}

} // namespace
} // namespace padloom
