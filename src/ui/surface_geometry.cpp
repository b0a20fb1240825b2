/*
 * Sizes the drawn control surface, places its pads, knobs and faders, and picks their colours and
 * short texts. One length, the pad's unit, drives the geometry: surface_sizes finds the largest
 * unit that suits the visible area within its limits, sizes_for_unit derives the knob and fader
 * sizes from it, and surface_layout turns those into positions measured from the surface's top
 * left corner. surface_width and surface_height apply the same equations the other way round, so a
 * changed gap or row has to be changed in both directions. The rest are pure helpers that work
 * from their arguments and keep no state between calls.
 */
#include "ui/surface_geometry.h"

#include "protocol/drumkit.h"
#include "protocol/labels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace padloom {

Rgb blend(Rgb from, Rgb to, double f) {
    const auto channel = [f](std::uint8_t c, std::uint8_t t) {
        const double exact = c + (static_cast<double>(t) - c) * f;
        // The tiny bias keeps decimal fractions such as 0.45 from rounding a true half down.
        const double rounded = std::floor(exact + 0.5 + 1e-9);
        // An f outside 0 to 1 overshoots the two colours, and converting an out-of-range double to
        // a byte is undefined, hence the clamp before the cast.
        return static_cast<std::uint8_t>(std::clamp(rounded, 0.0, 255.0));
    };
    return Rgb{channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

float snap32(float x) {
    return std::round(x * 32.0f) / 32.0f;
}

namespace {

// Left of the pad grid: four faders with spacing after each, and the gap.
constexpr float BESIDE_PADS = 4 * (FADER_WIDTH + SURFACE_ITEM_SPACING) + FADER_GRID_GAP;
// The upper knob row's right end, less its last knob: indent, half a pad, and
// three pitches of a pad plus spacing.
constexpr float KNOB_ROW_BASE = KNOB_ROW_INDENT + 3 * SURFACE_ITEM_SPACING;
constexpr float KNOB_INSET = 6; // a knob is this much narrower than a pad, up to KNOB_SIZE_MAX
// What the surface's height holds beside its pads and knobs: the gaps between
// the knob rows and the pads, and the style's vertical item spacing (6) under
// the two knob rows.
constexpr float SURFACE_ROW_SPACING = 6;
constexpr float SURFACE_FIXED_HEIGHT = 34 + 2 * SURFACE_ROW_SPACING;

// The largest unit whose widest row fits `width`. Both rows grow with the unit;
// the knob row's growth slows once knobs reach their largest size.
float unit_for_width(float width) {
    // The pad row's width, BESIDE_PADS + 4 units + 3 gaps, solved for the unit.
    const float by_grid = (width - BESIDE_PADS - 3 * PAD_GAP) / 4;
    // 3.5 units, then the knob: unit - 6 while small, KNOB_SIZE_MAX beyond.
    float by_knobs = (width - KNOB_ROW_BASE + KNOB_INSET) / 4.5f;
    // Once the knob is capped it no longer grows with the unit, so only 3.5 units remain to solve
    // for. Both formulas give the same unit at the changeover, so resizing the window causes no
    // jump.
    if (by_knobs - KNOB_INSET > KNOB_SIZE_MAX)
        by_knobs = (width - KNOB_ROW_BASE - KNOB_SIZE_MAX) / 3.5f;
    return std::min(by_grid, by_knobs);
}

} // namespace

SurfaceSizes sizes_for_unit(float unit) {
    SurfaceSizes sizes;
    sizes.unit = unit;
    sizes.knob_size = std::min(unit - KNOB_INSET, KNOB_SIZE_MAX);
    sizes.fader_width = FADER_WIDTH;
    sizes.fader_height = 4 * unit + 24;
    return sizes;
}

// Width alone cannot push the unit below UNIT_MIN, but a low window can, down to UNIT_FLOOR. At
// those limits the surface may be larger than the visible area.
SurfaceSizes surface_sizes(float visible_width, float visible_height) {
    const float by_width = std::clamp(unit_for_width(visible_width), UNIT_MIN, UNIT_MAX);
    // The height is 4 units and two knobs tall: solved for the unit on each side
    // of the knob's largest size.
    const float rest = visible_height - SURFACE_FIXED_HEIGHT;
    // Solves 4 * unit + 2 * (unit - 6) = rest. A visible height of 400 leaves 354, giving unit 61
    // and, if below the cap, knobs of 55: 244 + 110 + 46 is 400 again.
    float by_height = (rest + 2 * KNOB_INSET) / 6;
    if (by_height - KNOB_INSET > KNOB_SIZE_MAX) by_height = (rest - 2 * KNOB_SIZE_MAX) / 4;
    return sizes_for_unit(std::max(std::min(by_width, by_height), UNIT_FLOOR));
}

float surface_height(const SurfaceSizes& sizes) {
    return 4 * sizes.unit + 2 * sizes.knob_size + SURFACE_FIXED_HEIGHT;
}

float surface_width(const SurfaceSizes& sizes) {
    const float grid = BESIDE_PADS + 4 * sizes.unit + 3 * PAD_GAP;
    const float knobs = KNOB_ROW_BASE + 3.5f * sizes.unit + sizes.knob_size;
    return std::max(grid, knobs);
}

SurfaceLayout surface_layout(const SurfaceSizes& sizes) {
    SurfaceLayout layout;
    // The next row starts below the tallest item of the row above and the spacing.
    const auto next_row = [](float top, float height) {
        // Rounding down starts each row on a whole pixel, whatever fraction the unit has.
        return std::floor(top + height + SURFACE_ROW_SPACING);
    };
    // The pitch comes to about one pad plus the spacing; only the filler between knob and pad
    // width is snapped to 1/32.
    const float knob_pitch =
        sizes.knob_size + SURFACE_ITEM_SPACING + snap32(sizes.unit - sizes.knob_size);
    const float upper_x = snap32(KNOB_ROW_INDENT + sizes.unit / 2);
    const float lower_y = next_row(0, sizes.knob_size);
    // Knobs 0 to 3 form the lower row and 4 to 7 the upper one, which sits half a pad further
    // right.
    for (std::size_t k = 0; k < 4; ++k) {
        const float step = knob_pitch * static_cast<float>(k);
        layout.knobs[k] = Point{KNOB_ROW_INDENT + step, lower_y};
        layout.knobs[k + 4] = Point{upper_x + step, 0};
    }
    const float faders_y = next_row(lower_y, sizes.knob_size) + KNOB_FADER_GAP;
    for (std::size_t f = 0; f < FADER_COUNT; ++f)
        layout.faders[f] =
            Point{(FADER_WIDTH + SURFACE_ITEM_SPACING) * static_cast<float>(f), faders_y};
    float row_y = faders_y;
    for (std::size_t row = 0; row < 4; ++row) {
        // Pads count from the bottom: the top row drawn first holds 12 to 15, the last one 0 to 3.
        const std::size_t first = (3 - row) * 4;
        for (std::size_t column = 0; column < 4; ++column)
            layout.pads[first + column] =
                Point{BESIDE_PADS + (sizes.unit + PAD_GAP) * static_cast<float>(column), row_y};
        row_y = std::floor(row_y + sizes.unit + PAD_GAP);
    }
    return layout;
}

// Maps 0 to 1 onto a 270 degree sweep. With y growing downwards, 0 is at the lower left, 0.5 at
// the top and 1 at the lower right.
float arc_angle(float f) {
    return (1.5f * f + 0.75f) * std::numbers::pi_v<float>;
}

Point arc_point(Point centre, float radius, float f) {
    const float angle = arc_angle(f);
    return Point{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
}

// Segments grow with the value, so short arcs are as smooth as long ones; a value of 0 still gets
// one.
int value_arc_segments(float v) {
    return std::max(static_cast<int>(std::ceil(ARC_SEGMENTS * v)), 1);
}

std::size_t arc_points(Point centre, float radius, float to, int segments,
                       std::array<Point, ARC_SEGMENTS + 1>& out) {
    // The clamp keeps n + 1 points within the array and rules out a division by zero. Entries past
    // the returned count are left untouched.
    const int n = std::clamp(segments, 1, ARC_SEGMENTS);
    for (int j = 0; j <= n; ++j)
        out[static_cast<std::size_t>(j)] =
            arc_point(centre, radius, to * static_cast<float>(j) / static_cast<float>(n));
    return static_cast<std::size_t>(n) + 1;
}

// Selection outranks off for the accent and outline, while the name's colour depends on off alone.
KnobLook knob_look(bool selected, bool off, bool live) {
    KnobLook look;
    look.accent = selected ? colour::AMBER : off ? colour::RULE : colour::TEAL;
    if (live) {
        look.track = blend(look.accent, colour::BODY, 0.7);
        look.track_width = 2.5f;
    } else {
        look.track = look.accent;
        look.track_width = selected ? 3.0f : 2.5f;
    }
    look.outline = selected ? colour::AMBER : colour::RULE;
    look.name = off ? colour::GREY : colour::TEAL;
    return look;
}

// Splits the label at its first space only, so "CC74 Cutoff" gives three lines with the name, and
// a label without a space gives two.
KnobLines knob_lines(std::string_view name, std::string_view label) {
    KnobLines lines;
    lines.text[lines.count++] = name;
    const std::size_t space = label.find(' ');
    if (space == std::string_view::npos) {
        lines.text[lines.count++] = label;
    } else {
        lines.text[lines.count++] = label.substr(0, space);
        lines.text[lines.count++] = label.substr(space + 1);
    }
    return lines;
}

// Spreads n lines evenly about centre_y: three lines of size 10 lie at -12, 0 and +12 from it.
float text_line_centre(float centre_y, float size, std::size_t j, std::size_t n) {
    const float pitch = 1.2f * size;
    return centre_y + pitch * (static_cast<float>(j) - (static_cast<float>(n) - 1) / 2);
}

float knob_text_radius(float knob_size) {
    return knob_size / 2 - 3.5f - 1.5f - 0.5f;
}

// The room is the circle's chord at the line's edge farthest from the centre, where it is
// narrowest. For radius 22, size 10 and the first of three lines, that edge is 17 away and the
// room about 27.9. A line reaching the circle gets 0, which also keeps the square root's argument
// positive.
float knob_line_room(float radius, float size, std::size_t j, std::size_t n) {
    const float edge = std::abs(text_line_centre(0, size, j, n)) + size / 2;
    return edge >= radius ? 0.0f : 2 * std::sqrt(radius * radius - edge * edge);
}

FaderWords fader_words(std::string_view label) {
    FaderWords words;
    std::size_t start = 0;
    while (words.count < words.text.size()) {
        const std::size_t space = label.find(' ', start);
        // The last free slot takes the whole remainder, spaces included, so no text is dropped. An
        // empty label yields one empty word.
        if (space == std::string_view::npos || words.count + 1 == words.text.size()) {
            words.text[words.count++] = label.substr(start);
            break;
        }
        words.text[words.count++] = label.substr(start, space - start);
        start = space + 1;
    }
    return words;
}

FaderGeometry fader_geometry(Point min, Point max, std::size_t words, std::optional<float> live,
                             bool selected, bool off) {
    FaderGeometry g;
    const float centre_x = (min.x + max.x) / 2;
    // Up to three words share the same base, since 28 + 13 * 3 is 67; each further word moves the
    // track down by 13.
    g.base = std::max(min.y + 28 + 13 * static_cast<float>(words), min.y + 67);
    g.track_top = g.base + 8;
    // Keeps the track at least 20 long, even if a short fader then has less than 22 left beneath
    // it.
    g.track_bottom = std::max(max.y - 22, g.base + 28);
    g.track_left = centre_x - 2;
    g.track_right = centre_x + 2;
    g.level = live.has_value();
    // Live 0 is the bottom and 1 the top. Without a live value the thumb also rests at the bottom,
    // so g.level is what tells the two apart.
    g.thumb_y = live ? g.track_bottom - *live * (g.track_bottom - g.track_top) : g.track_bottom;
    g.name = off ? colour::GREY : colour::BLUE;
    g.level_colour = off ? colour::RULE : colour::BLUE;
    g.thumb = off ? colour::GREY : live ? colour::BLUE_LIGHT : colour::BLUE_DIM;
    g.outline = selected ? colour::AMBER : colour::RULE;
    g.outline_width = selected ? 2.0f : 1.0f;
    return g;
}

// Scales 1.0 to 127 and rounds halves away from zero, so 0.5 gives 64. Values above 1 still show
// as more than 127, up to 255.
int fader_value(float v) {
    return std::min(static_cast<int>(std::lround(v * 127.0f)), 255);
}

PadLook pad_look(std::size_t pad, bool off, bool flashing, bool hovered, bool selected) {
    const Rgb row = PAD_ROW_COLOURS[(pad / 4) % PAD_ROW_COLOURS.size()];
    // A pad that is off never flashes: its dark body would hide the dark flash texts.
    flashing = flashing && !off;
    PadLook look;
    // Hovering mixes in less of the backdrop, so the row's colour comes through more strongly.
    look.body = off        ? colour::BODY
                : flashing ? row
                           : blend(row, colour::BACKDROP, hovered ? 0.62 : 0.72);
    look.strip = off ? colour::RULE : row;
    look.outline = selected ? colour::AMBER
                   : off    ? colour::RULE
                            : blend(row, colour::BACKDROP, 0.45);
    look.outline_width = selected ? 2.0f : 1.0f;
    look.number = flashing ? colour::INK : off ? colour::GREY : row;
    look.middle = off ? colour::GREY : flashing ? colour::INK : colour::TEXT;
    look.bottom = flashing ? colour::INK : colour::MUTED;
    return look;
}

// Follows the unit between 70 and 105 and stays at 14 or 21 beyond.
float pad_middle_text_size(float unit) {
    return std::clamp(unit * 0.2f, 14.0f, 21.0f);
}

std::string surface_label(const ControlRecord& record, bool drum_channel) {
    if (record.kind == KIND_OFF) return "Off";
    if (record.kind >= 128) return send_label(record.kind);
    std::string text = "CC" + std::to_string(record.kind);
    // Effect names are added only for channel 0 or 10, after a space, which is where knob_lines
    // and fader_words can break the text.
    if (drum_channel && (record.channel == 0 || record.channel == 10)) {
        if (const auto effect = kit_effect_name(record.kind)) {
            text += ' ';
            text += *effect;
        }
    }
    return text;
}

// Compares note numbers, not names, so the naming style cannot alter the range. Pads that are off
// are skipped; if all are off the result is empty, and a single note appears at both ends.
std::string note_range_label(const Preset& preset, NoteNaming naming) {
    std::optional<std::uint8_t> lowest;
    std::optional<std::uint8_t> highest;
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const ControlRecord& note = preset.controls[note_slot(pad)];
        if (note.kind == KIND_OFF) continue;
        if (!lowest || note.number < *lowest) lowest = note.number;
        if (!highest || note.number > *highest) highest = note.number;
    }
    if (!lowest) return {};
    return note_name(*lowest, naming) + "\u2013" + note_name(*highest, naming);
}

} // namespace padloom
