/*
 * Draws the inspector: the editor of the selected control, then the quick edits and the log.
 * Control runs from inspector_panel through inspector_body, which sets up the identities, to
 * control_editor, which finds the record in the selected preset and hands it to the editor that
 * fits. The editors change the record in place and pass back whether something changed;
 * inspector_panel turns that into the preset's unwritten flag. Grid rows share one order: name
 * cell, widget, explanation, because the explanation reads the box of the item drawn last.
 */
#include "ui/panels/inspector.h"

#include "editor/field_help.h"
#include "protocol/labels.h"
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

constexpr float SEND_POPUP_HEIGHT = 320;

// Grids: field names in a column as wide as the longest name of any grid, so the
// three grids of a pad line up; widgets take the rest of the width.
// A panel too narrow for both, `widest_widget` included, puts each name
// above its widget instead: a value cut short is a value not read.
bool begin_grid(const char* identifier, float widest_widget) {
    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoSavedSettings;
    // The column is measured from "Velocity off", so a longer row label added to a grid has to be
    // measured here instead. UNIT_MARK_ROOM is added on top of the text.
    const float names = ImGui::CalcTextSize("Velocity off").x + UNIT_MARK_ROOM;
    // With names 90 wide, a cell padding of 4 and a widest widget of 120 (above MIN_FIELD_WIDTH,
    // say), two columns need 90 + 8 + 120 = 218. A panel with 217 left gets one column.
    const bool side_by_side =
        ImGui::GetContentRegionAvail().x >=
        names + 2 * ImGui::GetStyle().CellPadding.x + std::max(widest_widget, MIN_FIELD_WIDTH);
    // On false no table is open, so the caller must return without calling EndTable.
    if (!ImGui::BeginTable(identifier, side_by_side ? 2 : 1, flags)) return false;
    if (side_by_side)
        ImGui::TableSetupColumn(
            "field", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize, names);
    ImGui::TableSetupColumn("widget", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

// Names the fields of one grid. The results are views, so a Names must outlive their use, and so
// must the text behind `section`. Dots have a buffer of their own: asking for a field's name does
// not overwrite a dot's text.
struct Names {
    std::string_view section;
    std::array<char, 96> buffer{};
    std::array<char, 128> mark_buffer{};
    std::string_view operator()(std::string_view label) {
        return item_name(buffer, section, label);
    }
    // The dot beside a field: "Pad 5: note/Note differs from the unit".
    std::string_view mark(std::string_view label) {
        const std::string_view field = item_name(mark_buffer, section, label);
        const std::string_view tail = " differs from the unit";
        // The tail is cut to the room left. A field name of 120 characters leaves 128 - 120 = 8,
        // enough for " differs"; "Pad 5: note/Note" takes 16 and gets the tail whole. No
        // terminator is written, so the text ends where the returned view does.
        const std::size_t n = std::min(tail.size(), mark_buffer.size() - field.size());
        std::copy_n(tail.data(), n, mark_buffer.data() + field.size());
        return std::string_view(mark_buffer.data(), field.size() + n);
    }
    // A grid row whose dot shows when `marked`.
    Box row(std::string_view label, bool marked) {
        return grid_row(label, marked, marked ? mark(label) : std::string_view());
    }
};

// Field numbers for FieldMarks, which passes them on to PresetDiff::differs; they must agree with
// the numbering used there. A wrong one would put the dot beside another field.
constexpr std::uint8_t CHANNEL = 0, KIND = 1, HIGH = 2, LOW = 3, NUMBER = 4;

// Explains a grid row while the pointer is over its name or its widget.
void explain_row(std::string_view help_key, Box row_name) {
    hover_text(field_help(help_key), joined(row_name, last_item_box()));
}

// A 0..127 byte in a grid row, exposed under the row's label.
bool byte_row(Names& name, const char* label, const char* id, std::uint8_t& byte, bool marked) {
    // One label serves as row name, exposed name and help key, so renaming a row also changes
    // which help text is looked up.
    const Box row = name.row(label, marked);
    const bool changed = number_field(id, byte, 0, 127, name(label));
    explain_row(label, row);
    return changed;
}

bool channel_row(Names& name, const char* id, std::uint8_t& channel, bool marked) {
    const Box row = name.row("Channel", marked);
    const bool changed = channel_field(channel, id, name("Channel"));
    explain_row("Channel", row);
    return changed;
}

bool pad_body(EditorApp& app, Preset& preset, std::size_t pad, const PresetDiff& unit) {
    std::array<char, 48> title{};
    // Every call writes into the same buffer, so a title holds until the next call. That is why
    // each layer is drawn completely before the next title is made. Pad 0 gives "Pad 1: note".
    const auto titled = [&](const char* what) {
        std::snprintf(title.data(), title.size(), "Pad %zu: %s", pad + 1, what);
        return std::string_view(title.data());
    };
    // Results are gathered with |= and not ||, which would skip drawing the later layers in a
    // frame where an earlier one changed.
    bool changed = false;

    const std::string_view note_title = titled("note");
    strong_title(note_title);
    changed |= note_layer_editor(preset.controls[note_slot(pad)], app.naming, note_title,
                                 {&unit, note_slot(pad)});
    hint("Velocity on/off are the fixed values used when the velocity mode is Lock, and by Note "
         "toggle.");
    ImGui::Separator();

    const std::string_view pressure_title = titled("CC (pressure)");
    strong_title(pressure_title);
    changed |= continuous_editor(preset.controls[pressure_slot(pad)], "pcc", pressure_title,
                                 {&unit, pressure_slot(pad)});
    ImGui::Separator();

    const std::string_view program_title = titled("program change");
    strong_title(program_title);
    changed |= program_layer_editor(preset.controls[program_slot(pad)], program_title,
                                    {&unit, program_slot(pad)});
    hint("Playing the pads normally sends only notes; this layer is probably used in the unit's "
         "own program-change mode.");
    return changed;
}

bool control_editor(EditorApp& app, SelectedControl control);

// Every field's identity is that of what it edits: the preset, the control
// (group and index), then the layer and field below. Typing state and focus,
// which the toolkit keys by identity, can never pass to another control.
bool inspector_body(EditorApp& app) {
    if (!app.bank_loaded) {
        hint("Read from the unit or load a .syx, then pick a pad, knob or fader.");
        return false;
    }
    if (!app.selected_control) {
        hint("Pick a pad, knob or fader.");
        return false;
    }
    // Taken as a copy, so the identities pushed below and the control edited stay the same one for
    // the whole frame.
    const SelectedControl control = *app.selected_control;
    ImGui::PushID(static_cast<int>(app.selected_preset));
    ImGui::PushID(static_cast<int>(control.group));
    ImGui::PushID(static_cast<int>(control.index));
    // control_editor has several early returns. Keeping the pushes and pops on this side of the
    // call balances them whichever return is taken.
    const bool changed = control_editor(app, control);
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
    return changed;
}

// Expects a loaded bank and the identities pushed, both seen to by inspector_body. An index
// outside its group draws nothing and counts as no change; the test comes before the index is
// turned into a slot.
bool control_editor(EditorApp& app, SelectedControl control) {
    Preset& preset = app.bank[app.selected_preset];
    // Lives until the editor returns, which the FieldMarks made below need: they hold a pointer to
    // it, not a copy.
    const PresetDiff unit = unit_differences(app.unit, preset, app.selected_preset);
    std::array<char, 32> title{};
    switch (control.group) {
    case ControlGroup::Pad:
        if (control.index >= PAD_COUNT) return false;
        return pad_body(app, preset, control.index, unit);
    case ControlGroup::Knob:
        if (control.index >= KNOB_COUNT) return false;
        std::snprintf(title.data(), title.size(), "Knob C%zu", control.index + 1);
        strong_title(title.data());
        // Knobs and faders can share the identifier "kf" because the group and index pushed before
        // keep their widgets apart.
        return continuous_editor(preset.controls[knob_slot(control.index)], "kf", title.data(),
                                 {&unit, knob_slot(control.index)});
    case ControlGroup::Fader:
        if (control.index >= FADER_COUNT) return false;
        std::snprintf(title.data(), title.size(), "Fader F%zu", control.index + 1);
        strong_title(title.data());
        return continuous_editor(preset.controls[fader_slot(control.index)], "kf", title.data(),
                                 {&unit, fader_slot(control.index)});
    }
    return false;
}

} // namespace

bool continuous_editor(ControlRecord& record, const char* identifier, std::string_view section,
                       FieldMarks marks) {
    // Long function names are cut short when they must; channels and CC numbers never.
    if (!begin_grid(identifier, std::max(choice_width("Global"), choice_width("CC 127"))))
        return false;
    Names name{section};
    std::array<char, 16> send_id{};
    std::array<char, 16> channel_id{};
    // From "kf" come "##kfcc" and "##kfch". The leading ## keeps the text from being drawn while
    // it still counts towards the widget's identity.
    std::snprintf(send_id.data(), send_id.size(), "##%scc", identifier);
    std::snprintf(channel_id.data(), channel_id.size(), "##%sch", identifier);
    bool changed = false;
    const Box send_row = name.row("Send", marks(KIND));
    changed |= choice_box(send_id.data(), send_label(record.kind), record.kind, send_options,
                          name("Send"), SEND_POPUP_HEIGHT);
    explain_row("Send", send_row);
    changed |= channel_row(name, channel_id.data(), record.channel, marks(CHANNEL));
    changed |= byte_row(name, "Min", "##min", record.low, marks(LOW));
    changed |= byte_row(name, "Max", "##max", record.high, marks(HIGH));
    ImGui::EndTable();
    return changed;
}

bool note_layer_editor(ControlRecord& record, NoteNaming naming, std::string_view section,
                       FieldMarks marks) {
    if (!begin_grid("pnote", std::max(choice_width("Note toggle"), choice_width("Global"))))
        return false;
    Names name{section};
    bool changed = false;
    const Box mode_row = name.row("Mode", marks(KIND));
    changed |= choice_box("##pm", pad_mode_label(record.kind), record.kind, pad_mode_options,
                          name("Mode"));
    // The key names its layer because "Mode" is a row of the program grid too, where the help is
    // found under "Program/bank".
    explain_row("Note/Mode", mode_row);
    const Box note_row = name.row("Note", marks(NUMBER));
    // Leave room for the note's name, or a refusal, on the same line; a narrow
    // cell puts it below.
    const float cell = ImGui::GetContentRegionAvail().x;
    // A cell of 200 gives a box of 100, or of MIN_FIELD_WIDTH if that is more. The outer min keeps
    // the box inside a cell narrower than that minimum.
    ImGui::SetNextItemWidth(std::min(std::max(cell * 0.5f, MIN_FIELD_WIDTH), cell));
    changed |= note_field("##note", record.number, 127, naming, name("Note"));
    explain_row("Note", note_row);
    changed |= channel_row(name, "##pch", record.channel, marks(CHANNEL));
    // The high and low bytes change meaning with the layer: velocity on and off here, Max and Min
    // in the continuous grid, Bank MSB and LSB in the program grid.
    changed |= byte_row(name, "Velocity on", "##von", record.high, marks(HIGH));
    changed |= byte_row(name, "Velocity off", "##voff", record.low, marks(LOW));
    ImGui::EndTable();
    return changed;
}

bool program_layer_editor(ControlRecord& record, std::string_view section, FieldMarks marks) {
    if (!begin_grid("pprog", std::max(check_width("Program/bank"), choice_width("Global"))))
        return false;
    Names name{section};
    bool changed = false;
    const Box mode_row = name.row("Mode", marks(KIND));
    // A kind other than KIND_PROGRAM shows as unticked and stays as it is until the box is
    // clicked; a click then writes one of the two kinds.
    bool ticked = record.kind == KIND_PROGRAM;
    // In a narrow cell the box's text goes below it, wrapped.
    const bool narrow = check_width("Program/bank") > ImGui::GetContentRegionAvail().x;
    if (ImGui::Checkbox(narrow ? "##Program/bank" : "Program/bank", &ticked)) {
        record.kind = ticked ? KIND_PROGRAM : KIND_OFF;
        changed = true;
    }
    outline_item_state();
    // Has to come before the wrapped text below, which would otherwise be the last item and be
    // exposed in place of the box.
    expose_last_item("check", name("Program/bank"), ticked ? "1" : "0");
    if (narrow) ImGui::TextWrapped("Program/bank");
    explain_row("Program/bank", mode_row);
    changed |= byte_row(name, "Program", "##program", record.number, marks(NUMBER));
    changed |= channel_row(name, "##pgch", record.channel, marks(CHANNEL));
    changed |= byte_row(name, "Bank MSB", "##msb", record.high, marks(HIGH));
    changed |= byte_row(name, "Bank LSB", "##lsb", record.low, marks(LOW));
    ImGui::EndTable();
    return changed;
}

void inspector_panel(EditorApp& app) {
    // Another control's editor starts at its top, whatever was scrolled to before.
    ImGuiStorage& memory = *ImGui::GetStateStorage();
    const ImGuiID shown_key = ImGui::GetID("##inspected");
    // Group and index packed into one number: a group of value 1 with index 3 gives 67. This stays
    // unique while indexes are below 64; -1 stands for no selection. The preset is left out, so
    // changing presets keeps the scroll position.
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
