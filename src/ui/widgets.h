// The editor's building blocks on top of the toolkit: number fields, choice
// boxes, channel fields, letter-spaced headings, hints, anchored text and
// accessible item names. Each field reports whether it changed the value.
#pragma once

#include "protocol/labels.h"
#include "ui/editor_colours.h"
#include "ui/font_table.h"
#include "ui/hover_text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct ImDrawList;
struct ImFont;

namespace padloom {

// --- Layout and text -------------------------------------------------------

// The baked font nearest `size`, or the toolkit's current one when none was baked.
ImFont* font_for(FontFace face, float size);

// Moves down by `height` without adding the item spacing of a widget.
void add_space(float height);
// Moves right by `width` at the start of a line, without item spacing.
void indent_line(float width);

// Strong size-11 heading with 1.2 points between glyphs, drawn glyph by glyph.
void spaced_heading(std::string_view text, Rgb colour);
// Bold title at the body size.
void strong_title(std::string_view text);
// Dimmed text wrapped to the panel's width.
void hint(std::string_view text);

enum class Anchor { LeftTop, LeftCentre, LeftBottom, Centre };
void draw_text(ImDrawList& draw_list, FontFace face, float size, float x, float y, Anchor anchor,
               Rgb colour, std::string_view text);
float text_width(FontFace face, float size, std::string_view text);

// A plain label beside or above a widget, in MUTED.
void plain_label(std::string_view text);

// "section/label", or the label alone, in `buffer`; for expose_last_item.
std::string_view item_name(std::span<char> buffer, std::string_view section,
                           std::string_view label);

// --- Fields ----------------------------------------------------------------

// A whole number dragged at 0.25 per point or typed after a click (number_entry.h),
// held within min..max. A stored value outside the range is shown as it is,
// with a note saying so, and stays until the user drags or types another.
bool number_field(const char* id, std::uint8_t& value, int min, int max, std::string_view name);
bool number_field(const char* id, std::int8_t& value, int min, int max, std::string_view name);
// A note number 0..max that also takes note names, with the note's name after it.
bool note_field(const char* id, std::uint8_t& value, int max, NoteNaming naming,
                std::string_view name);

using ByteOptions = std::vector<Option<std::uint8_t>> (*)();

// A combo box over `value`: shows `preview`, lists `options` only while open, and
// reports a change only when another option is picked. `id` is the box's fixed
// identifier; max_popup_height 0 leaves the toolkit's own limit.
bool choice_box(const char* id, std::string_view preview, std::uint8_t& value, ByteOptions options,
                std::string_view name, float max_popup_height = 0);

// ImGui::BeginCombo with the program's look: an open box takes the HOVER fill
// and the AMBER outline (its popup keeps the plain border), a hovered or pressed
// one the state outline. EndCombo follows when it returns true.
bool begin_choice(const char* id, const char* preview);
// Outlines the option just drawn in AMBER: it is the box's current value.
void mark_current_option();

// Width a choice box needs to show `value` whole, and a check box with `label` beside it.
float choice_width(std::string_view value);
float check_width(std::string_view label);

// A record's channel: "Global" or "Ch n".
bool channel_field(std::uint8_t& channel, const char* id, std::string_view name);

// Narrowest a field or box is drawn; a narrower place stacks or wraps instead.
inline constexpr float MIN_FIELD_WIDTH = 64;

// A grid row: the field name on the left; the widget goes in the right cell.
// A field that the unit holds differently gets a coral dot after its name,
// exposed as a "mark" named `mark_name`. Returns the name's box, for the row's hover text.
// In a one-column grid the name takes a row of its own above the widget.
Box grid_row(std::string_view label, bool marked = false, std::string_view mark_name = {});

// Room a grid's name column keeps for the dot.
inline constexpr float UNIT_MARK_ROOM = 10;
// The dot after the item just drawn, vertically centred on it; exposed over that item.
void unit_mark_after_item(std::string_view mark_name);

} // namespace padloom
