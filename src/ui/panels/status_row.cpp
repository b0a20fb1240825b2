#include "editor/slot_names.h"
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
constexpr float HINT_SIZE = 12.0f;

Rgb tone_colour(StatusTone tone) {
    switch (tone) {
    case StatusTone::Success:
        return colour::GREEN;
    case StatusTone::Failure:
        return colour::RED;
    // Leaves the switch for the muted colour below, which also serves a value outside the listed
    // tones.
    case StatusTone::Neutral:
        break;
    }
    return colour::MUTED;
}

// A one-line text item as high as the row, its text centred vertically.
void row_text(FontFace face, float size, Rgb colour, std::string_view text, float row_height,
              std::string_view role, std::string_view value = {}) {
    const float width = text_width(face, size, text);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, row_height));
    draw_text(*ImGui::GetWindowDrawList(), face, size, at.x, at.y + row_height / 2,
              Anchor::LeftCentre, colour, text);
    expose_last_item(role, text, value);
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
    // With a right edge of 800, a cursor at 8, a version 100 wide and a spacing of 8, the status
    // gets 684.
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
    // Exposes the whole status, even where the drawn line is cut.
    expose_last_item("status", app.status_text);
    // The line reports what a control just did: no control's hover text covers it.
    const Box line_box = last_item_box();
    const float window_x = ImGui::GetWindowPos().x;
    keep_hover_texts_clear_of(
        {window_x, line_box.y0, window_x + ImGui::GetWindowWidth(), line_box.y1});
    if (line.cut) hover_text(app.status_text, line_box);
    if (!firmware[0]) return;

    ImGui::SameLine();
    // Right-aligned, but never moved back over the status: if the line already ends past that
    // point, the version follows it.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), right - firmware_width));
    ImGui::TextDisabled("%s", firmware);
    expose_last_item("firmware", firmware);
}

// A hint about what the unit plays, at the right end of the header: it is
// about the preset shown, and leaves the status line's result alone.
void header_hint(const std::string& hint, float right, float height) {
    ImGui::SameLine();
    const float left = ImGui::GetCursorPosX();
    const Elided line = elide(hint, std::max(right - left, 0.0f), [](std::string_view t) {
        return text_width(FontFace::Regular, HINT_SIZE, t);
    });
    char cut[256];
    const std::string_view shown = shown_line(line, cut);
    ImGui::SetCursorPosX(std::max(left, right - text_width(FontFace::Regular, HINT_SIZE, shown)));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(text_width(FontFace::Regular, HINT_SIZE, shown), height));
    draw_text(*ImGui::GetWindowDrawList(), FontFace::Regular, HINT_SIZE, at.x, at.y + height / 2,
              Anchor::LeftCentre, colour::MUTED, shown);
    expose_last_item("hint", hint);
    if (line.cut) hover_text(hint, last_item_box());
}

void preset_header(EditorApp& app) {
    const std::size_t slot = app.selected_preset;
    const float height = HEADER_SIZE * 1.2f;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    const std::string& hint = app.activity.said;
    const float mark_room = app.unwritten[slot]
                                ? text_width(FontFace::Regular, MARK_SIZE, "not written") + spacing
                                : 0.0f;
    // The hint takes at most half the row; the title is cut first.
    const float hint_room = hint.empty()
                                ? 0.0f
                                : std::min(text_width(FontFace::Regular, HINT_SIZE, hint) + spacing,
                                           ImGui::GetContentRegionAvail().x / 2);
    const float room = std::max(ImGui::GetContentRegionAvail().x - mark_room - hint_room, 1.0f);
    if (app.slot_rename && app.slot_rename->in_header && app.slot_rename->slot == slot) {
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (height - ImGui::GetFrameHeight()) / 2);
        slot_name_box(app, std::min(room, 320.0f));
    } else {
        // Composed in place: the header is drawn every frame and allocates nothing.
        char title[SLOT_NAME_LIMIT + 32];
        if (app.slot_names[slot].empty())
            std::snprintf(title, sizeof title, "Preset %zu", slot + 1);
        else
            std::snprintf(title, sizeof title, "Preset %zu \u00B7 %s", slot + 1,
                          app.slot_names[slot].c_str());
        const Elided line = elide(title, room, [](std::string_view t) {
            return text_width(FontFace::Strong, HEADER_SIZE, t);
        });
        char cut[sizeof title + 4];
        row_text(FontFace::Strong, HEADER_SIZE, colour::TEXT, shown_line(line, cut), height,
                 "header");
        if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            begin_slot_rename(app, slot, true);
        if (line.cut) hover_text(title, last_item_box());
    }
    if (app.unwritten[slot]) {
        ImGui::SameLine();
        // Marked because the unit's copy is not known, or because it differs.
        const bool unknown = unknown_on_unit(app, slot);
        row_text(FontFace::Regular, MARK_SIZE, colour::CORAL, "not written", height, "header",
                 unknown ? UNIT_NOT_READ : "");
        if (unknown) hover_text(UNIT_NOT_READ_WHY, last_item_box());
    }
    if (!hint.empty()) header_hint(hint, right, height);
}

} // namespace padloom
