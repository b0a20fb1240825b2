// Two small displays on the status row: the light that blinks with every
// message from the unit (its hover text lists the last few in words), and the
// thin bar under the status line that shows how far a transfer has come. Both
// are drawn on top of the row's layout, so they never move other items.
#include "ui/accessibility.h"
#include "ui/editor_colours.h"
#include "ui/hover_text.h"
#include "ui/panels/panels.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace padloom {

namespace {

constexpr float LIGHT_RADIUS = 4.0f;
constexpr float LIGHT_GAP = 8.0f; // between the light and the firmware text
constexpr float BAR_HEIGHT = 3.0f;
constexpr float BAR_OFFSET = 2.0f; // below the status line
constexpr std::size_t LINE_SIZE = 64;

bool lit(const MidiActivity& activity, Instant now) {
    return activity.last_at && now - *activity.last_at < ACTIVITY_BLINK;
}

// "Last messages from the unit:" and one line per message, newest first.
std::string_view recent_text(std::span<char> buffer, const EditorApp& app) {
    std::size_t used = 0;
    const auto append = [&](std::string_view part) {
        const std::size_t n = std::min(part.size(), buffer.size() - 1 - used);
        std::memcpy(buffer.data() + used, part.data(), n);
        used += n;
    };
    if (app.activity.count == 0) {
        append("No messages from the unit yet. Play a pad, knob or fader to see them here.");
    } else {
        append("Last messages from the unit, newest first:");
        std::array<char, LINE_SIZE> line{};
        for (std::size_t k = 0; k < app.activity.count; ++k) {
            append("\n");
            append(describe_message(line, recent_message(app.activity, k), app.naming));
        }
    }
    buffer[used] = '\0';
    return std::string_view(buffer.data(), used);
}

} // namespace

void activity_light(EditorApp& app, float row_top, float row_bottom,
                    std::optional<float> firmware_x) {
    ImGuiWindow& window = *ImGui::GetCurrentWindow();
    const float right = window.WorkRect.Max.x;
    const float centre_x =
        firmware_x ? *firmware_x - LIGHT_GAP - LIGHT_RADIUS : right - LIGHT_RADIUS;
    const float centre_y = (row_top + row_bottom) / 2;
    const Instant now = std::chrono::steady_clock::now();
    const bool on = lit(app.activity, now);

    ImDrawList& draw = *ImGui::GetWindowDrawList();
    draw.AddCircleFilled(ImVec2(centre_x, centre_y), LIGHT_RADIUS,
                         packed(on ? colour::GREEN : colour::BODY));
    draw.AddCircle(ImVec2(centre_x, centre_y), LIGHT_RADIUS,
                   packed(on ? colour::GREEN : colour::RULE));
    // Off again on time without input.
    if (on) {
        const Instant off = *app.activity.last_at + ACTIVITY_BLINK;
        if (!app.repaint_at || off < *app.repaint_at) app.repaint_at = off;
    }

    // An item without layout: hover and exposure only.
    const ImRect box(centre_x - LIGHT_RADIUS - 2, row_top, centre_x + LIGHT_RADIUS + 2, row_bottom);
    ImGui::ItemAdd(box, ImGui::GetID("##activity"), nullptr, ImGuiItemFlags_NoNav);
    expose_last_item("light", "MIDI activity", on ? "on" : "off");
    const Box explained{box.Min.x, box.Min.y, box.Max.x, box.Max.y};
    const ImVec2 pointer = ImGui::GetIO().MousePos;
    if (box.Contains(pointer)) {
        std::array<char, (RECENT_MESSAGES + 1) * LINE_SIZE> text{};
        hover_text(recent_text(text, app), explained);
    }
}

void progress_bar(const EditorApp& app, float status_bottom) {
    if (!app.progress || app.progress->total == 0) return;
    ImGuiWindow& window = *ImGui::GetCurrentWindow();
    const float left = window.WorkRect.Min.x;
    const float right = window.WorkRect.Max.x;
    const float y = status_bottom + BAR_OFFSET;
    const float fraction = std::min(1.0f, static_cast<float>(app.progress->done) /
                                              static_cast<float>(app.progress->total));
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    // The panel's margin below the row holds the bar; its clipping would hide it.
    draw.PushClipRect(window.Rect().Min, window.Rect().Max, false);
    draw.AddRectFilled(ImVec2(left, y), ImVec2(right, y + BAR_HEIGHT), packed(colour::WELL), 1.5f);
    draw.AddRectFilled(ImVec2(left, y), ImVec2(left + (right - left) * fraction, y + BAR_HEIGHT),
                       packed(colour::AMBER), 1.5f);
    draw.PopClipRect();

    const ImRect bar(left, y, right, y + BAR_HEIGHT);
    ImGui::ItemAdd(bar, ImGui::GetID("##progress"), nullptr, ImGuiItemFlags_NoNav);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%zu / %zu", app.progress->done, app.progress->total);
    expose_last_item("progress", "Progress", shown);
}

} // namespace padloom
