/*
 * Draws the right-hand panel: the editor for the selected control, then the quick edits and the
 * log. inspector_panel calls inspector_body, which picks the control's record in the selected
 * preset and hands it to one of the record editors; a pad gets three of them, one per layer. The
 * editors write straight into the application's bank, and their changed results travel back up to
 * mark the preset as unwritten. Rows are built in a fixed order: name, widget, then the help text,
 * which relies on the widget being ImGui's last item.
 */
#include "app/panels/inspector.h"

#include "app/field_help.h"
#include "app/hover_text.h"
#include "app/panels/panels.h"
#include "app/platform/accessibility.h"
#include "app/style.h"
#include "app/widgets.h"
#include "protocol/labels.h"

#include <imgui.h>

#include <array>
#include <cstdio>

namespace padloom {

namespace {

constexpr float SEND_POPUP_HEIGHT = 320;

// Grids: field names in a column as wide as the longest name of any grid, so the
// three grids of a pad line up; widgets take the rest of the width.
bool begin_grid(const char* identifier) {
    // NoSavedSettings keeps these tables out of ImGui's settings file.
    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
    // BeginTable returns false when the table is clipped away. EndTable must not be called then,
    // so the editors return at once.
    if (!ImGui::BeginTable(identifier, 2, flags)) return false;
    ImGui::TableSetupColumn("field",
                            ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize,
                            ImGui::CalcTextSize("Velocity off").x);
    ImGui::TableSetupColumn("widget", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

// Every call passes the same buffer to item_name, so use a returned name before asking for the
// next one.
struct Names {
    std::string_view section;
    std::array<char, 96> buffer{};
    std::string_view operator()(std::string_view label) {
        return item_name(buffer, section, label);
    }
};

// Explains a grid row while the pointer is over its name or its widget.
void explain_row(std::string_view help_key, Box row_name) {
    // Must directly follow the widget: anything submitted in between would become the last item
    // and shift the hover area.
    hover_text(field_help(help_key), joined(row_name, last_item_box()));
}

// A 0..127 byte in a grid row, exposed under the row's label.
bool byte_row(Names& name, const char* label, const char* id, std::uint8_t& byte) {
    // The label does three jobs: visible row name, last part of the exposed name and key of the
    // help text. Changing it affects all three.
    const Box row = grid_row(label);
    const bool changed = number_field(id, byte, 0, 127, name(label));
    explain_row(label, row);
    return changed;
}

bool channel_row(Names& name, const char* id, std::uint8_t& channel) {
    const Box row = grid_row("Channel");
    const bool changed = channel_field(channel, id, name("Channel"));
    explain_row("Channel", row);
    return changed;
}

bool pad_body(EditorApp& app, Preset& preset, std::size_t pad) {
    // One buffer serves all three titles. Each call to titled overwrites the text the earlier
    // views point to, so a section must be finished before the next title is made.
    std::array<char, 48> title{};
    const auto titled = [&](const char* what) {
        std::snprintf(title.data(), title.size(), "Pad %zu: %s", pad + 1, what);
        return std::string_view(title.data());
    };
    bool changed = false;

    const std::string_view note_title = titled("note");
    strong_title(note_title);
    // The editor call stands to the right of |=, which doesn't short-circuit, so later sections
    // are still drawn in a frame where an earlier one changed.
    changed |= note_layer_editor(preset.controls[note_slot(pad)], app.c3_is_60, note_title);
    hint("Velocity on/off are the fixed values used when the velocity mode is Lock, and by Note "
         "toggle.");
    ImGui::Separator();

    const std::string_view pressure_title = titled("CC (pressure)");
    strong_title(pressure_title);
    changed |= continuous_editor(preset.controls[pressure_slot(pad)], "pcc", pressure_title);
    ImGui::Separator();

    const std::string_view program_title = titled("program change");
    strong_title(program_title);
    changed |= program_layer_editor(preset.controls[program_slot(pad)], program_title);
    hint("Playing the pads normally sends only notes; this layer is probably used in the unit's "
         "own program-change mode.");
    return changed;
}

bool inspector_body(EditorApp& app) {
    if (!app.bank_loaded) {
        hint("Read from the unit or load a .syx, then pick a pad, knob or fader.");
        return false;
    }
    if (!app.selected_control) {
        hint("Pick a pad, knob or fader.");
        return false;
    }
    // A reference, not a copy: the editors' changes land in the bank at once. selected_preset must
    // be a valid bank index here.
    Preset& preset = app.bank[app.selected_preset];
    const SelectedControl control = *app.selected_control;
    std::array<char, 32> title{};
    switch (control.group) {
    case ControlGroup::Pad:
        // An index outside the group draws no editor and reports no change, which keeps the slot
        // lookup within its range.
        if (control.index >= PAD_COUNT) return false;
        return pad_body(app, preset, control.index);
    case ControlGroup::Knob:
        if (control.index >= KNOB_COUNT) return false;
        std::snprintf(title.data(), title.size(), "Knob C%zu", control.index + 1);
        strong_title(title.data());
        return continuous_editor(preset.controls[knob_slot(control.index)], "kf", title.data());
    case ControlGroup::Fader:
        if (control.index >= FADER_COUNT) return false;
        std::snprintf(title.data(), title.size(), "Fader F%zu", control.index + 1);
        strong_title(title.data());
        return continuous_editor(preset.controls[fader_slot(control.index)], "kf", title.data());
    }
    return false;
}

} // namespace

bool continuous_editor(ControlRecord& record, const char* identifier, std::string_view section) {
    if (!begin_grid(identifier)) return false;
    Names name{section};
    std::array<char, 16> send_id{};
    std::array<char, 16> channel_id{};
    // For "kf" the two identifiers are "##kfcc" and "##kfch"; ImGui hides text after "##" but
    // still uses it as the identity. Sixteen bytes hold an identifier of up to 11 characters; with
    // 12, both would be cut after the "c" and collide.
    std::snprintf(send_id.data(), send_id.size(), "##%scc", identifier);
    std::snprintf(channel_id.data(), channel_id.size(), "##%sch", identifier);
    bool changed = false;
    const Box send_row = grid_row("Send");
    changed |= choice_box(send_id.data(), send_label(record.kind), record.kind, send_options,
                          name("Send"), SEND_POPUP_HEIGHT);
    explain_row("Send", send_row);
    changed |= channel_row(name, channel_id.data(), record.channel);
    changed |= byte_row(name, "Min", "##min", record.low);
    changed |= byte_row(name, "Max", "##max", record.high);
    ImGui::EndTable();
    return changed;
}

bool note_layer_editor(ControlRecord& record, bool c3_is_60, std::string_view section) {
    if (!begin_grid("pnote")) return false;
    Names name{section};
    bool changed = false;
    const Box mode_row = grid_row("Mode");
    changed |= choice_box("##pm", pad_mode_label(record.kind), record.kind, pad_mode_options,
                          name("Mode"));
    // The help key differs from the visible label here, unlike in the byte rows, so the note
    // layer's Mode has its own explanation.
    explain_row("Note/Mode", mode_row);
    const Box note_row = grid_row("Note");
    // Leave room for the note's name, or a refusal, on the same line.
    ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x * 0.5f);
    changed |= note_field("##note", record.number, 127, c3_is_60, name("Note"));
    explain_row("Note", note_row);
    changed |= channel_row(name, "##pch", record.channel);
    // The record's high and low bytes carry the two velocities here, where a continuous control
    // keeps Max and Min.
    changed |= byte_row(name, "Velocity on", "##von", record.high);
    changed |= byte_row(name, "Velocity off", "##voff", record.low);
    ImGui::EndTable();
    return changed;
}

bool program_layer_editor(ControlRecord& record, std::string_view section) {
    if (!begin_grid("pprog")) return false;
    Names name{section};
    bool changed = false;
    const Box mode_row = grid_row("Mode");
    // Any kind other than KIND_PROGRAM shows as unticked, and drawing alone leaves it as it is. A
    // click replaces the kind but not the other fields, so unticking and ticking again brings back
    // the same program and bank.
    bool ticked = record.kind == KIND_PROGRAM;
    if (ImGui::Checkbox("Program/bank", &ticked)) {
        record.kind = ticked ? KIND_PROGRAM : KIND_OFF;
        changed = true;
    }
    // These calls refer to the checkbox as the last item and must come before the next row.
    outline_item_state();
    expose_last_item("check", name("Program/bank"), ticked ? "1" : "0");
    explain_row("Program/bank", mode_row);
    changed |= byte_row(name, "Program", "##program", record.number);
    changed |= channel_row(name, "##pgch", record.channel);
    changed |= byte_row(name, "Bank MSB", "##msb", record.high);
    changed |= byte_row(name, "Bank LSB", "##lsb", record.low);
    ImGui::EndTable();
    return changed;
}

void inspector_panel(EditorApp& app) {
    // Another control's editor starts at its top, whatever was scrolled to before.
    ImGuiStorage& memory = *ImGui::GetStateStorage();
    const ImGuiID shown_key = ImGui::GetID("##inspected");
    // Group and index are packed into one number: index 2 gives 2 for a pad, 66 for a knob and 130
    // for a fader. Indices must stay below 64 to remain distinct. No selection is -1, also the
    // default for a missing entry. The preset isn't part of it, so switching presets with the same
    // control selected keeps the scroll position.
    const int shown = app.selected_control ? static_cast<int>(app.selected_control->group) * 64 +
                                                 static_cast<int>(app.selected_control->index)
                                           : -1;
    if (memory.GetInt(shown_key, -1) != shown) {
        memory.SetInt(shown_key, shown);
        ImGui::SetScrollY(0);
    }
    spaced_heading("EDIT", colour::AMBER);
    if (inspector_body(app)) app.unwritten[app.selected_preset] = true;

    add_space(12);
    ImGui::Separator();
    spaced_heading("QUICK EDITS \u00B7 THIS PRESET", colour::TEAL);
    quick_edits(app);

    add_space(12);
    ImGui::Separator();
    log_panel(app);
}

} // namespace padloom
