#include "ui/accessibility.h"
#include "ui/editor_colours.h"
#include "ui/font_table.h"
#include "ui/hover_text.h"
#include "ui/panels/panels.h"
#include "ui/text_fit.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace padloom {

namespace {

constexpr float HEADER_SIZE = 22.0f;
constexpr float MARK_SIZE = 12.0f;

Rgb tone_colour(StatusTone tone) {
    switch (tone) {
    case StatusTone::Success:
        return colour::GREEN;
    case StatusTone::Failure:
        return colour::RED;
    case StatusTone::Neutral:
        break;
    }
    return colour::MUTED;
}

// A one-line text item as high as the row, its text centred vertically.
void row_text(FontFace face, float size, Rgb colour, std::string_view text, float row_height,
              std::string_view role) {
    const float width = text_width(face, size, text);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, row_height));
    draw_text(*ImGui::GetWindowDrawList(), face, size, at.x, at.y + row_height / 2,
              Anchor::LeftCentre, colour, text);
    expose_last_item(role, text);
}

} // namespace

void status_row(const EditorApp& app) {
    // The version sits at the right end of the row; a long status is cut short
    // before it, never pushing it out of the window, and shown whole on hover.
    // Composed in place: the row is drawn every frame and allocates nothing.
    char firmware[64] = "";
    if (app.firmware_version)
        std::snprintf(firmware, sizeof firmware, "firmware %s", app.firmware_version->c_str());
    const float firmware_width = firmware[0] ? ImGui::CalcTextSize(firmware).x : 0.0f;
    const float right = ImGui::GetWindowContentRegionMax().x;
    const float room = right - ImGui::GetCursorPosX() -
                       (firmware[0] ? firmware_width + ImGui::GetStyle().ItemSpacing.x : 0.0f);
    const Elided line = elide(app.status_text, std::max(room, 0.0f), [](std::string_view t) {
        return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
    });
    char buffer[512];
    const std::string_view shown = shown_line(line, buffer);
    ImGui::PushStyleColor(ImGuiCol_Text, packed(tone_colour(app.status_tone)));
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopStyleColor();
    expose_last_item("status", app.status_text);
    // The line reports what a control just did: no control's hover text covers it.
    const Box line_box = last_item_box();
    const float window_x = ImGui::GetWindowPos().x;
    keep_hover_texts_clear_of(
        {window_x, line_box.y0, window_x + ImGui::GetWindowWidth(), line_box.y1});
    if (line.cut) hover_text(app.status_text, line_box);
    if (!firmware[0]) return;

    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - firmware_width));
    ImGui::TextDisabled("%s", firmware);
    expose_last_item("firmware", firmware);
}

void preset_header(const EditorApp& app) {
    const std::string title = "Preset " + std::to_string(app.selected_preset + 1);
    const float height = HEADER_SIZE * 1.2f;
    row_text(FontFace::Strong, HEADER_SIZE, colour::TEXT, title, height, "header");
    if (!app.unwritten[app.selected_preset]) return;
    ImGui::SameLine();
    row_text(FontFace::Regular, MARK_SIZE, colour::CORAL, "not written", height, "header");
}

} // namespace padloom
