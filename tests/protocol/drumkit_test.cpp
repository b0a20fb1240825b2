/*
 * Checks the preset that drumkit_preset builds from a base note, first as a structure and then as
 * encoded messages. The structural tests compare against default_preset, so they pin both what the
 * kit changes and what it must leave alone. The encoding test repeats this at byte level: three of
 * the ten messages are compared with hand-built payloads, the others with the default preset's
 * messages. The last test covers the names of the controller numbers that the kit puts on knobs
 * and faders.
 */
#include "protocol/drumkit.h"

#include "protocol/sysex.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Drumkit, BaseNotesOfTheSixBanks) {
    for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i) {
        EXPECT_EQ(DRUMKIT_BASE_NOTES[i], 36 + 16 * i);
    }
}

TEST(Drumkit, BankADiffersFromDefaultOnlyInKindsAndNotes) {
    const Preset kit = drumkit_preset(36);
    Preset expected = default_preset();
    for (std::size_t fader = 0; fader < 4; ++fader) {
        expected.controls[fader_slot(fader)].kind = static_cast<std::uint8_t>(102 + fader);
    }
    for (std::size_t knob = 0; knob < 8; ++knob) {
        expected.controls[knob_slot(knob)].kind = static_cast<std::uint8_t>(28 + knob);
    }
    for (std::size_t pad = 0; pad < 16; ++pad) {
        expected.controls[note_slot(pad)].kind = KIND_NOTE;
        expected.controls[note_slot(pad)].number = static_cast<std::uint8_t>(36 + pad);
    }
    EXPECT_EQ(kit, expected);
}

// A pad is on only while base + pad stays within 127. Base 116 reaches 127 at pad index 11, so 12
// pads are on, while 112 + 15 = 127 keeps all 16. Base 250 guards against wraparound: 250 + 6 =
// 256 would become note 0 in a byte.
TEST(Drumkit, PadsBeyondNote127AreOff) {
    struct Case {
        std::uint8_t base;
        std::size_t pads_on;
    };
    const std::array<Case, 6> cases{{{116, 12}, {112, 16}, {127, 1}, {128, 0}, {250, 0}, {255, 0}}};
    for (const auto& c : cases) {
        const Preset kit = drumkit_preset(c.base);
        for (std::size_t pad = 0; pad < 16; ++pad) {
            const auto& layer = kit.controls[note_slot(pad)];
            if (pad < c.pads_on) {
                EXPECT_EQ(layer.kind, KIND_NOTE) << int{c.base} << " pad " << pad;
                EXPECT_EQ(layer.number, c.base + pad) << int{c.base} << " pad " << pad;
            } else {
                EXPECT_EQ(layer.kind, KIND_OFF) << int{c.base} << " pad " << pad;
                EXPECT_EQ(layer.number, 0) << int{c.base} << " pad " << pad;
            }
        }
    }
}

TEST(Drumkit, LayersAndSettingsTheKitDoesNotUseStayDefault) {
    for (std::uint8_t base : DRUMKIT_BASE_NOTES) {
        const Preset kit = drumkit_preset(base);
        for (std::size_t pad = 0; pad < 16; ++pad) {
            EXPECT_EQ(kit.controls[pressure_slot(pad)], ControlRecord{});
            EXPECT_EQ(kit.controls[program_slot(pad)], ControlRecord{});
        }
        for (const auto& record : kit.controls) {
            EXPECT_EQ(record.channel, GLOBAL_CHANNEL);
            EXPECT_EQ(record.high, 127);
            EXPECT_EQ(record.low, 0);
        }
        // With the default controls put back, only a setting outside the control records can still
        // make the two presets unequal.
        Preset settings_only = kit;
        settings_only.controls = default_preset().controls;
        EXPECT_EQ(settings_only, default_preset());
    }
}

TEST(Drumkit, BankAEncodesToTheKnownBlocks) {
    const auto kit = encode_preset(drumkit_preset(36), 1);
    const auto plain = encode_preset(default_preset(), 1);
    ASSERT_EQ(kit.size(), 10u);

    // Each kind takes two payload bytes, high four bits first: fader kind 102 is 0x66 and becomes
    // 06 06, knob kind 28 is 0x1C and becomes 01 0C.
    Bytes kinds_continuous;
    for (int i = 0; i < 16; ++i) kinds_continuous.insert(kinds_continuous.end(), {0x0F, 0x0F});
    kinds_continuous.insert(kinds_continuous.end(),
                            {0x06, 0x06, 0x06, 0x07, 0x06, 0x08, 0x06, 0x09,   // faders
                             0x01, 0x0C, 0x01, 0x0D, 0x01, 0x0E, 0x01, 0x0F,   // knobs 1-4
                             0x02, 0x00, 0x02, 0x01, 0x02, 0x02, 0x02, 0x03}); // knobs 5-8
    EXPECT_EQ(kit[1], frame_message(3, 1, kinds_continuous));
    // The expected message above is built by frame_message, so this literal byte is a check that
    // does not rest on that function.
    EXPECT_EQ(kit[1][kit[1].size() - 2], 0x66);

    Bytes kinds_layers;
    for (int i = 0; i < 16; ++i) kinds_layers.insert(kinds_layers.end(), {0x09, 0x03});
    for (int i = 0; i < 16; ++i) kinds_layers.insert(kinds_layers.end(), {0x0F, 0x0F});
    EXPECT_EQ(kit[5], frame_message(7, 1, kinds_layers));
    EXPECT_EQ(kit[5][kit[5].size() - 2], 0x18);

    // Notes take one byte each, unlike kinds; 0x24 is 36.
    Bytes notes(32, 0x00);
    for (std::uint8_t i = 0; i < 16; ++i) notes[i] = static_cast<std::uint8_t>(0x24 + i);
    EXPECT_EQ(kit[6], frame_message(8, 1, notes));
    EXPECT_EQ(kit[6][kit[6].size() - 2], 0x1F);

    for (std::size_t i : {0, 2, 3, 4, 7, 8, 9}) EXPECT_EQ(kit[i], plain[i]) << "message " << i;
}

TEST(KitEffectNames, KnownControllersOnly) {
    EXPECT_EQ(kit_effect_name(28), "Reverb");
    EXPECT_EQ(kit_effect_name(35), "Gain");
    EXPECT_EQ(kit_effect_name(102), "Verb size");
    EXPECT_EQ(kit_effect_name(105), "Crush");
    EXPECT_EQ(kit_effect_name(27), std::nullopt);
    EXPECT_EQ(kit_effect_name(36), std::nullopt);
    EXPECT_EQ(kit_effect_name(101), std::nullopt);
    EXPECT_EQ(kit_effect_name(106), std::nullopt);
}

} // namespace
} // namespace padloom
