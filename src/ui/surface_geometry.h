// Geometry and looks of the drawn surface, as plain functions of plain values:
// sizes from the visible area, arcs of the knobs, the fader track, the pad
// colours, the text sizes and the texts on the controls. The drawing code in
// surface_view.cpp only turns these into toolkit calls.
#pragma once

#include "protocol/note_names.h"
#include "protocol/preset.h"
#include "ui/editor_colours.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace padloom {

struct Point {
    float x = 0;
    float y = 0;
    bool operator==(const Point&) const = default;
};

// x to the nearest multiple of 1/32, halves away from zero.
float snap32(float x);

// --- Sizes -----------------------------------------------------------------

inline constexpr float UNIT_MIN = 64;   // the least for the width the panels keep
inline constexpr float UNIT_FLOOR = 40; // the least at all, for a short area
inline constexpr float UNIT_MAX = 104;
inline constexpr float KNOB_SIZE_MAX = 70;
inline constexpr float FADER_WIDTH = 40;
inline constexpr float PAD_GAP = 8; // between pad cells, both ways
inline constexpr float KNOB_ROW_INDENT = 192;
inline constexpr float FADER_GRID_GAP = 12;
inline constexpr float KNOB_FADER_GAP = 10;

// The application style's space after each widget in a row.
inline constexpr float SURFACE_ITEM_SPACING = 8;

struct SurfaceSizes {
    float unit = UNIT_MIN; // side of a pad
    float knob_size = 58;  // side of a knob's square
    float fader_width = FADER_WIDTH;
    float fader_height = 280;
};

// From the width and height the scroll area shows: the largest unit at which
// the whole surface fits both, so the whole unit is in view without scrolling;
// held within UNIT_MIN..UNIT_MAX by the width, and down to UNIT_FLOOR by the
// height.
SurfaceSizes surface_sizes(float visible_width, float visible_height);
// The sizes that follow from one unit.
SurfaceSizes sizes_for_unit(float unit);
// Width of the drawn surface: the wider of the fader-and-pad row (faders, gaps
// and item spacing take 228 beside the pads) and the upper knob row, which
// starts half a pad further right than the lower one.
float surface_width(const SurfaceSizes& sizes);
// Height of the drawn surface: two knob rows above the four pad rows, with the
// gaps and item spacing between them.
float surface_height(const SurfaceSizes& sizes);

// Where each control's square or strip starts, from the surface's top left
// corner: the upper knob row (knobs 5-8) half a pad right of the lower one
// (knobs 1-4), the faders under them at the left, and the pads beside the
// faders, pad 1 bottom left and pad 16 top right. Rows start on whole points,
// as the window's rows do; the window and the printed sheet both place their
// controls here.
struct SurfaceLayout {
    std::array<Point, PAD_COUNT> pads;
    std::array<Point, KNOB_COUNT> knobs;
    std::array<Point, FADER_COUNT> faders;
};
SurfaceLayout surface_layout(const SurfaceSizes& sizes);

// --- Knob ------------------------------------------------------------------

inline constexpr int ARC_SEGMENTS = 48;

// Angle in radians (y downward) of the point at fraction f of a knob's travel:
// 0 lower left, 0.5 straight up, 1 lower right.
float arc_angle(float f);
Point arc_point(Point centre, float radius, float f);
// Segments of the value arc from 0 to v.
int value_arc_segments(float v);
// The n + 1 points of the arc from 0 to `to` in n segments; n must be at most ARC_SEGMENTS.
std::size_t arc_points(Point centre, float radius, float to, int segments,
                       std::array<Point, ARC_SEGMENTS + 1>& out);

struct KnobLook {
    Rgb accent;        // value arc, track without a live value
    Rgb track;         // track under a live value
    float track_width; // track stroke
    Rgb outline;
    Rgb name; // first text line
};
KnobLook knob_look(bool selected, bool off, bool live);

// The knob's text: the name, then the label split at its first space.
struct KnobLines {
    std::array<std::string_view, 3> text;
    std::size_t count = 0;
};
KnobLines knob_lines(std::string_view name, std::string_view label);

// Down to 7.5: the knobs of the smallest window still show "Dly time" whole.
inline constexpr std::array<float, 10> KNOB_TEXT_SIZES{12,   11.5f, 11,   10.5f, 10,
                                                       9.5f, 9,     8.5f, 8,     7.5f};
inline constexpr float KNOB_TEXT_FALLBACK = 7;

// Radius of the circle a knob's text keeps inside: the ring's track (at most 3
// wide, on a circle 3.5 inside the knob's edge) and half a point of air.
float knob_text_radius(float knob_size);
// Width line j of a block of n lines at `size` may take inside `radius`: the
// circle's chord at the line's edge farthest from the centre (a line is `size` tall).
float knob_line_room(float radius, float size, std::size_t j, std::size_t n);

// The largest size at which every line lies inside the ring; `width_at(line, size)`
// measures one line. Lines that do not fit even at KNOB_TEXT_FALLBACK are cut
// short to knob_line_room when drawn.
template <class Measure>
float knob_text_size(const KnobLines& lines, float knob_size, Measure&& width_at) {
    const float radius = knob_text_radius(knob_size);
    for (const float size : KNOB_TEXT_SIZES) {
        bool fits = true;
        for (std::size_t j = 0; j < lines.count && fits; ++j)
            fits = width_at(lines.text[j], size) <= knob_line_room(radius, size, j, lines.count);
        if (fits) return size;
    }
    return KNOB_TEXT_FALLBACK;
}

// Centre y of line j of a block of n lines at `size`, centred on centre_y.
float text_line_centre(float centre_y, float size, std::size_t j, std::size_t n);

// --- Fader -----------------------------------------------------------------

struct FaderWords {
    std::array<std::string_view, 8> text;
    std::size_t count = 0;
};
FaderWords fader_words(std::string_view label);

struct FaderGeometry {
    float base = 0;
    float track_top = 0;
    float track_bottom = 0;
    float track_left = 0;
    float track_right = 0;
    float thumb_y = 0;  // centre of the thumb
    bool level = false; // a level bar from thumb_y to the track bottom
    Rgb name;
    Rgb level_colour;
    Rgb thumb;
    Rgb outline;
    float outline_width = 1;
};
FaderGeometry fader_geometry(Point min, Point max, std::size_t words, std::optional<float> live,
                             bool selected, bool off);
// The value shown under a fader: v × 127 rounded, at most 255.
int fader_value(float v);

// --- Pad -------------------------------------------------------------------

struct PadLook {
    Rgb body;
    Rgb strip;
    Rgb outline;
    float outline_width = 1;
    Rgb number;
    Rgb middle;
    Rgb bottom;
};
PadLook pad_look(std::size_t pad, bool off, bool flashing, bool hovered, bool selected);
// Size of the note name in the middle of a pad.
float pad_middle_text_size(float unit);

inline constexpr auto PAD_FLASH = std::chrono::milliseconds(150);
inline constexpr auto FLASH_REPAINT_WINDOW = std::chrono::milliseconds(200);
inline constexpr auto FLASH_REPAINT_DELAY = std::chrono::milliseconds(30);

// --- Texts -----------------------------------------------------------------

// What a knob or fader sends, as printed on it.
std::string surface_label(const ControlRecord& record, bool drum_channel);
// Lowest and highest note of the pads that are on; empty when all are off.
std::string note_range_label(const Preset& preset, NoteNaming naming);

} // namespace padloom
