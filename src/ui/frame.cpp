#include "ui/frame.h"

#include "editor/library_actions.h"
#include "editor/undo_history.h"
#include "editor/worker_events.h"
#include "ui/accessibility.h"
#include "ui/editor_colours.h"
#include "ui/number_entry.h"
#include "ui/panels/panels.h"
#include "ui/shortcuts.h"
#include "ui/style.h"
#include "ui/surface_geometry.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace padloom {

namespace {

// ---- Panels ----------------------------------------------------------------

constexpr float LEFT_WIDTH = 160.0f;
constexpr float RIGHT_MIN_WIDTH = 96.0f;
constexpr float CENTRAL_MARGIN_X = 20.0f;
constexpr float TOP_MIN_HEIGHT = 20.0f;
constexpr float SPLITTER_GRAB = 6.0f;

struct PanelFrame {
    Rgb fill;
    ImVec2 margin;
    bool outline;
};

constexpr ImGuiWindowFlags PANEL_FLAGS = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;

// Begins a panel window; End() must follow whatever this returns.
void begin_panel(const char* id, const PanelFrame& frame, ImGuiWindowFlags extra) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, frame.margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, frame.outline ? 1.0f : 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, packed(frame.fill));
    ImGui::Begin(id, nullptr, PANEL_FLAGS | extra);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

// A one-point line along one edge of the current window, outside its content
// clipping, on the whole pixels that start at `from` (ImGui adds half a pixel).
void edge_line(ImVec2 from, ImVec2 to, Rgb colour) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->DrawList->PushClipRect(window->Rect().Min, window->Rect().Max, false);
    window->DrawList->AddLine(ImVec2(to_pixel(from.x), to_pixel(from.y)),
                              ImVec2(to_pixel(to.x), to_pixel(to.y)), packed(colour), 1.0f);
    window->DrawList->PopClipRect();
}

float top_panel(EditorApp& app, const ImGuiViewport& viewport) {
    ImGui::SetNextWindowPos(viewport.WorkPos);
    ImGui::SetNextWindowSizeConstraints(ImVec2(viewport.WorkSize.x, TOP_MIN_HEIGHT),
                                        ImVec2(viewport.WorkSize.x, viewport.WorkSize.y));
    begin_panel("##top_panel", {colour::PANEL, ImVec2(14, 8), true},
                ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoScrollbar);
    top_bar(app);
    const ImVec2 pos = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const float bottom = pos.y + size.y - 1.0f;
    edge_line(ImVec2(pos.x, bottom), ImVec2(pos.x + size.x, bottom), colour::RULE);
    ImGui::End();
    return size.y;
}

void left_panel(EditorApp& app, ImVec2 pos, float height) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(ImVec2(LEFT_WIDTH, height));
    // Rows that do not fit scroll, with the scroll bar in sight.
    begin_panel("##left_panel", {colour::PANEL, ImVec2(10, 8), false}, 0);
    preset_list_panel(app);
    const float right = pos.x + LEFT_WIDTH - 1.0f;
    edge_line(ImVec2(right, pos.y), ImVec2(right, pos.y + height), colour::RULE);
    ImGui::End();
}

// The right panel's left edge doubles as a splitter the user drags.
void right_panel_splitter(EditorApp& app, ImVec2 pos, float height, float max_width) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImRect grab(pos.x, pos.y, pos.x + SPLITTER_GRAB, pos.y + height);
    const ImGuiID id = window->GetID("##right_splitter");
    ImGui::PushClipRect(window->Rect().Min, window->Rect().Max, false);
    bool hovered = false;
    bool held = false;
    if (ImGui::ItemAdd(grab, id, nullptr, ImGuiItemFlags_NoNav))
        ImGui::ButtonBehavior(grab, id, &hovered, &held, ImGuiButtonFlags_None);
    ImGui::PopClipRect();
    if (hovered || held) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    if (held) {
        app.right_panel_width = std::clamp(app.right_panel_width - ImGui::GetIO().MouseDelta.x,
                                           RIGHT_MIN_WIDTH, max_width);
    }
    const Rgb line = held ? colour::AMBER : hovered ? colour::BRASS : colour::RULE;
    edge_line(ImVec2(pos.x, pos.y), ImVec2(pos.x, pos.y + height), line);
}

// The inspector, the library and a comparison share the right panel. A tab
// chosen by an action (a comparison arriving) is selected once; the user's
// clicks choose otherwise.
void right_tabs(EditorApp& app) {
    LibraryView& view = app.library_view;
    if (!ImGui::BeginTabBar("##right_tabs", ImGuiTabBarFlags_FittingPolicyResizeDown)) return;
    struct Tab {
        const char* label;
        RightTab tab;
        void (*draw)(EditorApp&);
    };
    static constexpr Tab TABS[] = {{"Inspector", RightTab::Inspector, inspector_panel},
                                   {"Library", RightTab::Library, library_panel},
                                   {"Compare", RightTab::Compare, compare_panel}};
    const bool chosen_by_action = view.tab != view.drawn_tab;
    const RightTab drawn_before = view.drawn_tab;
    for (const Tab& tab : TABS) {
        const ImGuiTabItemFlags flags =
            chosen_by_action && tab.tab == view.tab ? ImGuiTabItemFlags_SetSelected : 0;
        const bool open = ImGui::BeginTabItem(tab.label, nullptr, flags);
        expose_last_item("tab", tab.label, open ? "1" : "0");
        if (!open) continue;
        if (!chosen_by_action) view.tab = tab.tab;
        view.drawn_tab = tab.tab;
        tab.draw(app);
        ImGui::EndTabItem();
    }
    ImGui::EndTabBar();
    // The library's fields are not drawn from now on: what was typed there is kept.
    if (drawn_before == RightTab::Library && view.drawn_tab != RightTab::Library)
        keep_typed_details(app);
}

void right_panel(EditorApp& app, ImVec2 pos, ImVec2 size, float max_width) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    begin_panel("##right_panel", {colour::PANEL, ImVec2(14, 10), false}, 0);
    right_tabs(app);
    right_panel_splitter(app, pos, size.y, max_width);
    ImGui::End();
}

void central_panel(EditorApp& app, ImVec2 pos, ImVec2 size) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    begin_panel("##central_panel", {colour::BACKDROP, ImVec2(CENTRAL_MARGIN_X, 14), false},
                ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    preset_header(app);
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 2.0f);
    settings_row(app); // greyed by itself until a bank is loaded
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 12.0f);
    ImGui::BeginChild("##surface", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    surface_view(app);
    ImGui::EndChild();
    ImGui::End();
}

} // namespace

void top_bar(EditorApp& app) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4.0f);
    toolbar(app);
    status_row(app);
    // The row's last item is the firmware text when one is shown, else the status.
    const float row_top = ImGui::GetItemRectMin().y;
    const float row_bottom = ImGui::GetItemRectMax().y;
    activity_light(app, row_top, row_bottom,
                   app.firmware_version ? std::optional(ImGui::GetItemRectMin().x) : std::nullopt);
    progress_bar(app, row_bottom);
    // 2 points below the status row, counted into the panel's height.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 2.0f);
    ImGui::Dummy(ImVec2(0, 0));
}

namespace {

// A button or key pressed, held or let go in this frame, or the wheel turned.
bool hands_on_window() {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseWheel != 0.0f || io.MouseWheelH != 0.0f || io.InputQueueCharacters.Size > 0)
        return true;
    for (int b = 0; b < IM_ARRAYSIZE(io.MouseDown); ++b)
        if (io.MouseDown[b] || io.MouseReleased[b]) return true;
    for (const bool down : io.KeysDown)
        if (down) return true;
    return false;
}

} // namespace

void update(EditorApp& app) {
    begin_exposed_frame();
    app.typing_into_field = typing_open();
    // Before the unit's news: a click in this frame was aimed at what the last frame showed.
    if (hands_on_window()) app.hands_on_at = std::chrono::steady_clock::now();
    apply_waiting_events(app);
    begin_frame_edits(app);
    keyboard_shortcuts(app);

    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    // Whole points below the top panel, so the panels' edges fall on pixels.
    const float top = std::ceil(top_panel(app, viewport));
    const ImVec2 origin(viewport.WorkPos.x, viewport.WorkPos.y + top);
    const ImVec2 rest(viewport.WorkSize.x, std::max(viewport.WorkSize.y - top, 1.0f));
    // The right panel yields to the surface: the central panel keeps room for the
    // smallest surface and a vertical scroll bar beside it.
    const float central_min = 2 * CENTRAL_MARGIN_X + surface_width(sizes_for_unit(UNIT_MIN)) +
                              ImGui::GetStyle().ScrollbarSize;
    const float max_right = std::max(RIGHT_MIN_WIDTH, rest.x - LEFT_WIDTH - central_min);
    // The shown width respects the window; the chosen one is kept for a wider window.
    const float right = std::clamp(app.right_panel_width, RIGHT_MIN_WIDTH, max_right);

    left_panel(app, origin, rest.y);
    right_panel(app, ImVec2(origin.x + rest.x - right, origin.y), ImVec2(right, rest.y), max_right);
    central_panel(app, ImVec2(origin.x + LEFT_WIDTH, origin.y),
                  ImVec2(std::max(rest.x - LEFT_WIDTH - right, 1.0f), rest.y));
    confirm_dialog(app);
    quit_dialog(app);
    end_frame_edits(app, ImGui::GetActiveID());
    end_exposed_frame();
}

} // namespace padloom
