#include "app/panels/panels.h"
#include "app/widgets.h"
#include "protocol/labels.h"

#include <imgui.h>

#include <array>
#include <cstdio>

namespace padloom {

namespace {

constexpr float NUMBER_WIDTH = 48;
constexpr float CHOICE_WIDTH = 72;

// Starts a label-and-widget pair on this line, or on the next when it would
// run past the right edge. The label keeps room for the dot of a setting that
// the unit holds differently.
void begin_pair(const char* label, float widget_width, bool first, bool marked) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width =
        ImGui::CalcTextSize(label).x + UNIT_MARK_ROOM + style.ItemSpacing.x + widget_width;
    if (!first) {
        ImGui::SameLine();
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    if (marked) {
        std::array<char, 48> name{};
        std::snprintf(name.data(), name.size(), "Preset/%s differs from the unit", label);
        unit_mark_after_item(name.data());
    }
    ImGui::SameLine(0, style.ItemSpacing.x + UNIT_MARK_ROOM);
    ImGui::SetNextItemWidth(widget_width);
}

} // namespace

void settings_row(EditorApp& app) {
    ImGui::BeginDisabled(!app.bank_loaded);
    Preset& preset = app.bank[app.selected_preset];
    const PresetDiff unit = unit_differences(app.unit, preset, app.selected_preset);
    const auto marked = [&](Setting setting) { return unit.differs(setting_field(setting)); };
    bool changed = false;

    begin_pair("Channel", CHOICE_WIDTH, true, marked(Setting::Channel));
    changed |= choice_box("##gch", preset_channel_label(preset.channel), preset.channel,
                          preset_channel_options, "Preset/Channel");
    begin_pair("Transpose", NUMBER_WIDTH, false, marked(Setting::Transpose));
    changed |= number_field("##transpose", preset.transpose, -24, 24, "Preset/Transpose");
    begin_pair("Vel. curve", NUMBER_WIDTH, false, marked(Setting::VelocityCurve));
    changed |= number_field("##curve", preset.velocity_curve, 1, 12, "Preset/Vel. curve");
    begin_pair("Pressure", NUMBER_WIDTH, false, marked(Setting::Pressure));
    changed |= number_field("##pressure", preset.pressure, 1, 3, "Preset/Pressure");
    begin_pair("Vel. mode", CHOICE_WIDTH, false, marked(Setting::VelocityMode));
    changed |= choice_box("##vm", velocity_mode_label(preset.velocity_mode), preset.velocity_mode,
                          velocity_mode_options, "Preset/Vel. mode");

    ImGui::EndDisabled();
    if (changed) app.unwritten[app.selected_preset] = true;
}

} // namespace padloom
