// How big the window draws: the monitor's content scale (pixels per point, from
// the desktop) times the user's "View" scale (Ctrl+= / Ctrl+- / Ctrl+0). Plain
// functions, so the steps and the mapping to the toolkit are tested without a window.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace padloom {

inline constexpr float VIEW_SCALE_MIN = 0.75f;
inline constexpr float VIEW_SCALE_MAX = 2.0f;
inline constexpr std::array<float, 8> VIEW_SCALE_STEPS{0.75f, 0.9f, 1.0f,  1.1f,
                                                       1.25f, 1.5f, 1.75f, 2.0f};

// The next step up (+1) or down (-1) from `current`; 0 gives 100 %.
inline float step_view_scale(float current, int direction) {
    if (direction == 0) return 1.0f;
    constexpr float tolerance = 0.005f;
    if (direction > 0) {
        for (float step : VIEW_SCALE_STEPS)
            if (step > current + tolerance) return step;
        return VIEW_SCALE_MAX;
    }
    for (auto it = VIEW_SCALE_STEPS.rbegin(); it != VIEW_SCALE_STEPS.rend(); ++it)
        if (*it < current - tolerance) return *it;
    return VIEW_SCALE_MIN;
}

// What the toolkit is told each frame: the display in points and how many
// framebuffer pixels a point takes; pointer positions are divided alike.
struct ViewTransform {
    float display_width = 0;
    float display_height = 0;
    float pixels_per_point = 1;
};

inline ViewTransform view_transform(int framebuffer_width, int framebuffer_height, float scale) {
    const float s = scale > 0 ? scale : 1.0f;
    return {static_cast<float>(framebuffer_width) / s, static_cast<float>(framebuffer_height) / s,
            s};
}

// PADLOOM_CONTENT_SCALE, when set to a number from 0.5 to 4, stands in for the
// monitor's scale (tests and screenshots on a virtual screen).
inline std::optional<float> content_scale_override(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (*end != '\0' || !std::isfinite(value) || value < 0.5f || value > 4.0f) return std::nullopt;
    return value;
}

} // namespace padloom
