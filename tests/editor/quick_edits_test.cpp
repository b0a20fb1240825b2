// The three whole-preset edits on their own, without the window.
#include "editor/actions.h"
#include "protocol/drumkit.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

TEST(ApplyChromatic, DefaultPresetBecomesNotesFromTheStart) {
    // 112 is the highest start that fits sixteen pads: 112 + 15 = 127.
    for (const std::uint8_t start : {std::uint8_t{36}, std::uint8_t{0}, std::uint8_t{112}}) {
        Preset preset = default_preset();
        apply_chromatic(preset, start);
        Preset expected = default_preset();
        for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
            ControlRecord& note = expected.controls[note_slot(pad)];
            note.kind = KIND_NOTE;
            note.number = static_cast<std::uint8_t>(start + pad);
        }
        // Channel 0, velocities 127 and 0, every other slot and setting as it was.
        EXPECT_TRUE(preset == expected) << int{start};
    }
}

TEST(ApplyChromatic, KeepsEveryKindButOff) {
    // With base 116, pad 12 gets 116 + 11 = 127, and pad 13 would need 128.
    Preset preset = drumkit_preset(116); // pads 13-16 off
    preset.controls[note_slot(2)].kind = KIND_NOTE_TOGGLE;
    // A kind with no constant here must come through unchanged as well.
    preset.controls[note_slot(5)].kind = 146;
    preset.controls[note_slot(7)].channel = 4;
    preset.controls[note_slot(7)].high = 90;
    preset.controls[note_slot(7)].low = 3;
    preset.controls[pressure_slot(1)].kind = 11;
    preset.controls[program_slot(1)].number = 9;
    const Preset before = preset;
    apply_chromatic(preset, 60);
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad)
        EXPECT_EQ(preset.controls[note_slot(pad)].number, 60 + pad);
    EXPECT_EQ(preset.controls[note_slot(2)].kind, KIND_NOTE_TOGGLE);
    EXPECT_EQ(preset.controls[note_slot(5)].kind, 146);
    // Slot 14 is pad 15, one of the pads that were off, so the edit has to turn it into a plain
    // note.
    EXPECT_EQ(preset.controls[note_slot(14)].kind, KIND_NOTE);
    for (std::size_t slot = 0; slot < CONTROL_COUNT; ++slot) {
        const bool note_layer = slot >= note_slot(0) && slot <= note_slot(15);
        ControlRecord expected = before.controls[slot];
        if (note_layer) {
            // Number and kind are taken from the result because the checks above cover them. For
            // note slots this leaves channel, high and low to compare; every other slot must match
            // whole.
            expected.number = preset.controls[slot].number;
            expected.kind = preset.controls[slot].kind;
        }
        EXPECT_EQ(preset.controls[slot], expected) << slot;
    }
}

TEST(ApplyChromatic, StartAboveTheLimitNeverWrapsPastNote127) {
    Preset preset = default_preset();
    // The start is lowered to 112 before numbering, so the pads run from 112 to 127 instead of
    // from 200 to 215.
    apply_chromatic(preset, 200);
    EXPECT_EQ(preset.controls[note_slot(0)].number, 112);
    EXPECT_EQ(preset.controls[note_slot(15)].number, 127);
}

TEST(ApplyAllPadsChannel, OnlyNoteLayerChannelsChange) {
    Preset preset = drumkit_preset(36);
    // Channels run from 1 to 16 across the slots, so none begins at 0 and a stray write of 0 to
    // another layer shows up.
    for (std::size_t slot = 0; slot < CONTROL_COUNT; ++slot)
        preset.controls[slot].channel = static_cast<std::uint8_t>(1 + slot % 16);
    const Preset before = preset;
    // The second pass works on the first one's result, yet `before` still serves as reference
    // because only note channels may have moved.
    for (const std::uint8_t channel : {std::uint8_t{0}, std::uint8_t{16}}) {
        apply_all_pads_channel(preset, channel);
        for (std::size_t slot = 0; slot < CONTROL_COUNT; ++slot) {
            ControlRecord expected = before.controls[slot];
            if (slot >= note_slot(0) && slot <= note_slot(15)) expected.channel = channel;
            EXPECT_EQ(preset.controls[slot], expected) << slot;
        }
    }
}

TEST(CopyPreset, ReplacesTheTargetWhole) {
    PresetBank bank = default_bank();
    bank[0] = drumkit_preset(36);
    // These two settings lie outside the controls, so a copy that took only the controls would
    // fail the comparison below.
    bank[0].transpose = -3;
    bank[0].velocity_mode = 4;
    const PresetBank before = bank;
    // The source index comes first, then the target: preset 0 overwrites preset 1.
    EXPECT_TRUE(copy_preset(bank, 0, 1));
    EXPECT_TRUE(bank[1] == bank[0]);
    EXPECT_TRUE(bank[0] == before[0]);
    for (std::size_t i = 2; i < PRESET_COUNT; ++i) EXPECT_TRUE(bank[i] == before[i]) << i;
}

TEST(CopyPreset, OntoItselfOrOutOfRangeDoesNothing) {
    PresetBank bank = default_bank();
    // Preset 4 is made unlike the default so that a stray copy would alter the bank visibly.
    bank[4] = drumkit_preset(52);
    const PresetBank before = bank;
    EXPECT_FALSE(copy_preset(bank, 4, 4));
    // Index 16 is refused as target and, in the next call, as source.
    EXPECT_FALSE(copy_preset(bank, 4, 16));
    EXPECT_FALSE(copy_preset(bank, 16, 4));
    EXPECT_TRUE(bank == before);
}

} // namespace
} // namespace padloom
