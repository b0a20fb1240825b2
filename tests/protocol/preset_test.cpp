/*
 * Pins down the values a default preset and bank start with, and the arithmetic that turns a
 * control's index into its slot in the controls array.
 */
#include "protocol/preset.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

TEST(DefaultPreset, EveryControlIsOffWithPresetSettings) {
    const Preset preset = default_preset();
    for (const auto& record : preset.controls) {
        EXPECT_EQ(record, (ControlRecord{0, 255, 127, 0, 0}));
    }
    EXPECT_EQ(preset.channel, 10);
    EXPECT_EQ(preset.transpose, 0);
    EXPECT_EQ(preset.velocity_curve, 1);
    EXPECT_EQ(preset.pressure, 1);
    EXPECT_EQ(preset.velocity_mode, 1);
}

TEST(DefaultPreset, BankHoldsSixteenIndependentCopies) {
    PresetBank bank = default_bank();
    bank[3].controls[5].kind = 7;
    for (std::size_t i = 0; i < bank.size(); ++i) {
        if (i != 3) {
            EXPECT_EQ(bank[i], default_preset()) << i;
        }
    }
}

// The layers lie back to back, sized 16, 4, 8, 16 and 16, so a layer starts at the sum of the
// sizes before it: the first knob is at 16 + 4 = 20.
TEST(SlotMap, LayersOfEveryControl) {
    EXPECT_EQ(pressure_slot(0), 0u);
    EXPECT_EQ(pressure_slot(15), 15u);
    EXPECT_EQ(fader_slot(0), 16u);
    EXPECT_EQ(fader_slot(3), 19u);
    EXPECT_EQ(knob_slot(0), 20u);
    EXPECT_EQ(knob_slot(7), 27u);
    EXPECT_EQ(note_slot(0), 28u);
    EXPECT_EQ(note_slot(15), 43u);
    EXPECT_EQ(program_slot(0), 44u);
    EXPECT_EQ(program_slot(15), 59u);
}

} // namespace
} // namespace padloom
