#include "ui/style.h"

#include "ui/editor_colours.h"

#include <imgui.h>

#include <cmath>

namespace padloom {

namespace {
// Dimmed ("weak") text: MUTED taken 40 % of the way to the panel fill, still opaque.
constexpr Rgb WEAK_TEXT = rgb(0x706758);

ImVec4 vec(Rgb c) {
    return ImVec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f);
}
} // namespace

// How the widget-state table maps onto ImGui:
// - non-interactive (windows, labels, separators): WindowBg/PopupBg PANEL, Border and
//   Separator RULE at 1 pt; labels drawn by the shell pick MUTED themselves.
// - inactive / hovered / pressed fills: FrameBg, Button and the Header colours take
//   BODY / HOVER / BRONZE; Text is TEXT for every interactive widget. ImGui has a
//   single Border colour, so the hovered (BRASS) and pressed (AMBER) outlines are
//   drawn over the item by outline_item_state().
// - selection: Header and TextSelectedBg OLIVE; NavHighlight AMBER.
// - faint / sunken backgrounds: ScrollbarBg WELL, TableRowBgAlt BODY.
// - windows rounded 12, frames, popups and grabs 8; item spacing 8 x 6.
// - ImGui has no minimum widget height: a frame is font size + 2 x FramePadding.y
//   high, so the vertical padding is (26 - 13.5) / 2 to make buttons, boxes and
//   fields 26 high; the horizontal padding is 11.
void setup_style() {
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    ImVec4* c = style.Colors;

    c[ImGuiCol_Text] = vec(colour::TEXT);
    c[ImGuiCol_TextDisabled] = vec(WEAK_TEXT);
    c[ImGuiCol_WindowBg] = vec(colour::PANEL);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = vec(colour::PANEL);
    c[ImGuiCol_Border] = vec(colour::RULE);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);

    c[ImGuiCol_FrameBg] = vec(colour::BODY);
    c[ImGuiCol_FrameBgHovered] = vec(colour::HOVER);
    c[ImGuiCol_FrameBgActive] = vec(colour::BRONZE);
    c[ImGuiCol_Button] = vec(colour::BODY);
    c[ImGuiCol_ButtonHovered] = vec(colour::HOVER);
    c[ImGuiCol_ButtonActive] = vec(colour::BRONZE);
    c[ImGuiCol_Header] = vec(colour::OLIVE);
    c[ImGuiCol_HeaderHovered] = vec(colour::HOVER);
    c[ImGuiCol_HeaderActive] = vec(colour::BRONZE);

    c[ImGuiCol_TitleBg] = vec(colour::PANEL);
    c[ImGuiCol_TitleBgActive] = vec(colour::BODY);
    c[ImGuiCol_TitleBgCollapsed] = vec(colour::PANEL);
    c[ImGuiCol_MenuBarBg] = vec(colour::PANEL);

    c[ImGuiCol_ScrollbarBg] = vec(colour::WELL);
    c[ImGuiCol_ScrollbarGrab] = vec(colour::RULE);
    c[ImGuiCol_ScrollbarGrabHovered] = vec(colour::BRASS);
    c[ImGuiCol_ScrollbarGrabActive] = vec(colour::AMBER);
    c[ImGuiCol_CheckMark] = vec(colour::TEXT);
    c[ImGuiCol_SliderGrab] = vec(colour::BRASS);
    c[ImGuiCol_SliderGrabActive] = vec(colour::AMBER);

    c[ImGuiCol_Separator] = vec(colour::RULE);
    c[ImGuiCol_SeparatorHovered] = vec(colour::BRASS);
    c[ImGuiCol_SeparatorActive] = vec(colour::AMBER);
    c[ImGuiCol_ResizeGrip] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_ResizeGripHovered] = vec(colour::BRASS);
    c[ImGuiCol_ResizeGripActive] = vec(colour::AMBER);

    c[ImGuiCol_TableHeaderBg] = vec(colour::BODY);
    c[ImGuiCol_TableBorderStrong] = vec(colour::RULE);
    c[ImGuiCol_TableBorderLight] = vec(colour::RULE);
    c[ImGuiCol_TableRowBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_TableRowBgAlt] = vec(colour::BODY);
    c[ImGuiCol_TextSelectedBg] = vec(colour::OLIVE);
    c[ImGuiCol_DragDropTarget] = vec(colour::AMBER);
    c[ImGuiCol_NavHighlight] = vec(colour::AMBER);

    style.WindowRounding = 12.0f;
    style.WindowBorderSize = 1.0f;
    style.ChildRounding = 0.0f;
    style.ChildBorderSize = 1.0f;
    style.PopupRounding = 8.0f;
    style.PopupBorderSize = 1.0f;
    style.FrameRounding = 8.0f;
    style.FrameBorderSize = 1.0f;
    style.GrabRounding = 8.0f;
    style.ItemSpacing = ImVec2(8.0f, 6.0f);
    style.FramePadding = ImVec2(11.0f, (WIDGET_HEIGHT - TEXT_BUTTON) / 2.0f);
}

float outline_inset(float width) {
    return width / 2 - 0.5f;
}

float to_pixel(float x) {
    return std::round(x);
}

void pixel_outline(ImDrawList& draw_list, ImVec2 min, ImVec2 max, unsigned colour, float rounding) {
    // ImGui strokes [min + 0.5, max - 0.5]: whole-pixel corners put a one-point
    // line on the rectangle's outermost pixels.
    draw_list.AddRect(ImVec2(to_pixel(min.x), to_pixel(min.y)),
                      ImVec2(to_pixel(max.x), to_pixel(max.y)), colour, rounding, 0, 1.0f);
}

void outline_item_state() {
    Rgb colour;
    if (ImGui::IsItemActive())
        colour = colour::AMBER;
    else if (ImGui::IsItemHovered())
        colour = colour::BRASS;
    else
        return;
    pixel_outline(*ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                  packed(colour), ImGui::GetStyle().FrameRounding);
}

} // namespace padloom
