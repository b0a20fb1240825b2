/*
 * Places explanatory text beside the box it explains and draws it as a tooltip. hover_text tests
 * the pointer against the box, measures the wrapped text and has place_hover_text pick a side
 * within the main viewport's work area. Callers collect boxes with last_item_box directly after an
 * item and merge them with joined, so that one text can serve a label and its widget. Nothing is
 * stored between frames: the text shows for as long as it is submitted.
 */
#include "app/hover_text.h"

#include "app/platform/accessibility.h"

#include <imgui.h>

#include <algorithm>

namespace padloom {

namespace {

// The upper limit is applied first and the lower one last, so low wins when the span doesn't fit:
// slid(90, 30, 0, 100) gives 70, while a size of 120 gives 0 and runs past the end.
float slid(float start, float size, float low, float high) {
    return std::max(low, std::min(start, high - size));
}

} // namespace

Box place_hover_text(Box explained, float width, float height, Box bounds) {
    const float x = slid(explained.x0, width, bounds.x0, bounds.x1);
    const float y = slid(explained.y0, height, bounds.y0, bounds.y1);
    // Room left on each side once the gap is taken; it turns negative when the box touches or
    // crosses that edge.
    const float below = bounds.y1 - (explained.y1 + HOVER_GAP);
    const float above = explained.y0 - HOVER_GAP - bounds.y0;
    const float right = bounds.x1 - (explained.x1 + HOVER_GAP);
    const float left = explained.x0 - HOVER_GAP - bounds.x0;
    if (below >= height)
        return {x, explained.y1 + HOVER_GAP, x + width, explained.y1 + HOVER_GAP + height};
    if (above >= height)
        return {x, explained.y0 - HOVER_GAP - height, x + width, explained.y0 - HOVER_GAP};
    if (right >= width)
        return {explained.x1 + HOVER_GAP, y, explained.x1 + HOVER_GAP + width, y + height};
    if (left >= width)
        return {explained.x0 - HOVER_GAP - width, y, explained.x0 - HOVER_GAP, y + height};
    // No side has room: the roomier of below and above, inside the window.
    const float top =
        below >= above ? slid(explained.y1 + HOVER_GAP, height, bounds.y0, bounds.y1) : bounds.y0;
    return {x, top, x + width, top + height};
}

Box last_item_box() {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    return {min.x, min.y, max.x, max.y};
}

Box joined(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void hover_text(std::string_view text, Box explained) {
    if (text.empty()) return;
    const ImGuiIO& io = ImGui::GetIO();
    // A held button or an open popup suppresses the text, so it can't cover a drag or a list being
    // chosen from.
    if (ImGui::IsAnyMouseDown() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return;
    const ImVec2 pointer = io.MousePos;
    if (pointer.x < explained.x0 || pointer.x >= explained.x1 || pointer.y < explained.y0 ||
        pointer.y >= explained.y1)
        return;
    // Only the window under the pointer explains, not one hidden behind it.
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows |
                                ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        return;

    const ImGuiStyle& style = ImGui::GetStyle();
    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    const Box bounds{viewport.WorkPos.x, viewport.WorkPos.y,
                     viewport.WorkPos.x + viewport.WorkSize.x,
                     viewport.WorkPos.y + viewport.WorkSize.y};
    // The padding on both sides and two more pixels come off the work area's width, so the padded
    // tooltip still fits inside it.
    const float wrap = std::min(HOVER_WRAP, bounds.width() - 2 * style.WindowPadding.x - 2);
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap);
    const float width = size.x + 2 * style.WindowPadding.x;
    const float height = size.y + 2 * style.WindowPadding.y;
    const Box placed = place_hover_text(explained, width, height, bounds);

    // Position and size apply to the next window begun, so both must precede BeginTooltip;
    // otherwise ImGui would place it near the pointer.
    ImGui::SetNextWindowPos(ImVec2(placed.x0, placed.y0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::BeginTooltip();
    // The wrap position is window-local, hence the cursor offset. Lines must break at the width
    // measured above, or the fixed height wouldn't match the text.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    expose_last_item("hover", text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

void pointer_hover_text(std::string_view text) {
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    expose_last_item("hover", text);
    ImGui::EndTooltip();
}

} // namespace padloom
