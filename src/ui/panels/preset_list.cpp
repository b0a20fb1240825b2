/*
 * Draws the list of preset rows, and the text box that stands in for a row while its slot is being
 * renamed. Each row is an invisible button that takes the click, the double click and a dropped
 * library entry; its background, number, name and mark are then painted over the same rectangle.
 * The rows and the box meet in app.slot_rename: the row whose slot it names gives up its button
 * and calls the box function instead. The row loop has to submit the button first, because the
 * hover, drop and hover-text calls after it refer to the last item.
 */
#include "editor/difference_text.h"
#include "editor/library_actions.h"
#include "editor/slot_names.h"
#include "ui/accessibility.h"
#include "ui/hover_text.h"
#include "ui/panels/panels.h"
#include "ui/surface_geometry.h"
#include "ui/text_fit.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace padloom {

namespace {
// Button, painted background and rename box all build on this height, so a row keeps its place in
// the list when it turns into a box.
constexpr float ROW_HEIGHT = 28;
constexpr float ROW_ROUNDING = 7;
constexpr float MARK_RADIUS = 3.5f;
} // namespace

void slot_name_box(EditorApp& app, float width) {
    if (!app.slot_rename) return;
    SlotRename& rename = *app.slot_rename;
    std::array<char, 32> id{};
    // The slot number makes each slot's box a separate widget to ImGui, with its own editing
    // state. Slot 0 gives "##name of preset 1"; the part from "##" on is not displayed.
    std::snprintf(id.data(), id.size(), "##name of preset %zu", rename.slot + 1);
    // Focus is requested for one frame only. Asking every frame would pull the keyboard back and a
    // click elsewhere could not end the edit.
    if (rename.focus) ImGui::SetKeyboardFocusHere();
    rename.focus = false;
    ImGui::SetNextItemWidth(width);
    const bool entered =
        ImGui::InputText(id.data(), rename.text.data(), rename.text.size(),
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    // Skips the two "#" characters, so the exposed name reads "name of preset 1".
    expose_last_item("field", id.data() + 2, std::string_view(rename.text.data()));
    // Enter, Tab or a click elsewhere keeps the name; Escape leaves the old one.
    // Tab is taken here: the toolkit would keep the box, the list's only text box.
    const bool tabbed =
        ImGui::IsItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab), false);
    // Enter also deactivates the box, so this test comes first and the else keeps one edit from
    // being finished twice.
    if (entered || tabbed)
        finish_slot_rename(app);
    else if (ImGui::IsItemDeactivated())
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape)) ? cancel_slot_rename(app)
                                                                 : finish_slot_rename(app);
}

void preset_list_panel(EditorApp& app) {
    add_space(6);
    spaced_heading("PRESETS", colour::AMBER);
    add_space(4);

    // A click shows from the next frame on: every row is drawn against the
    // selection as it stood when the list began.
    const std::size_t shown = app.selected_preset;
    // ImGui asserts on an invisible button of zero width, hence the floor of one pixel.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    ImDrawList& draw_list = *ImGui::GetWindowDrawList();
    std::array<char, 16> name{};
    std::array<char, 4> number{};
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        std::snprintf(name.data(), name.size(), "Preset %zu", i + 1);
        const ImVec2 min = ImGui::GetCursorScreenPos();
        // A rename started in the header is drawn there; drawing it here too would submit the same
        // box twice.
        if (app.slot_rename && app.slot_rename->slot == i && !app.slot_rename->in_header) {
            const float box_height = ImGui::GetFrameHeight();
            // Centres the box in the row: 20 pixels high, it starts 4 below the top. The cursor
            // then goes to the row's bottom, where the empty item adds the usual spacing.
            ImGui::SetCursorScreenPos(ImVec2(min.x, min.y + (ROW_HEIGHT - box_height) / 2));
            slot_name_box(app, width);
            ImGui::SetCursorScreenPos(ImVec2(min.x, min.y + ROW_HEIGHT));
            ImGui::Dummy(ImVec2(width, 0));
            continue;
        }
        // The slot's name, or its note range while it has none.
        // Not copied: a long name would cost an allocation every frame.
        std::string note_range;
        // A view into either the stored name or note_range, which is declared out here so that it
        // still exists when the row is painted.
        std::string_view range = app.slot_names[i];
        if (range.empty() && app.bank_loaded) {
            note_range = note_range_label(app.bank[i], app.naming);
            range = note_range;
        }
        const bool clicked = ImGui::InvisibleButton(name.data(), ImVec2(width, ROW_HEIGHT));
        expose_last_item("row", name.data(), range);
        expose_last_selected(app.selected_preset == i);
        const bool hovered = ImGui::IsItemHovered();
        if (clicked) app.selected_preset = i;
        if (ImGui::BeginDragDropTarget()) {
            // Without extra flags the payload arrives only when the mouse button is released. The
            // size must match because exactly that many bytes are copied into the id.
            if (const ImGuiPayload* dropped = ImGui::AcceptDragDropPayload(LIBRARY_PRESET_DRAG);
                dropped != nullptr && dropped->DataSize == sizeof(EntryId)) {
                EntryId id = 0;
                std::memcpy(&id, dropped->Data, sizeof id);
                put_entry_into_slot(app, id, i);
            }
            ImGui::EndDragDropTarget();
        }
        if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
            begin_slot_rename(app, i);
        if (hovered && app.unwritten[i] && unknown_on_unit(app, i))
            hover_text(UNIT_NOT_READ_WHY, last_item_box());
        // A comparison needs both sides: a loaded bank and a known copy of this slot.
        if (hovered && app.bank_loaded && app.unit.known[i]) {
            const std::string fields =
                unit_difference_text(app.bank[i], app.unit.bank[i], app.naming);
            // Beside the list, never over the rows next to this one.
            const Box list{ImGui::GetWindowPos().x, ImGui::GetWindowPos().y,
                           ImGui::GetWindowPos().x + ImGui::GetWindowWidth(),
                           ImGui::GetWindowPos().y + ImGui::GetWindowHeight()};
            if (!fields.empty()) hover_text(fields, last_item_box(), std::span(&list, 1));
        }

        const ImVec2 max(min.x + width, min.y + ROW_HEIGHT);
        const float centre_y = (min.y + max.y) / 2;
        const bool selected = i == shown;
        if (selected)
            draw_list.AddRectFilled(min, max, packed(colour::AMBER), ROW_ROUNDING);
        else if (hovered)
            draw_list.AddRectFilled(min, max, packed(colour::HOVER), ROW_ROUNDING);

        // Padded to two characters in the monospaced face, so " 9" and "10" line up on their last
        // digit.
        std::snprintf(number.data(), number.size(), "%2zu", i + 1);
        draw_text(draw_list, FontFace::Mono, 13, min.x + 12, centre_y, Anchor::LeftCentre,
                  selected ? colour::INK : colour::TEXT, number.data());
        if (!range.empty()) {
            // Cut short before the mark; the whole name is in the header.
            const float room = width - 40 - 24;
            // Text starts 40 pixels in and stops 24 short of the right edge, clear of the mark
            // centred at 12. A row 200 wide leaves 136.
            const Elided line = elide(range, room, [](std::string_view t) {
                return text_width(FontFace::Regular, 12, t);
            });
            std::array<char, SLOT_NAME_LIMIT + 8> shown{};
            draw_text(draw_list, FontFace::Regular, 12, min.x + 40, centre_y, Anchor::LeftCentre,
                      selected ? colour::INK : colour::MUTED, shown_line(line, shown));
        }
        // A ring where the unit's copy is not known, a dot where it differs.
        if (app.unwritten[i] && unknown_on_unit(app, i))
            draw_list.AddCircle(ImVec2(max.x - 12, centre_y), MARK_RADIUS,
                                packed(selected ? colour::INK : colour::CORAL), 0, 1.5f);
        else if (app.unwritten[i])
            draw_list.AddCircleFilled(ImVec2(max.x - 12, centre_y), MARK_RADIUS,
                                      packed(selected ? colour::INK : colour::CORAL));
    }
}

} // namespace padloom
