#include "editor/actions.h"
#include "editor/field_help.h"
#include "editor/file_questions.h"
#include "editor/off_screen.h"
#include "protocol/labels.h"
#include "ui/accessibility.h"
#include "ui/editor_colours.h"
#include "ui/font_table.h"
#include "ui/hover_text.h"
#include "ui/panels/panels.h"
#include "ui/style.h"
#include "ui/widgets.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

namespace padloom {

namespace {

constexpr float NAME_SIZE = 19.0f;
constexpr float COMBO_MIN_WIDTH = 100.0f;

// Lays items out left to right and starts a new line when the next item would
// cross the row's right edge, so a narrow window wraps the toolbar.
class FlowRow {
  public:
    FlowRow() : right_(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x) {}

    // Call before each item with its width and any gap wanted beyond the item spacing.
    void next(float width, float extra_gap = 0.0f) {
        if (!first_) {
            ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + extra_gap);
            if (ImGui::GetCursorScreenPos().x + width > right_) ImGui::NewLine();
        }
        first_ = false;
    }

  private:
    float right_;
    bool first_ = true;
};

float button_width(const char* label) {
    return ImGui::CalcTextSize(label, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

// A toolbar button with its hover text; true when clicked while enabled.
bool tool_button(FlowRow& row, const char* label, bool enabled, float extra_gap = 0.0f,
                 bool explained_when_disabled = true) {
    row.next(button_width(label), extra_gap);
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label);
    outline_item_state();
    if (enabled || explained_when_disabled) hover_text(field_help(label), last_item_box());
    expose_last_item("button", label);
    ImGui::EndDisabled();
    return clicked && enabled;
}

// "Read from unit": strong ink text on an amber fill, no outline, in every state.
bool primary_button(FlowRow& row, const char* label, bool enabled) {
    ImGui::PushFont(font_at(FontFace::Strong, TEXT_BUTTON));
    ImGui::PushStyleColor(ImGuiCol_Button, packed(colour::AMBER));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, packed(colour::AMBER));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, packed(colour::AMBER));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(colour::INK));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    row.next(button_width(label));
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label);
    expose_last_item("button", label);
    ImGui::EndDisabled();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
    hover_text(field_help(label), last_item_box());
    return clicked && enabled;
}

void program_name(FlowRow& row) {
    constexpr const char* name = "Padloom";
    const float width = text_width(FontFace::Strong, NAME_SIZE, name);
    const float height = ImGui::GetFrameHeight();
    row.next(width);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, height));
    draw_text(*ImGui::GetWindowDrawList(), FontFace::Strong, NAME_SIZE, at.x, at.y + height / 2,
              Anchor::LeftCentre, colour::AMBER, name);
}

// "Undo" or "Redo": enabled while there is a step; the hover text names it. The
// change happens at the end of the frame, after every panel has drawn.
void history_button(FlowRow& row, EditorApp& app, const char* label, bool redo) {
    const bool enabled = !(redo ? redo_label(app) : undo_label(app)).empty();
    row.next(button_width(label));
    ImGui::BeginDisabled(!enabled);
    const bool clicked = ImGui::Button(label);
    outline_item_state();
    // Beside the button, so it never covers its neighbour or the status line; the
    // step's name is only put together while the pointer is on the button.
    if (enabled && ImGui::IsItemHovered())
        hover_text(redo ? redo_hover_text(app) : undo_hover_text(app), last_item_box());
    expose_last_item("button", label);
    ImGui::EndDisabled();
    if (clicked && enabled) redo ? request_redo(app) : request_undo(app);
}

void select_by_touch_box(FlowRow& row, EditorApp& app) {
    constexpr const char* label = "Select by touch";
    row.next(ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
             ImGui::CalcTextSize(label).x);
    ImGui::Checkbox(label, &app.select_by_touch);
    outline_item_state();
    hover_text("Hitting a pad or moving a knob or fader on the unit selects it here",
               last_item_box());
    expose_last_item("check", label, app.select_by_touch ? "1" : "0");
}

void vertical_separator(FlowRow& row) {
    row.next(1.0f);
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

void naming_selector(FlowRow& row, EditorApp& app) {
    const std::string shown = naming_label(app.naming, true);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float width =
        std::max(COMBO_MIN_WIDTH, ImGui::CalcTextSize(shown.c_str()).x +
                                      2.0f * style.FramePadding.x + ImGui::GetFrameHeight());
    row.next(width);

    ImGui::SetNextItemWidth(width);
    if (begin_choice("##naming", shown.c_str())) {
        for (const Option<NoteNaming>& option : naming_options()) {
            const bool selected = option.value == app.naming;
            if (ImGui::Selectable(option.label.c_str(), selected)) app.naming = option.value;
            expose_last_item("option", option.label);
            if (selected) {
                mark_current_option();
                ImGui::SetItemDefaultFocus();
            }
        }
        ImGui::EndCombo();
    }
    expose_last_item("combo", "naming", shown);
    hover_text(field_help("naming"), last_item_box());
}

} // namespace

void toolbar(EditorApp& app) {
    FlowRow row;
    program_name(row);

    constexpr float NAME_GAP = 8.0f;
    if (tool_button(row, "Connect", can_connect(app), NAME_GAP)) start_connect(app);
    if (primary_button(row, "Read from unit", can_read(app))) start_read(app);
    // Asked again for each button: a write started by one disables the next.
    if (tool_button(row, "Write preset", can_write(app))) send_write(app, {app.selected_preset});
    if (tool_button(row, "Write all\u2026", can_write(app))) app.confirm = Confirmation::WriteAll;
    // Its hover text describes what a click does, so it shows only while one can.
    if (tool_button(row, "Drumkit presets\u2026", can_fill_drumkit(app), 0.0f, false))
        app.confirm = Confirmation::DrumkitPresets;

    vertical_separator(row);
    if (tool_button(row, "Save .syx\u2026", app.bank_loaded)) ask_save_bank(app);
    if (tool_button(row, "Load .syx\u2026", true)) ask_load_presets(app);
    if (tool_button(row, "Print sheet\u2026", can_make_off_screen(app))) print_sheet(app);
    if (tool_button(row, "Export note names\u2026", can_make_off_screen(app)))
        export_note_names(app);

    vertical_separator(row);
    history_button(row, app, "Undo", false);
    history_button(row, app, "Redo", true);

    vertical_separator(row);
    naming_selector(row, app);
    select_by_touch_box(row, app);
}

} // namespace padloom
