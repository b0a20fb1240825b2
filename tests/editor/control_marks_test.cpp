// Which controls of the surface carry a mark: each control by any of its layers.
#include "editor/unit_copy.h"
#include "protocol/preset_diff.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

class UnitMarks : public ::testing::Test {};

TEST_F(UnitMarks, ControlMarksFollowTheLayersOfEachControl) {
    Preset shown = default_preset();
    shown.controls[pressure_slot(3)].kind = 7;  // pad 4 by its pressure layer
    shown.controls[program_slot(9)].number = 1; // pad 10 by its program layer
    shown.controls[fader_slot(2)].high = 1;
    const ControlMarks marks = control_marks(diff_presets(shown, default_preset()));
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad)
        EXPECT_EQ(marks.pads[pad], pad == 3 || pad == 9) << "pad " << pad + 1;
    for (std::size_t fader = 0; fader < FADER_COUNT; ++fader)
        EXPECT_EQ(marks.faders[fader], fader == 2);
    for (bool knob : marks.knobs) EXPECT_FALSE(knob);
}

} // namespace
} // namespace padloom
