// The library beside the inspector: search, filters, the entries, and what
// can be done with the selected one; and the comparison it asked for.
#include "editor/library_actions.h"
#include "editor/library_state.h"
#include "editor/slot_names.h"
#include "ui/accessibility.h"
#include "ui/editor_colours.h"
#include "ui/hover_text.h"
#include "ui/panels/panels.h"
#include "ui/text_fit.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace padloom {

namespace {

// Serves as the height of an entry's row, the step of the list's clipper and the unit of the
// list's least height, so these change together.
constexpr float ROW_HEIGHT = 22.0f;

// Buttons left to right, wrapping when the next would cross the panel's edge.
class ButtonRow {
  public:
    // The right edge is measured once, here, so a ButtonRow must be made where its first button is
    // to go, and in the window that holds the buttons.
    ButtonRow() : right_(ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x) {}
    bool button(const char* label, bool enabled = true) {
        // The true argument leaves out whatever follows ## in a label, so the width is that of the
        // text as drawn.
        const float width =
            ImGui::CalcTextSize(label, nullptr, true).x + 2 * ImGui::GetStyle().FramePadding.x;
        if (!first_) {
            ImGui::SameLine();
            // SameLine has already moved the cursor behind the previous button, so the test uses
            // the place the new one would take. With the edge at 300 and the cursor at 220, a
            // button 90 wide would end at 310 and goes to a new line.
            if (ImGui::GetCursorScreenPos().x + width > right_) ImGui::NewLine();
        }
        first_ = false;
        ImGui::BeginDisabled(!enabled);
        // A panel narrower than the label cuts it rather than overflow.
        const float room = right_ - ImGui::GetCursorScreenPos().x;
        // A button 90 wide with room for 60 becomes 60 wide. The floor of 1 matters because the
        // toolkit reads a width of zero as "fit the label" and a negative one as "align to the
        // right edge".
        const bool clicked = ImGui::Button(label, ImVec2(std::min(width, std::max(room, 1.0f)), 0));
        if (width > room) hover_text(label, last_item_box());
        expose_last_item("button", label);
        ImGui::EndDisabled();
        // Repeats the disabled state in the result, so callers can act on true without testing
        // their condition again.
        return clicked && enabled;
    }

  private:
    float right_;
    bool first_ = true;
};

// A one-line text box across the panel, taken as typed.
template <std::size_t N>
void text_box(const char* id, const char* hint_text, std::array<char, N>& text) {
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputTextWithHint(id, hint_text, text.data(), N);
    // Skips the first two characters of the id, so it must begin with ##: "##tag filter" is
    // exposed as "tag filter". detail_box relies on the same form.
    expose_last_item("field", id + 2, std::string_view(text.data()));
}

// Serves the filter, where an empty value stands for no restriction, and the entry rows, whose
// plain kind converts to an optional that holds it.
const char* kind_label(std::optional<EntryKind> kind) {
    if (!kind) return "All kinds";
    switch (*kind) {
    case EntryKind::Bank:
        return "Banks";
    case EntryKind::Preset:
        return "Presets";
    case EntryKind::History:
        return "The unit's history";
    }
    return "";
}

// Edits the view's search, tag, kind and order, and asks for a new listing at most once a frame,
// after the widgets are drawn. The tag does not set `changed`: tagged_rows picks its rows out of
// the listing already there.
void filters(EditorApp& app) {
    LibraryView& view = app.library_view;
    bool changed = false;
    ImGui::SetNextItemWidth(-1.0f);
    if (ImGui::InputTextWithHint("##library search", "Search names, tags and notes",
                                 view.search.data(), view.search.size()))
        changed = true; // as you type
    expose_last_item("field", "library search", std::string_view(view.search.data()));
    text_box("##tag filter", "Only with the tag", view.tag);

    // Two boxes share the line with one gap between them: 208 available and a spacing of 8 give
    // 100 each. Both widths are kept at 1 or more because zero and negative widths have meanings
    // of their own.
    const float half = (ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ItemSpacing.x) / 2;
    ImGui::SetNextItemWidth(std::max(half, 1.0f));
    if (ImGui::BeginCombo("##kind", kind_label(view.kind))) {
        const std::optional<EntryKind> kinds[] = {std::nullopt, EntryKind::Bank, EntryKind::Preset,
                                                  EntryKind::History};
        for (const std::optional<EntryKind>& kind : kinds)
            if (ImGui::Selectable(kind_label(kind), kind == view.kind)) {
                view.kind = kind;
                changed = true;
            }
        ImGui::EndCombo();
    }
    expose_last_item("combo", "kind", kind_label(view.kind));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(std::max(half, 1.0f));
    const char* order = view.order == EntryOrder::NewestFirst ? "Newest first" : "By name";
    if (ImGui::BeginCombo("##order", order)) {
        if (ImGui::Selectable("Newest first", view.order == EntryOrder::NewestFirst)) {
            view.order = EntryOrder::NewestFirst;
            changed = true;
        }
        if (ImGui::Selectable("By name", view.order == EntryOrder::ByName)) {
            view.order = EntryOrder::ByName;
            changed = true;
        }
        ImGui::EndCombo();
    }
    expose_last_item("combo", "order", order);
    // The second condition asks for a listing when none is wanted yet, so the list does not wait
    // for a filter to be touched.
    if (changed || !app.library.listing_wanted) refresh_library_listing(app);
}

// Only the rows in view are drawn, and their titles were made when the listing
// came: the frame costs the same whatever the library holds.
void entry_rows(EditorApp& app, float height) {
    // The child's EndChild below is called whatever BeginChild returns, as the toolkit requires;
    // do not return early in between.
    ImGui::BeginChild("##library entries", ImVec2(0, height), true);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    ImDrawList& draw_list = *ImGui::GetWindowDrawList();
    const LibraryState& library = app.library;
    // The rows carrying the typed tag, or the whole listing.
    const std::vector<std::size_t>& rows = tagged_rows(app);
    // The rows are positions in library.listing, not entry ids. They and the entries are used by
    // reference throughout the loop, so select_entry, called in the middle of it, must leave both
    // in place.
    const std::size_t count = rows.size();
    std::array<char, 32> id{};
    std::array<char, 160> cut{};
    std::string made; // a title not made with the listing (a listing set by hand)
    ImGuiListClipper clipper;
    // The step must equal what a row really takes up: the Selectable's height plus the spacing
    // after it. With a spacing of 4 that is 26 a row; a row of another height would put the scroll
    // range and the drawn rows out of step.
    clipper.Begin(static_cast<int>(count), ROW_HEIGHT + ImGui::GetStyle().ItemSpacing.y);
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            const std::size_t at_index = rows[static_cast<std::size_t>(row)];
            const LibraryEntry& entry = library.listing[at_index];
            // Points at the ready title or at `made`, to avoid copying a string per row. `made` is
            // declared outside the loop, so the pointer stays good until the next row that needs
            // it.
            const std::string* title = nullptr;
            if (at_index < library.listing_titles.size()) {
                title = &library.listing_titles[at_index];
            } else {
                made = entry_title(entry);
                title = &made;
            }
            // Built from the entry's id and not its row number, so the toolkit's state follows the
            // entry when a filter or another order moves it.
            std::snprintf(id.data(), id.size(), "##entry %lld", static_cast<long long>(entry.id));
            // Taken before the Selectable moves the cursor: the Selectable has no visible label,
            // and the title is painted over it from this corner.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // Read before the click is handled, so the highlight and the text colour agree in this
            // frame; a new selection shows from the next one.
            const bool selected = app.library_view.selected == entry.id;
            if (ImGui::Selectable(id.data(), selected, 0, ImVec2(0, ROW_HEIGHT)))
                select_entry(app, entry);
            expose_last_item("entry", *title, kind_label(entry.kind));
            expose_last_selected(selected);
            // A preset row can be dragged onto a row of the preset list.
            if (entry.kind == EntryKind::Preset && ImGui::BeginDragDropSource()) {
                // The toolkit copies these bytes, so the pointer need only hold for the call. What
                // travels is the id alone, and the receiver must read it as the same type.
                ImGui::SetDragDropPayload(LIBRARY_PRESET_DRAG, &entry.id, sizeof entry.id);
                ImGui::TextUnformatted(title->c_str());
                ImGui::EndDragDropSource();
            }
            // The 8 taken off are a margin of 4 on either side, matching the offset at which the
            // text is drawn.
            const Elided line = elide(*title, width - 8, [](std::string_view t) {
                return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
            });
            const std::string_view shown = shown_line(line, cut);
            // Centres the line in the row: a font size of 14 gives (22 - 14) / 2 = 4 above it.
            // Both ends of the text are passed because a view need not end in a terminator.
            draw_list.AddText(ImVec2(at.x + 4, at.y + (ROW_HEIGHT - ImGui::GetFontSize()) / 2),
                              packed(selected ? colour::INK : colour::TEXT), shown.data(),
                              shown.data() + shown.size());
            if (line.cut) hover_text(*title, last_item_box());
        }
    }
    clipper.End();
    if (library.listing.empty()) ImGui::TextDisabled("Nothing kept yet.");
    ImGui::EndChild();
}

// One of the selected entry's fields; true when typing in it ended other than
// by Escape (which has put the old text back): Enter, Tab, or a click elsewhere.
template <std::size_t N>
bool detail_box(const char* id, const char* hint_text, std::array<char, N>& text) {
    ImGui::SetNextItemWidth(-1.0f);
    const bool entered = ImGui::InputTextWithHint(id, hint_text, text.data(), N,
                                                  ImGuiInputTextFlags_EnterReturnsTrue);
    // Concerns the item just drawn, so nothing may be drawn between the box and this test. It is
    // also true when the text was left as it was, so a true result does not mean there is
    // something new.
    const bool left =
        ImGui::IsItemDeactivated() && !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
    expose_last_item("field", id + 2, std::string_view(text.data()));
    return entered || left;
}

// Shows the entry's fields, then the actions its kind allows. Typed details are kept before the
// buttons are drawn. Pressing a button ends the typing, and its click counts on release, so the
// action finds the new text already handed over.
void selected_details(EditorApp& app, const LibraryEntry& entry) {
    LibraryView& view = app.library_view;
    const bool writable = library_can_keep(app);
    // The fields are the entry's: the toolkit's typing state never passes to another.
    ImGui::PushID(static_cast<int>(entry.id));
    bool ended = detail_box("##entry name", "Name", view.name);
    ended |= detail_box("##entry tags", "Tags, with commas between", view.tags);
    ended |= detail_box("##entry note", "Note", view.note);
    ImGui::PopID();
    if (ended) keep_typed_details(app);

    if (entry.kind == EntryKind::Preset) {
        std::array<char, 24> slot{};
        std::snprintf(slot.data(), slot.size(), "Preset %zu", view.target_slot + 1);
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::BeginCombo("##target slot", slot.data())) {
            for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
                const std::string title = slot_title(app, i);
                // Changes the slot that compare_panel also uses as its second preset; a choice
                // here does not start a comparison.
                if (ImGui::Selectable(title.c_str(), i == view.target_slot)) view.target_slot = i;
            }
            ImGui::EndCombo();
        }
        expose_last_item("combo", "target slot", slot.data());
    }
    ButtonRow row;
    const bool take = can_take_from_library(app);
    // button() draws as it is called, so this chain puts up one button, the one for the entry's
    // kind. History goes through restore_history, the other two kinds through open_entry.
    if (entry.kind == EntryKind::Preset) {
        if (row.button("Put into the preset", take)) open_entry(app, entry);
    } else if (entry.kind == EntryKind::History) {
        if (row.button("Restore", take)) restore_history(app, entry);
    } else if (row.button("Open in the editor", take)) {
        open_entry(app, entry);
    }
    if (row.button(entry.kind == EntryKind::Preset ? "Compare with the preset"
                                                   : "Compare with now"))
        compare_entry(app, entry);
    if (row.button("Export\u2026", !app.file_question)) ask_export_selected(app);
    // Kept last: `entry` refers to the listing's own record, and nothing reads it after the
    // deletion.
    if (row.button("Delete", writable)) delete_selected(app);
}

// The name for a keep asked for, proposed and typed over: Enter or "Keep"
// keeps it, Escape or "Cancel" keeps nothing; a click elsewhere leaves it open.
void keep_naming(EditorApp& app) {
    // The caller must have checked that a naming is open. The reference must not be used once
    // finish_keep or cancel_keep has run, hence the returns after them.
    KeepNaming& naming = *app.library_view.naming;
    const std::string what = naming.slot ? "Keep preset " + std::to_string(*naming.slot + 1) + " as"
                                         : std::string("Keep the bank as");
    ImGui::TextUnformatted(what.c_str());
    expose_last_item("text", what);
    // Applies to the next widget, so it has to stand before the text box. The request is cleared
    // at once; otherwise the box would take the focus back in every frame.
    if (naming.focus) ImGui::SetKeyboardFocusHere();
    naming.focus = false;
    ImGui::SetNextItemWidth(-1.0f);
    const bool entered =
        ImGui::InputText("##keep name", naming.name.data(), naming.name.size(),
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    expose_last_item("field", "keep name", std::string_view(naming.name.data()));
    if (entered) {
        finish_keep(app);
        return;
    }
    // Escape counts in the frame where the box stops being typed in; pressed while the focus is
    // elsewhere, it leaves the naming open.
    if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
        cancel_keep(app);
        return;
    }
    ButtonRow row;
    if (row.button("Keep", library_can_keep(app)))
        finish_keep(app);
    else if (row.button("Cancel"))
        cancel_keep(app);
}

// The running import's progress, then what became of the files it refused.
void import_news(const EditorApp& app) {
    if (const auto& progress = app.library.import_progress) {
        std::array<char, 48> text{};
        std::snprintf(text.data(), text.size(), "Importing %zu / %zu", progress->done,
                      progress->total);
        // A total of zero shows an empty bar and avoids dividing by it. With 3 of 12 done the bar
        // stands at 0.25 and reads "Importing 3 / 12".
        const float part = progress->total == 0 ? 0.0f
                                                : static_cast<float>(progress->done) /
                                                      static_cast<float>(progress->total);
        ImGui::ProgressBar(part, ImVec2(-1.0f, 0.0f), text.data());
        expose_last_item("progress", text.data());
        return;
    }
    const auto& imported = app.library.imported;
    if (!imported) return;
    ImGui::PushTextWrapPos(0.0f);
    const std::string summary = import_summary(*imported);
    ImGui::TextUnformatted(summary.c_str());
    expose_last_item("text", summary);
    for (const ImportedFile& file : imported->files) {
        // An empty reason marks a file that was not refused; the summary above is what speaks for
        // it.
        if (file.why.empty()) continue;
        const std::string line = file.path.filename().string() + ": " + file.why;
        // The line holds a file name, which may contain a percent sign, so it is passed as an
        // argument and not as the format.
        ImGui::TextDisabled("%s", line.c_str());
        expose_last_item("text", line);
    }
    ImGui::PopTextWrapPos();
}

} // namespace

// Draws the library from top to bottom: its health, the keep and file actions, a naming in
// progress, import news, filters, entries and the selected entry. The order matters: a part drawn
// later sees what a click further up has changed in the same frame.
void library_panel(EditorApp& app) {
    add_space(4);
    const std::string health = library_health_text(app);
    if (!health.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(health.c_str());
        ImGui::PopTextWrapPos();
        expose_last_item("text", health);
        // A damaged library stays open for what can still be read of it.
        if (app.library.health == LibraryHealth::Failed ||
            app.library.health == LibraryHealth::Damaged) {
            ButtonRow row;
            if (row.button("Start a new library")) start_new_library(app);
            if (app.library.health == LibraryHealth::Damaged)
                hover_text("Keeps this file under a dated name and takes along every entry that "
                           "can be read.",
                           last_item_box());
        }
        // A library with something to report goes on only when it is read-only or damaged. For a
        // failed one the panel ends here, with the message and the button to start anew.
        if (app.library.health != LibraryHealth::ReadOnly &&
            app.library.health != LibraryHealth::Damaged)
            return;
    }
    if (app.library.kept_old_as) {
        const std::string kept = "The old library is kept as " + app.library.kept_old_as->string();
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("%s", kept.c_str());
        ImGui::PopTextWrapPos();
    }
    {
        ButtonRow row;
        // One keep is named at a time.
        const bool can_keep = can_keep_in_library(app) && !app.library_view.naming;
        if (row.button("Keep the preset", can_keep)) keep_selected_preset(app);
        if (row.button("Keep the bank", can_keep)) keep_whole_bank(app);
        // Importing fills the library only: it needs no bank in the editor.
        if (row.button("Import a folder\u2026", library_can_keep(app) && !app.file_question))
            ask_import_folder(app);
        if (row.button("Export all\u2026", !app.file_question)) ask_export_all(app);
        // The condition comes first, so without a deletion to undo the button is absent, not
        // greyed out.
        if (app.library_view.deleted && row.button("Undo delete")) undo_delete(app);
    }
    if (app.library_view.naming) keep_naming(app);
    import_news(app);
    filters(app);
    // Half of the height still free, but at least four rows: 400 left gives 200, while 100 left
    // gives 4 * 22 = 88. The rest is for the error and the details below.
    const float rows = std::max(ImGui::GetContentRegionAvail().y * 0.5f, 4 * ROW_HEIGHT);
    entry_rows(app, rows);
    if (!app.library.last_error.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextColored(ImVec4(0.9f, 0.45f, 0.4f, 1.0f), "%s", app.library.last_error.c_str());
        ImGui::PopTextWrapPos();
    }
    // Looked up after the list was drawn, so an entry clicked in this frame can show its details
    // at once. Null means there are none to show.
    if (const LibraryEntry* entry = selected_entry(app)) selected_details(app, *entry);
}

void compare_panel(EditorApp& app) {
    add_space(4);
    LibraryView& view = app.library_view;
    {
        // Slot against slot: the selected preset and the view's target.
        std::array<char, 40> label{};
        std::snprintf(label.data(), label.size(), "Preset %zu with preset %zu",
                      app.selected_preset + 1, view.target_slot + 1);
        ImGui::SetNextItemWidth(-1.0f);
        if (ImGui::BeginCombo("##compare with", label.data())) {
            for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
                const std::string title = slot_title(app, i);
                // Choosing the slot already shown compares again, which is useful after an edit,
                // or after the target was changed in the library panel.
                if (ImGui::Selectable(title.c_str(), i == view.target_slot)) {
                    view.target_slot = i;
                    compare_slots(app, app.selected_preset, i);
                }
            }
            ImGui::EndCombo();
        }
        expose_last_item("combo", "compare with", label.data());
    }
    // Tested after the box above, since a choice there calls compare_slots first.
    if (!view.comparison) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("Choose a preset above, or Compare in the library.");
        ImGui::PopTextWrapPos();
        return;
    }
    const Comparison& comparison = *view.comparison;
    // The rows are the differences, so an empty list means both sides agree.
    if (comparison.rows.empty()) {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::Text("%s and %s are the same.", comparison.left_title.c_str(),
                    comparison.right_title.c_str());
        ImGui::PopTextWrapPos();
        return;
    }
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_SizingStretchProp |
                                      ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_RowBg |
                                      ImGuiTableFlags_ScrollY;
    // As with the grids of the inspector, EndTable belongs to a table that was opened, so a false
    // result leaves directly.
    if (!ImGui::BeginTable("##comparison", 3, flags)) return;
    // Keeps the heading row in view while the rows move; this works because the flags make the
    // table scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("Field");
    ImGui::TableSetupColumn(comparison.left_title.c_str());
    ImGui::TableSetupColumn(comparison.right_title.c_str());
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers);
    const char* heads[] = {"", comparison.left_title.c_str(), comparison.right_title.c_str()};
    for (int column = 0; column < 3; ++column) {
        ImGui::TableSetColumnIndex(column);
        // Zero wraps at the right edge of the current column, so it is set inside the cell. The
        // headings are drawn by hand for this reason: long titles wrap instead of being cut.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(heads[column]);
        ImGui::PopTextWrapPos();
    }
    for (const CompareRow& row : comparison.rows) {
        ImGui::TableNextRow();
        const std::string* cells[] = {&row.field, &row.left, &row.right};
        for (int column = 0; column < 3; ++column) {
            ImGui::TableSetColumnIndex(column);
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextUnformatted(cells[column]->c_str());
            ImGui::PopTextWrapPos();
        }
        // Attached to the right-hand cell, the last item drawn, but it carries the whole row:
        // values 10 and 64 are exposed as "10 | 64" under the field's name.
        expose_last_item("difference", row.field, row.left + " | " + row.right);
    }
    ImGui::EndTable();
}

} // namespace padloom
