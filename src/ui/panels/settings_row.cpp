#include "editor/field_help.h"
#include "protocol/labels.h"
#include "ui/hover_text.h"
#include "ui/panels/panels.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <array>
#include <cstdio>

namespace padloom {

namespace {

constexpr float NUMBER_WIDTH = 48;
constexpr float CHOICE_WIDTH = 72;

// Starts a label-and-widget pair on this line, or on the next when it would
// run past the right edge. The label keeps room for the dot of a setting that
// the unit holds differently. Returns the label's box.
Box begin_pair(const char* label, float widget_width, bool first, bool marked) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width =
        ImGui::CalcTextSize(label).x + UNIT_MARK_ROOM + style.ItemSpacing.x + widget_width;
    if (!first) {
        ImGui::SameLine();
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
    }
    ImGui::AlignTextToFramePadding();
    plain_label(label);
    const Box shown = last_item_box();
    if (marked) {
        std::array<char, 48> name{};
        std::snprintf(name.data(), name.size(), "Preset/%s differs from the unit", label);
        unit_mark_after_item(name.data());
    }
    ImGui::SameLine(0, style.ItemSpacing.x + UNIT_MARK_ROOM);
    ImGui::SetNextItemWidth(widget_width);
    return shown;
}

// Explains a pair while the pointer is over its label or its widget.
void explain_pair(std::string_view help_key, Box label) {
    hover_text(field_help(help_key), joined(label, last_item_box()));
}

} // namespace

void settings_row(EditorApp& app) {
    ImGui::BeginDisabled(!app.bank_loaded);
    Preset& preset = app.bank[app.selected_preset];
    const PresetDiff unit = unit_differences(app.unit, preset, app.selected_preset);
    const auto marked = [&](Setting setting) { return unit.differs(setting_field(setting)); };
    bool changed = false;
    // The fields are those of the shown preset, and are identified by it.
    ImGui::PushID(static_cast<int>(app.selected_preset));

    Box label = begin_pair("Channel", CHOICE_WIDTH, true, marked(Setting::Channel));
    changed |= choice_box("##gch", preset_channel_label(preset.channel), preset.channel,
                          preset_channel_options, "Preset/Channel");
    explain_pair("Preset/Channel", label);
    label = begin_pair("Transpose", NUMBER_WIDTH, false, marked(Setting::Transpose));
    changed |= number_field("##transpose", preset.transpose, -24, 24, "Preset/Transpose");
    explain_pair("Preset/Transpose", label);
    label = begin_pair("Vel. curve", NUMBER_WIDTH, false, marked(Setting::VelocityCurve));
    changed |= number_field("##curve", preset.velocity_curve, 1, 12, "Preset/Vel. curve");
    explain_pair("Preset/Vel. curve", label);
    label = begin_pair("Pressure", NUMBER_WIDTH, false, marked(Setting::Pressure));
    changed |= number_field("##pressure", preset.pressure, 1, 3, "Preset/Pressure");
    explain_pair("Preset/Pressure", label);
    label = begin_pair("Vel. mode", CHOICE_WIDTH, false, marked(Setting::VelocityMode));
    changed |= choice_box("##vm", velocity_mode_label(preset.velocity_mode), preset.velocity_mode,
                          velocity_mode_options, "Preset/Vel. mode");
    explain_pair("Preset/Vel. mode", label);
    ImGui::PopID();

    ImGui::EndDisabled();
    if (changed) app.unwritten[app.selected_preset] = true;
}

} // namespace padloom
