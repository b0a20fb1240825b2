// The window's scale: the "View" steps, the points the toolkit is given, and
// the override for virtual screens.
#include "platform/view_scale.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

TEST(ViewScale, StepsBetweenSeventyFiveAndTwoHundredPercent) {
    EXPECT_FLOAT_EQ(step_view_scale(1.0f, 1), 1.1f);
    EXPECT_FLOAT_EQ(step_view_scale(1.0f, -1), 0.9f);
    // The steps are uneven: 0.1 around 100 %, but 0.25 here.
    EXPECT_FLOAT_EQ(step_view_scale(1.75f, 1), 2.0f);
    EXPECT_FLOAT_EQ(step_view_scale(2.0f, 1), 2.0f) << "no further than 200 %";
    EXPECT_FLOAT_EQ(step_view_scale(0.75f, -1), 0.75f) << "no smaller than 75 %";
    // From 1.3 each direction goes to the neighbouring step, 1.25 or 1.5, instead of adding a
    // fixed amount.
    EXPECT_FLOAT_EQ(step_view_scale(1.3f, -1), 1.25f) << "a stored value between steps";
    EXPECT_FLOAT_EQ(step_view_scale(1.3f, 1), 1.5f);
    EXPECT_FLOAT_EQ(step_view_scale(1.75f, 0), 1.0f) << "Ctrl+0";
    float scale = 1.0f;
    // More presses than there are steps, so the scale must come to rest at the maximum.
    for (int i = 0; i < 20; ++i) scale = step_view_scale(scale, 1);
    EXPECT_FLOAT_EQ(scale, VIEW_SCALE_MAX);
}

TEST(ViewScale, TwiceThePixelsGiveTheSamePoints) {
    const ViewTransform one = view_transform(900, 600, 1.0f);
    const ViewTransform two = view_transform(1800, 1200, 2.0f);
    EXPECT_FLOAT_EQ(one.display_width, two.display_width);
    EXPECT_FLOAT_EQ(one.display_height, two.display_height);
    EXPECT_FLOAT_EQ(two.pixels_per_point, 2.0f);
    EXPECT_FLOAT_EQ(view_transform(1500, 1000, 0.0f).pixels_per_point, 1.0f) << "unknown scale";
}

// The View grows only as far as the screen holds 900 x 600 points: beyond, the
// layout would be squeezed below the size it is made for.
TEST(ViewScale, StopsWhereTheScreenNoLongerHoldsTheSmallestWindow) {
    struct Case {
        PixelSize screen;
        float content;
        float largest;
    };
    // The limit is the smaller of width / 900 and height / 600, each divided by the content scale,
    // then taken down to a step. For 2600 x 1700 at 2 that is 1.44 and 1.42, so 1.25. The first
    // screen would allow 3.6 but stops at the 2.0 maximum, and 800 x 500 gets the 0.75 minimum.
    for (const Case c :
         {Case{{3840, 2160}, 1, 2.0f}, Case{{1920, 1050}, 1, 1.75f}, Case{{1400, 900}, 1, 1.5f},
          Case{{2600, 1700}, 2, 1.25f}, Case{{1400, 900}, 2, 0.75f}, Case{{800, 500}, 1, 0.75f},
          Case{{1350, 900}, 2, 0.75f}})
        EXPECT_FLOAT_EQ(largest_view_scale(c.screen, c.content), c.largest)
            << c.screen.width << "x" << c.screen.height << " at " << c.content;
}

TEST(ViewScale, AWindowBelowTheSmallestGrowsAsFarAsTheScreenAllows) {
    // 900 x 600 points times 1.5; without a known screen nothing caps it.
    EXPECT_EQ(min_window_pixels(1.5f, std::nullopt), (PixelSize{1350, 900}));
    // 2700 x 1800 would be needed, but the screen is smaller both ways and wins.
    EXPECT_EQ(min_window_pixels(3.0f, PixelSize{2600, 1700}), (PixelSize{2600, 1700}));
    const PixelSize smallest = min_window_pixels(3.0f, PixelSize{4000, 2600});
    // Each side grows on its own and never shrinks: 3000 x 1000 keeps its width and gains height
    // only.
    EXPECT_EQ(grown_window({2360, 1520}, smallest), (PixelSize{2700, 1800}));
    EXPECT_EQ(grown_window({3000, 1000}, smallest), (PixelSize{3000, 1800}));
    EXPECT_EQ(grown_window({3000, 2000}, smallest), (PixelSize{3000, 2000})) << "kept";
}

TEST(ViewScale, OverrideTakesOnlyAPlausibleNumber) {
    EXPECT_EQ(content_scale_override("2"), 2.0f);
    EXPECT_EQ(content_scale_override("1.5"), 1.5f);
    // The whole text must be a number within range, so a valid start as in "2x" is not enough.
    for (const char* text : {"", "0", "abc", "2x", "nan", "9", "-1"})
        EXPECT_FALSE(content_scale_override(text)) << text;
    EXPECT_FALSE(content_scale_override(nullptr));
}

} // namespace
} // namespace padloom
