/*
 * Draws two lines of text about the application's state: the status message with the firmware
 * version, and the selected preset's title with its unwritten mark. Both functions take the state
 * as const and only display it. Each piece of text is also exposed under a role right after its
 * item is submitted. The title and mark go through row_text, which lets fonts of different sizes
 * share one centre line.
 */
#include "app/editor_colours.h"
#include "app/panels/panels.h"
#include "app/platform/accessibility.h"
#include "app/platform/fonts.h"
#include "app/widgets.h"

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
    // Text put on the draw list takes no layout space and creates no item. The Dummy reserves the
    // area, moves the cursor on and is the item that gets exposed.
    ImGui::Dummy(ImVec2(width, row_height));
    draw_text(*ImGui::GetWindowDrawList(), face, size, at.x, at.y + row_height / 2,
              Anchor::LeftCentre, colour, text);
    expose_last_item(role, text);
}

} // namespace

void status_row(const EditorApp& app) {
    ImGui::PushStyleColor(ImGuiCol_Text, packed(tone_colour(app.status_tone)));
    ImGui::TextUnformatted(app.status_text.c_str());
    ImGui::PopStyleColor();
    expose_last_item("status", app.status_text);
    if (!app.firmware_version) return;

    // The version sits at the right end of the row; a long status pushes it on.
    // Composed in place: the row is drawn every frame and allocates nothing.
    char text[64];
    // A long version is cut to fit: 63 characters, less the 9 of "firmware ", leave 54.
    std::snprintf(text, sizeof text, "firmware %s", app.firmware_version->c_str());
    const std::string_view firmware = text;
    const float width = ImGui::CalcTextSize(firmware.data(), firmware.data() + firmware.size()).x;
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine();
    // Taking the larger position keeps the version from covering the status. With the edge at 600
    // and a width of 90 it starts at 510, but if the status reaches 540 it starts there.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - width));
    // TextDisabled expects a format, so the "%s" makes a percent sign in the version print as
    // itself.
    ImGui::TextDisabled("%s", text);
    expose_last_item("firmware", firmware);
}

void preset_header(const EditorApp& app) {
    const std::string title = "Preset " + std::to_string(app.selected_preset + 1);
    // Both texts get this height, 26.4, so the 12-high mark is centred on the 22-high title.
    const float height = HEADER_SIZE * 1.2f;
    row_text(FontFace::Strong, HEADER_SIZE, colour::TEXT, title, height, "header");
    if (!app.unwritten[app.selected_preset]) return;
    ImGui::SameLine();
    row_text(FontFace::Regular, MARK_SIZE, colour::CORAL, "not written", height, "header");
}

} // namespace padloom
