/*
 * Collects the widgets drawn in a frame into one list while readers get the last finished list.
 * After begin_exposed_frame, expose_last_item adds an entry for the widget just drawn, and
 * expose_last_selected and expose_last_number then amend that newest entry. end_exposed_frame
 * swaps the two lists, and the lookups, the text form and the file work from the finished one.
 */
#include "ui/accessibility.h"

#include "library/atomic_file.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <span>

namespace padloom {

namespace {
// GUI thread only: the list being built and the last complete one.
std::vector<ExposedItem> building;
std::vector<ExposedItem> complete;
// Only the first `building_count` entries of `building` belong to this frame; those beyond are
// leftovers kept so that their strings' room is reused.
std::size_t building_count = 0;
// Window pixels per point in the frame of `complete`.
float complete_scale = 1.0f;
} // namespace

void begin_exposed_frame() {
    building_count = 0;
}

void end_exposed_frame() {
    // Cuts the leftovers before the swap: with 50 entries in the vector and 40 exposed now, the
    // last ten go.
    building.resize(building_count);
    complete.swap(building);
    building_count = 0;
    complete_scale = ImGui::GetIO().DisplayFramebufferScale.x;
}

void expose_last_item(std::string_view role, std::string_view name, std::string_view value) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // The entry may hold an older frame's widget, so each field has to be set below, down to
    // `selected` and the range.
    if (building_count == building.size()) building.emplace_back();
    ExposedItem& item = building[building_count++];
    item.role.assign(role);
    item.name.assign(name);
    item.value.assign(value);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    item.x0 = min.x;
    item.y0 = min.y;
    item.x1 = max.x;
    item.y1 = max.y;
    item.enabled = (g.LastItemData.InFlags & ImGuiItemFlags_Disabled) == 0;
    const ImVec2 centre((min.x + max.x) / 2, (min.y + max.y) / 2);
    item.visible = !g.CurrentWindow->Hidden && g.CurrentWindow->ClipRect.Contains(centre);
    item.id = g.LastItemData.ID;
    // ActiveId and NavId are 0 while nothing is active or focused, so without the test for 0 plain
    // texts would count as focused.
    item.focused = item.id != 0 && (g.ActiveId == item.id || g.NavId == item.id);
    item.selected = false;
    item.has_range = false;
    item.min = item.max = 0;
}

void expose_last_selected(bool selected) {
    if (building_count > 0) building[building_count - 1].selected = selected;
}

void expose_last_number(unsigned id, int min, int max) {
    if (building_count == 0) return;
    ExposedItem& item = building[building_count - 1];
    item.id = id;
    item.has_range = true;
    item.min = min;
    item.max = max;
}

const std::vector<ExposedItem>& exposed_items() {
    return complete;
}

std::optional<ExposedItem> find_exposed(std::string_view name) {
    // The first of several equal names wins, and the caller gets a copy that outlasts the next
    // frame.
    for (const ExposedItem& item : complete)
        if (item.name == name) return item;
    return std::nullopt;
}

namespace {
// Tabs and line breaks inside texts would break the line format. Names carry
// texts from outside too (the worker's status and log lines, port names).
void append_field(std::string& text, std::string_view field) {
    for (char c : field) text += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
}
} // namespace

std::string exposed_items_text() {
    std::string text;
    char numbers[96];
    for (const ExposedItem& item : complete) {
        const auto pixels = [](float points) {
            return static_cast<double>(points * complete_scale);
        };
        std::snprintf(numbers, sizeof numbers, "%.1f %.1f %.1f %.1f", pixels(item.x0),
                      pixels(item.y0), pixels(item.x1), pixels(item.y1));
        text += item.role;
        text += '\t';
        append_field(text, item.name);
        text += '\t';
        text += numbers;
        text += '\t';
        text += item.enabled ? '1' : '0';
        text += '\t';
        text += item.visible ? '1' : '0';
        text += '\t';
        append_field(text, item.value);
        text += '\n';
    }
    return text;
}

void ExposedItemsFile::publish() {
    // `written_scale_` starts at 0, so even an empty list is written once. The scale counts
    // because it changes the pixels while the points stay equal.
    if (complete_scale == written_scale_ && complete == written_) return;
    const std::string text = exposed_items_text();
    const auto bytes = std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (!replace_file(path_, bytes, Durability::Unsynced)) return; // tried again next frame
    written_ = complete;
    written_scale_ = complete_scale;
}

} // namespace padloom
