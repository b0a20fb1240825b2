/*
 * Shows an explaining text next to a control while the pointer rests on it, placed so that it
 * avoids other boxes where it can. Panels register boxes to keep clear of, and these stay in force
 * for the frame they were registered in and the one after. The drawing function gathers them with
 * the caller's own boxes, measures the text, and asks the placement function for a rectangle.
 * Placement itself uses only its arguments, so it needs no ImGui state.
 */
#include "ui/hover_text.h"

#include "ui/accessibility.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>

namespace padloom {

namespace {

// Keeps a span inside low..high: start 90, size 30 in 0..100 gives 70. A span larger than the
// range starts at low and runs over the high end.
float slid(float start, float size, float low, float high) {
    return std::max(low, std::min(start, high - size));
}

// Boxes that merely share an edge do not overlap.
bool overlap(Box a, Box b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool within(Box inner, Box outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

// The text moved down (step > 0) or up past every clear box it meets; none when
// it then leaves the window, or meets a box around the explained control itself
// (a list whose rows are explained: the text goes beside it).
std::optional<Box> past_clear_boxes(Box text, float step, Box explained, Box bounds,
                                    std::span<const Box> clear) {
    // Each pass moves the text beyond one box, always in the same direction, so one pass per box
    // plus a last one to check the result is enough.
    for (std::size_t tries = 0; tries <= clear.size(); ++tries) {
        const Box* hit = nullptr;
        for (const Box& box : clear)
            if (overlap(text, box)) hit = &box;
        if (!hit) return within(text, bounds) ? std::optional(text) : std::nullopt;
        if (overlap(*hit, explained)) return std::nullopt;
        // Moving down, a text at 100 to 120 that meets a box at 110 to 130 gets its top at 130
        // plus the gap; moving up, its bottom lands the gap above the box.
        const float shift =
            step > 0 ? hit->y1 + HOVER_GAP - text.y0 : hit->y0 - HOVER_GAP - text.y1;
        text.y0 += shift;
        text.y1 += shift;
    }
    return std::nullopt;
}

} // namespace

// Tries below, above, right and left in that order and takes the first that fits. Above and below
// start level with the control's left edge, right and left level with its top, each slid back into
// the window.
Box place_hover_text(Box explained, float width, float height, Box bounds,
                     std::span<const Box> clear) {
    const float x = slid(explained.x0, width, bounds.x0, bounds.x1);
    const float y = slid(explained.y0, height, bounds.y0, bounds.y1);
    const Box below{x, explained.y1 + HOVER_GAP, x + width, explained.y1 + HOVER_GAP + height};
    const Box above{x, explained.y0 - HOVER_GAP - height, x + width, explained.y0 - HOVER_GAP};
    const Box right{explained.x1 + HOVER_GAP, y, explained.x1 + HOVER_GAP + width, y + height};
    const Box left{explained.x0 - HOVER_GAP - width, y, explained.x0 - HOVER_GAP, y + height};
    if (const auto placed = past_clear_boxes(below, 1, explained, bounds, clear)) return *placed;
    if (const auto placed = past_clear_boxes(above, -1, explained, bounds, clear)) return *placed;
    // Unlike above and below, a side position is not moved past a clear box; one overlap rules it
    // out.
    for (const Box& side : {right, left}) {
        const bool covers = std::any_of(clear.begin(), clear.end(),
                                        [&](const Box& box) { return overlap(side, box); });
        if (within(side, bounds) && !covers) return side;
    }
    // No side has room: the roomier of below and above, inside the window.
    const float room_below = bounds.y1 - (explained.y1 + HOVER_GAP);
    const float room_above = explained.y0 - HOVER_GAP - bounds.y0;
    // This last resort ignores the clear boxes and may cover the control. Text taller than the
    // window starts at the window's top.
    const float top = room_below >= room_above
                          ? slid(explained.y1 + HOVER_GAP, height, bounds.y0, bounds.y1)
                          : bounds.y0;
    return {x, top, x + width, top + height};
}

namespace {

// The boxes registered for hover texts to keep clear of, with their frame.
struct ClearBox {
    // Frame numbers count per ImGui context, so they are comparable only within the same one.
    ImGuiContext* context = nullptr;
    int frame = 0;
    Box box;
};
// A box registered every frame takes two slots, since its entry from the last frame is still live
// when the new one is stored. Eight slots thus hold four such boxes.
std::array<ClearBox, 8> clear_boxes{};

} // namespace

void keep_hover_texts_clear_of(Box box) {
    ImGuiContext* context = ImGui::GetCurrentContext();
    const int frame = ImGui::GetFrameCount();
    // The oldest slot, or one of another context, is reused.
    ClearBox* slot = &clear_boxes[0];
    // An entry older than the last frame is free at once; otherwise the search goes on for the
    // lowest frame number.
    for (ClearBox& entry : clear_boxes) {
        if (entry.context != context || entry.frame < frame - 1) {
            slot = &entry;
            break;
        }
        if (entry.frame < slot->frame) slot = &entry;
    }
    *slot = {context, frame, box};
}

// Call it before submitting another item, which would replace ImGui's last item.
Box last_item_box() {
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    return {min.x, min.y, max.x, max.y};
}

// The smallest box that holds both, including any space between them.
Box joined(Box a, Box b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void hover_text(std::string_view text, Box explained, std::span<const Box> clear) {
    if (text.empty()) return;
    const ImGuiIO& io = ImGui::GetIO();
    // Without the any-level flag, ImGui counts only popups opened above the one being drawn, so
    // controls inside an open popup can still explain themselves.
    if (ImGui::IsAnyMouseDown() || ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) return;
    const ImVec2 pointer = io.MousePos;
    // The right and bottom edges are excluded, so of two controls that touch, only one explains
    // itself.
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
    // Leaves room for the padding on both sides: a window 200 points wide with 8 points of padding
    // allows at most 200 - 16 - 2 = 182.
    const float wrap = std::min(HOVER_WRAP, bounds.width() - 2 * style.WindowPadding.x - 2);
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap);
    const float width = size.x + 2 * style.WindowPadding.x;
    const float height = size.y + 2 * style.WindowPadding.y;
    // What the caller names, and the boxes kept clear in this frame and the last.
    std::array<Box, 16> avoid{};
    std::size_t count = 0;
    // The caller's boxes go in first, so they have priority when the 16 places run out.
    for (const Box& box : clear)
        if (count < avoid.size()) avoid[count++] = box;
    const int frame = ImGui::GetFrameCount();
    // Last frame's entries count because a box drawn later in this frame is not registered yet.
    // Those overlapping the control are left out, as they would rule out below and above; the
    // caller's boxes are kept even then, which sends the text beside a list.
    for (const ClearBox& entry : clear_boxes)
        if (entry.context == ImGui::GetCurrentContext() && entry.frame >= frame - 1 &&
            count < avoid.size() && !overlap(entry.box, explained))
            avoid[count++] = entry.box;
    const Box placed = place_hover_text(explained, width, height, bounds,
                                        std::span<const Box>(avoid.data(), count));

    // Position and size apply to the next window begun, so they must be set before the tooltip
    // starts.
    ImGui::SetNextWindowPos(ImVec2(placed.x0, placed.y0));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    ImGui::BeginTooltip();
    // Uses the same wrap width as the measurement, so lines break where the computed height
    // expects them. ImGui takes the position in window coordinates, hence the cursor's x.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    // Has to come right after the text, whose rectangle it records.
    expose_last_item("hover", text);
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

} // namespace padloom
