/*
 * Draws the editor's headings, labels, number fields and choice boxes through ImGui, anew each
 * frame; between frames nothing is kept here, and values live with the caller. Byte-sized fields
 * widen their value for entry_field and narrow it again, while lists of options go through
 * begin_choice, which adds the outline and shortens a value too wide for its box. Several steps
 * act on ImGui's last item: outlines, marks and exposed names belong to whatever was drawn last,
 * so their calls must follow that item before another one is added. Drawing straight into the draw
 * list adds no item and may come between.
 */
#include "ui/widgets.h"

#include "ui/accessibility.h"
#include "ui/number_entry.h"
#include "ui/style.h"
#include "ui/text_fit.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <cstring>

namespace padloom {

namespace {

ImU32 im(Rgb colour) {
    return packed(colour);
}

// entry_field works on an int, so the byte is widened for the call and written back afterwards.
// The write-back happens whether or not the field changed; an untouched number comes back as the
// same byte, also when it is negative or outside the rule's range.
template <class Byte>
bool byte_entry(const char* id, Byte& value, const EntryRule& rule, std::string_view name,
                std::string_view beside = {}) {
    int number = value;
    const bool changed = entry_field(id, number, rule, name, beside);
    value = static_cast<Byte>(number);
    return changed;
}

} // namespace

// Callers use the result without a check, so a size with no baked font falls back to ImGui's
// current one.
ImFont* font_for(FontFace face, float size) {
    ImFont* font = font_at(face, size);
    return font ? font : ImGui::GetFont();
}

void add_space(float height) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + height);
}

void indent_line(float width) {
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + width);
}

void spaced_heading(std::string_view text, Rgb colour) {
    constexpr float size = 11;
    constexpr float letter_spacing = 1.2f;
    ImFont* font = font_for(FontFace::Strong, size);
    // The font found may be baked at another size than 11. Advances are in baked points, so they
    // are scaled to match the glyphs AddText draws: a font baked at 13 gives 11 / 13, about 0.85.
    const float scale = size / font->FontSize;
    // Each character's advance and the spacing after it; calls `at(x, glyph)` when drawing.
    const auto walk = [&](std::string_view line, auto&& at) {
        float x = 0;
        const char* glyph = line.data();
        const char* const end = line.data() + line.size();
        while (glyph < end) {
            unsigned int c = 0;
            const int length = ImTextCharFromUtf8(&c, glyph, end);
            // A length of zero would leave `glyph` where it is and the loop would never end.
            if (length <= 0) break;
            at(x, std::string_view(glyph, static_cast<std::size_t>(length)));
            x += font->GetCharAdvance(static_cast<ImWchar>(c)) * scale + letter_spacing;
            glyph += length;
        }
        // The width counts the spacing after the last glyph too: three glyphs 6 wide give 3 × 7.2
        // = 21.6, though only 20.4 is inked. Hence one letter_spacing is added to the room offered
        // to elide and taken off the width of the Dummy.
        return x;
    };
    // A narrow panel cuts the heading short; the whole heading shows on hover.
    const Elided line =
        elide(text, ImGui::GetContentRegionAvail().x + letter_spacing,
              [&](std::string_view part) { return walk(part, [](float, std::string_view) {}); });
    std::array<char, 128> buffer{};
    const std::string_view shown = shown_line(line, buffer);
    ImDrawList& draw_list = *ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = walk(shown, [&](float x, std::string_view glyph) {
        draw_list.AddText(font, size, ImVec2(origin.x + x, origin.y), im(colour), glyph.data(),
                          glyph.data() + glyph.size());
    });
    // Text in the draw list takes no room in the layout, so the Dummy reserves it and becomes the
    // item that is exposed and hovered. An empty heading has width 0, and the max keeps its size
    // from going negative.
    ImGui::Dummy(ImVec2(std::max(width - letter_spacing, 0.0f), size));
    expose_last_item("heading", text);
    if (line.cut) hover_text(text, last_item_box());
}

void strong_title(std::string_view text) {
    ImFont* font = font_for(FontFace::Strong, ImGui::GetFontSize());
    ImGui::PushFont(font);
    ImGui::PushTextWrapPos(0.0f); // a narrow panel wraps the title, never cuts it
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
}

void hint(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

// Picks its font as draw_text does, so a width measured here is the width drawn there. The wrap
// width of 0 means no wrapping.
float text_width(FontFace face, float size, std::string_view text) {
    return font_for(face, size)
        ->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size())
        .x;
}

void draw_text(ImDrawList& draw_list, FontFace face, float size, float x, float y, Anchor anchor,
               Rgb colour, std::string_view text) {
    ImFont* font = font_for(face, size);
    const char* begin = text.data();
    const char* end = begin + text.size();
    // The anchor says which point of the text's box lies at (x, y); AddText wants the top left
    // corner. A text 40 by 12 centred on (100, 50) therefore starts at (80, 44).
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, begin, end);
    ImVec2 at(x, y);
    switch (anchor) {
    case Anchor::LeftTop:
        break;
    case Anchor::LeftCentre:
        at.y -= extent.y / 2;
        break;
    case Anchor::LeftBottom:
        at.y -= extent.y;
        break;
    case Anchor::Centre:
        at.x -= extent.x / 2;
        at.y -= extent.y / 2;
        break;
    }
    draw_list.AddText(font, size, at, im(colour), begin, end);
}

void plain_label(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, im(colour::MUTED));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

// Must agree with the room begin_choice leaves for the value. With a text 40 wide, padding 8 and a
// frame 22 high this gives 71, and begin_choice then finds 71 - 22 - 8 = 41, so the value is not
// cut.
float choice_width(std::string_view value) {
    // The box's value starts after the frame's padding and ends at the arrow,
    // which is as wide as the box is tall.
    return ImGui::CalcTextSize(value.data(), value.data() + value.size()).x +
           ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight() + 1;
}

float check_width(std::string_view label) {
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
           ImGui::CalcTextSize(label.data(), label.data() + label.size()).x;
}

bool begin_choice(const char* id, const char* preview) {
    ImDrawList& draw_list = *ImGui::GetWindowDrawList();
    // Once open, the popup is the current window: the box's place is taken first.
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + ImGui::CalcItemWidth(), min.y + ImGui::GetFrameHeight());
    // The same identifier BeginCombo derives for its popup. It tells whether the box is open
    // before BeginCombo draws it, which is when the fill colour has to be in place.
    const ImGuiID popup = ImHashStr("##ComboPopup", 0, ImGui::GetID(id));
    const bool was_open = ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None);
    if (was_open) ImGui::PushStyleColor(ImGuiCol_FrameBg, im(colour::HOVER));
    // A box narrower than its value shows the value's start and "…", never
    // letters cut through; the list shows the whole text.
    const ImGuiStyle& style = ImGui::GetStyle();
    const float room = max.x - min.x - ImGui::GetFrameHeight() - style.FramePadding.x;
    const Elided value = elide(preview, room, [](std::string_view t) {
        return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x;
    });
    // BeginCombo takes a terminated string. The buffer starts zeroed and shown_line is given all
    // but its last byte, so a terminator always follows the shortened text.
    std::array<char, 64> fitted{};
    const std::string_view shown = shown_line(value, std::span(fitted).first(fitted.size() - 1));
    const bool open = ImGui::BeginCombo(id, value.cut ? shown.data() : preview);
    if (was_open) ImGui::PopStyleColor();
    // On the frame of the opening click `open` is already true while `was_open` is still false, so
    // either one calls for the amber outline.
    if (open || was_open)
        pixel_outline(draw_list, min, max, im(colour::AMBER), style.FrameRounding);
    else
        outline_item_state();
    return open;
}

void mark_current_option() {
    pixel_outline(*ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                  im(colour::AMBER), 0.0f);
}

std::string_view item_name(std::span<char> buffer, std::string_view section,
                           std::string_view label) {
    std::size_t used = 0;
    const auto append = [&](std::string_view part) {
        // Each part is clipped to the space left, so a long name is cut short rather than written
        // past the buffer: "Pad" and "Note" in 6 bytes give "Pad/No". The result is not terminated
        // and points into `buffer`, which must outlive it.
        const std::size_t n = std::min(part.size(), buffer.size() - used);
        std::memcpy(buffer.data() + used, part.data(), n);
        used += n;
    };
    if (!section.empty()) {
        append(section);
        append("/");
    }
    append(label);
    return std::string_view(buffer.data(), used);
}

bool number_field(const char* id, std::uint8_t& value, int min, int max, std::string_view name) {
    return byte_entry(id, value, {min, max}, name);
}

bool number_field(const char* id, std::int8_t& value, int min, int max, std::string_view name) {
    return byte_entry(id, value, {min, max}, name);
}

bool note_field(const char* id, std::uint8_t& value, int max, NoteNaming naming,
                std::string_view name) {
    // A value past the range has no name here: the field says it lies outside.
    char beside[8] = {};
    if (value <= max) std::snprintf(beside, sizeof beside, "%s", note_name(value, naming).c_str());
    return byte_entry(id, value, {0, max, true, naming}, name, beside);
}

bool choice_box(const char* id, std::string_view preview, std::uint8_t& value, ByteOptions options,
                std::string_view name, float max_popup_height) {
    // The preview must end in a terminator; labels are short.
    char shown[64];
    const std::size_t n = std::min(preview.size(), sizeof shown - 1);
    std::memcpy(shown, preview.data(), n);
    shown[n] = '\0';
    // The limit holds for the next window begun, which is the popup, so it must be set before
    // begin_choice.
    if (max_popup_height > 0)
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(FLT_MAX, max_popup_height));
    const bool open = begin_choice(id, shown);
    expose_last_item("combo", name, shown);
    if (!open) return false;
    bool changed = false;
    const std::vector<Option<std::uint8_t>> choices = options();
    for (const Option<std::uint8_t>& choice : choices) {
        // Picking the current option again counts as no change. If `value` matches none of the
        // options, none is marked and it stays as it is until one is picked.
        const bool current = choice.value == value;
        if (ImGui::Selectable(choice.label.c_str(), current) && !current) {
            value = choice.value;
            changed = true;
        }
        expose_last_item("option", choice.label);
        if (current) {
            mark_current_option();
            ImGui::SetItemDefaultFocus();
        }
    }
    ImGui::EndCombo();
    return changed;
}

bool channel_field(std::uint8_t& channel, const char* id, std::string_view name) {
    return choice_box(id, channel_label(channel), channel, channel_options, name);
}

void unit_mark_after_item(std::string_view mark_name) {
    constexpr float radius = 3;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // The dot starts 2 points after the item and is 6 wide, so it ends 8 points past it, within
    // UNIT_MARK_ROOM.
    const ImVec2 centre(max.x + 2 + radius, (min.y + max.y) / 2);
    ImGui::GetWindowDrawList()->AddCircleFilled(centre, radius, im(colour::CORAL));
    // Exposed over the item it marks.
    expose_last_item("mark", mark_name);
}

Box grid_row(std::string_view label, bool marked, std::string_view mark_name) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    const bool stacked = ImGui::TableGetColumnCount() == 1;
    // Beside a framed widget the label is lowered to line up with the widget's text; in a row of
    // its own it needs no shift.
    if (!stacked) ImGui::AlignTextToFramePadding();
    plain_label(label);
    // Taken before the caller draws the widget, which then becomes the last item.
    const Box name = last_item_box();
    if (marked) unit_mark_after_item(mark_name);
    if (stacked) ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // Stretches the widget to the cell's right edge. This holds for the next item only, so the
    // caller draws the widget straight after this call.
    ImGui::SetNextItemWidth(-FLT_MIN);
    return name;
}

} // namespace padloom
