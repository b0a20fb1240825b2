// At most one frame per display refresh. The worker asks for a frame after every
// event it sends; while the unit is played that is hundreds a second, and each
// frame costs a whole software-GL draw. Events waiting are all applied by the
// next frame, so pacing loses nothing: a pad flash still starts within one
// refresh of its note.
#pragma once

#include <algorithm>
#include <chrono>

namespace padloom {

inline constexpr double FALLBACK_REFRESH_HZ = 60.0; // when the display does not say

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;

    // A refresh rate of 0 or below (unknown) counts as FALLBACK_REFRESH_HZ.
    explicit FramePacer(double refresh_hz) { set_refresh(refresh_hz); }

    void set_refresh(double refresh_hz) {
        const double hz = refresh_hz > 0.0 ? refresh_hz : FALLBACK_REFRESH_HZ;
        interval_ =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
    }

    // Seconds to wait before the next frame may start; 0 when it may start now.
    double wait_before_frame(Clock::time_point now) const {
        if (!started_) return 0.0;
        return std::max(std::chrono::duration<double>(last_ + interval_ - now).count(), 0.0);
    }

    void frame_started(Clock::time_point now) {
        last_ = now;
        started_ = true;
    }

    Clock::duration interval() const { return interval_; }

  private:
    Clock::duration interval_{};
    Clock::time_point last_{};
    bool started_ = false;
};

} // namespace padloom
