// Frames asked for faster than the display refreshes are coalesced.
#include "platform/frame_pacer.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacer, AtMostOneFramePerRefresh) {
    FramePacer pacer(100.0);
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pacer.wait_before_frame(t0), 0.0) << "the first frame starts at once";
    // Asking for the wait does not begin a frame; the interval counts from this call.
    pacer.frame_started(t0);
    // At 100 Hz frames are 10 ms apart, so 4 ms in, 6 ms remain, and later waits stop at 0.
    EXPECT_NEAR(pacer.wait_before_frame(t0), 0.010, 1e-9);
    EXPECT_NEAR(pacer.wait_before_frame(t0 + 4ms), 0.006, 1e-9);
    EXPECT_EQ(pacer.wait_before_frame(t0 + 10ms), 0.0);
    EXPECT_EQ(pacer.wait_before_frame(t0 + 1s), 0.0) << "after a quiet spell, at once";
}

TEST(FramePacer, UnknownRefreshCountsAsSixty) {
    for (double unknown : {0.0, -1.0}) {
        FramePacer pacer(unknown);
        EXPECT_EQ(pacer.interval(), FramePacer(FALLBACK_REFRESH_HZ).interval());
    }
    FramePacer pacer(60.0);
    pacer.set_refresh(144.0);
    // 1 / 144 s is about 6.94 ms, while 60 Hz would give about 16.7 ms.
    EXPECT_LT(pacer.interval(), 7ms);
}

} // namespace
} // namespace padloom
