// The window's scale: the "View" steps, the points the toolkit is given, and
// the override for virtual screens.
#include "platform/view_scale.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// A step goes to the neighbouring scale in a list, not by a fixed amount: 1.0 goes up by 0.1 but
// 1.75 by 0.25. A value between steps goes to the nearest one on the side asked for, so 1.3 gives
// 1.25 or 1.5.
TEST(ViewScale, StepsBetweenSeventyFiveAndTwoHundredPercent) {
    EXPECT_FLOAT_EQ(step_view_scale(1.0f, 1), 1.1f);
    EXPECT_FLOAT_EQ(step_view_scale(1.0f, -1), 0.9f);
    EXPECT_FLOAT_EQ(step_view_scale(1.75f, 1), 2.0f);
    EXPECT_FLOAT_EQ(step_view_scale(2.0f, 1), 2.0f) << "no further than 200 %";
    EXPECT_FLOAT_EQ(step_view_scale(0.75f, -1), 0.75f) << "no smaller than 75 %";
    EXPECT_FLOAT_EQ(step_view_scale(1.3f, -1), 1.25f) << "a stored value between steps";
    EXPECT_FLOAT_EQ(step_view_scale(1.3f, 1), 1.5f);
    EXPECT_FLOAT_EQ(step_view_scale(1.75f, 0), 1.0f) << "Ctrl+0";
    float scale = 1.0f;
    // Repeated steps must reach the maximum and stay there, not stall on a rounded value.
    for (int i = 0; i < 20; ++i) scale = step_view_scale(scale, 1);
    EXPECT_FLOAT_EQ(scale, VIEW_SCALE_MAX);
}

// Size and scale double together, so the size in points must not change.
TEST(ViewScale, TwiceThePixelsGiveTheSamePoints) {
    const ViewTransform one = view_transform(900, 600, 1.0f);
    const ViewTransform two = view_transform(1800, 1200, 2.0f);
    EXPECT_FLOAT_EQ(one.display_width, two.display_width);
    EXPECT_FLOAT_EQ(one.display_height, two.display_height);
    EXPECT_FLOAT_EQ(two.pixels_per_point, 2.0f);
    EXPECT_FLOAT_EQ(view_transform(1500, 1000, 0.0f).pixels_per_point, 1.0f) << "unknown scale";
}

TEST(ViewScale, OverrideTakesOnlyAPlausibleNumber) {
    EXPECT_EQ(content_scale_override("2"), 2.0f);
    EXPECT_EQ(content_scale_override("1.5"), 1.5f);
    // "2x" shows that a leading number is not enough, and "9" that there is an upper limit.
    for (const char* text : {"", "0", "abc", "2x", "nan", "9", "-1"})
        EXPECT_FALSE(content_scale_override(text)) << text;
    EXPECT_FALSE(content_scale_override(nullptr));
}

} // namespace
} // namespace padloom
