/*
 * Draws the selected preset's own settings as a row of label-and-widget pairs that flows onto
 * further lines in a narrow window. Each pair goes through begin_pair, the widget and explain_pair
 * in that order, with the label's box carried from the first to the last. The widgets edit the
 * bank in place, and a change in any of them marks the preset as unwritten.
 */
#include "app/field_help.h"
#include "app/hover_text.h"
#include "app/panels/panels.h"
#include "app/widgets.h"
#include "protocol/labels.h"

#include <imgui.h>

namespace padloom {

namespace {

constexpr float NUMBER_WIDTH = 48;
constexpr float CHOICE_WIDTH = 72;

// Starts a label-and-widget pair on this line, or on the next when it would
// run past the right edge. Returns the label's box.
Box begin_pair(const char* label, float widget_width, bool first) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width = ImGui::CalcTextSize(label).x + style.ItemSpacing.x + widget_width;
    if (!first) {
        ImGui::SameLine();
        // Window-local content edge turned into screen coordinates, to match the cursor position
        // compared with it.
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        // SameLine has already moved the cursor to where the pair would start; NewLine takes that
        // back. With the edge at 400 and the cursor at 300, a label of 60, a gap of 8 and a widget
        // of 48 would end at 416, so the pair wraps.
        if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    const Box shown = last_item_box();
    ImGui::SameLine();
    // Applies to the next item alone, so the widget must be the first thing submitted after this
    // function.
    ImGui::SetNextItemWidth(widget_width);
    return shown;
}

// Explains a pair while the pointer is over its label or its widget.
void explain_pair(std::string_view help_key, Box label) {
    hover_text(field_help(help_key), joined(label, last_item_box()));
}

} // namespace

void settings_row(EditorApp& app) {
    // Before a bank is loaded the row is still drawn, greyed out and without accepting input, so
    // the layout doesn't jump on loading.
    ImGui::BeginDisabled(!app.bank_loaded);
    Preset& preset = app.bank[app.selected_preset];
    bool changed = false;

    Box label = begin_pair("Channel", CHOICE_WIDTH, true);
    changed |= choice_box("##gch", preset_channel_label(preset.channel), preset.channel,
                          preset_channel_options, "Preset/Channel");
    explain_pair("Preset/Channel", label);
    label = begin_pair("Transpose", NUMBER_WIDTH, false);
    changed |= number_field("##transpose", preset.transpose, -24, 24, "Preset/Transpose");
    explain_pair("Preset/Transpose", label);
    label = begin_pair("Vel. curve", NUMBER_WIDTH, false);
    changed |= number_field("##curve", preset.velocity_curve, 1, 12, "Preset/Vel. curve");
    explain_pair("Preset/Vel. curve", label);
    label = begin_pair("Pressure", NUMBER_WIDTH, false);
    changed |= number_field("##pressure", preset.pressure, 1, 3, "Preset/Pressure");
    explain_pair("Preset/Pressure", label);
    label = begin_pair("Vel. mode", CHOICE_WIDTH, false);
    changed |= choice_box("##vm", velocity_mode_label(preset.velocity_mode), preset.velocity_mode,
                          velocity_mode_options, "Preset/Vel. mode");
    explain_pair("Preset/Vel. mode", label);

    ImGui::EndDisabled();
    if (changed) app.unwritten[app.selected_preset] = true;
}

} // namespace padloom
