/*
 * Draws three rows of edits, each a label, a field and a button that applies the field's value
 * through an action on the app. The fields only change values kept in the app; the preset data is
 * left to the button's action. Every row follows the same order: label, field width, field, hover
 * explanation, button. The explanation has to sit between field and button, because it takes the
 * last item's box as the field's.
 */
#include "editor/actions.h"
#include "editor/field_help.h"
#include "ui/accessibility.h"
#include "ui/hover_text.h"
#include "ui/panels/panels.h"
#include "ui/style.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace padloom {

namespace {

// Values count from 0 and labels from 1, so value 0 reads "1". The counter is one byte:
// PRESET_COUNT must stay at or below 255 for the loop to end.
std::vector<Option<std::uint8_t>> copy_target_options() {
    std::vector<Option<std::uint8_t>> options;
    options.reserve(PRESET_COUNT);
    for (std::uint8_t i = 0; i < PRESET_COUNT; ++i) options.push_back({i, std::to_string(i + 1)});
    return options;
}

// The label, then the widget and its button on the same line while all three
// fit the panel, else on the next. Returns the label's box, for the row's hover text.
Box row_label(const char* label, float widget_width, const char* button) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // With a label of 130, a field of 56, button text of 35, padding 4 and spacing 8, the row
    // needs 130 + 56 + 35 + 8 + 16 = 245 pixels.
    const float whole = ImGui::CalcTextSize(label).x + widget_width +
                        ImGui::CalcTextSize(button, nullptr, true).x + 2 * style.FramePadding.x +
                        2 * style.ItemSpacing.x;
    ImGui::AlignTextToFramePadding();
    plain_label(label);
    const Box shown = last_item_box();
    // The cursor is already on the next line here, so this compares against a full line, not the
    // rest of the label's.
    if (whole <= ImGui::GetContentRegionAvail().x) ImGui::SameLine();
    return shown;
}

// Explains a row while the pointer is over its label or its field.
void explain_row(const char* label, Box shown) {
    hover_text(field_help(label), joined(shown, last_item_box()));
}

bool row_button(const char* id, std::string_view name) {
    const float width =
        ImGui::CalcTextSize(id, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
    // Joins the field's line first to learn what is left of it, then breaks the line if the button
    // does not fit.
    ImGui::SameLine();
    if (width > ImGui::GetContentRegionAvail().x) ImGui::NewLine();
    const bool clicked = ImGui::Button(id);
    outline_item_state();
    expose_last_item("button", name);
    return clicked;
}

constexpr float FIELD_WIDTH = 56;

// A widget's width, narrowed to what is left of the line.
float fitted(float width) {
    // Never zero or negative, which ImGui would read as a default or right-aligned width.
    return std::min(width, std::max(ImGui::GetContentRegionAvail().x, 1.0f));
}
constexpr float CHOICE_WIDTH = 80;

} // namespace

void quick_edits(EditorApp& app) {
    const bool enabled = app.bank_loaded;
    ImGui::BeginDisabled(!enabled);

    Box label = row_label("Pads chromatic from", FIELD_WIDTH, "Apply");
    ImGui::SetNextItemWidth(fitted(FIELD_WIDTH));
    note_field("##chromatic", app.chromatic_start, CHROMATIC_START_MAX, app.naming,
               "Pads chromatic from");
    explain_row("Pads chromatic from", label);
    if (row_button("Apply##chromatic", "Pads chromatic from/Apply")) pads_chromatic(app);

    label = row_label("All pads channel", CHOICE_WIDTH, "Apply");
    ImGui::SetNextItemWidth(fitted(CHOICE_WIDTH));
    channel_field(app.all_pads_channel, "##allch", "All pads channel");
    explain_row("All pads channel", label);
    if (row_button("Apply##channel", "All pads channel/Apply")) all_pads_channel(app);

    label = row_label("Copy to preset", CHOICE_WIDTH, "Copy");
    ImGui::SetNextItemWidth(fitted(CHOICE_WIDTH));
    // The choice box edits this clamped copy; the app's value is replaced only when a choice is
    // made.
    std::uint8_t target = static_cast<std::uint8_t>(std::min(app.copy_target, PRESET_COUNT - 1));
    std::array<char, 4> shown{};
    std::snprintf(shown.data(), shown.size(), "%u", unsigned{target} + 1);
    if (choice_box("##copy", shown.data(), target, copy_target_options, "Copy to preset"))
        app.copy_target = target;
    explain_row("Copy to preset", label);
    if (row_button("Copy##copy", "Copy to preset/Copy")) copy_to_target(app);

    ImGui::EndDisabled();
}

} // namespace padloom
