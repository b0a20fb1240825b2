/*
 * Draws presets with cairo into a PDF or SVG held in memory. sheet_bytes opens a surface whose
 * output append collects, then draws two pages per preset: the pads, knobs and faders as laid out
 * on the device, and a table of what they send. The page functions draw through a Pen, which ties
 * the cairo context to the fonts and, for SVG, to a list of labels that text() fills. The surface
 * has to be finished before its status is read and before add_text_layer can put those labels into
 * the SVG. Sheets share one FreeType library, guarded by freetype_lock.
 */
#include "print/sheet.h"

#include "print/control_words.h"
#include "print/text_case.h"
#include "print/xml_text.h"
#include "protocol/labels.h"
#include "ui/editor_colours.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>

namespace padloom {

namespace {

constexpr double PI = std::numbers::pi;
// In points, so half an inch on each side of the page.
constexpr double MARGIN = 36;
// Kept free below the top margin for the title and the line under it. The surface therefore starts
// at 36 + 58 = 94 points from the top, and the table's headings at 100.
constexpr double HEADER_HEIGHT = 58;

// Paper colours: the window's pad rows on white, with dark ink.
namespace ink {
constexpr Rgb PAPER = rgb(0xFFFFFF);
constexpr Rgb TEXT = rgb(0x1C1710);
constexpr Rgb MUTED = rgb(0x6B6357);
constexpr Rgb BODY = rgb(0xF4F1EA);
// Outlines and table lines, and also the accent of a control that is off, in place of its row
// colour, teal or blue.
constexpr Rgb RULE = rgb(0x8C8270);
constexpr Rgb TEAL = rgb(0x1F7F73);
constexpr Rgb BLUE = rgb(0x2F5DB8);
} // namespace ink

// The values index Fonts::faces_, so their order must match the order in which the Fonts
// constructor fills the array.
enum class Face { Regular, Strong, Mono };

// ---- Fonts -------------------------------------------------------------------

// FreeType's library, shared by every sheet; faces are opened under the lock.
std::mutex freetype_lock;
// Call with freetype_lock held. The library is made on the first call and kept for the life of the
// program; if that first attempt fails, the null result is kept too and no later call tries again.
FT_Library freetype() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// cairo tells user data apart by the key's address, so only the identity of this object matters,
// not its contents.
const cairo_user_data_key_t FACE_KEY{};

// A cairo face for the file, which releases its FreeType face when cairo is done with it.
cairo_font_face_t* face_from_file(const std::optional<std::string>& path, bool embolden) {
    // Null means that the file can't be used, for whatever reason: no path, no library, a file
    // FreeType can't open, or a font without outlines. The Fonts constructor then picks a
    // substitute.
    if (!path) return nullptr;
    const std::lock_guard lock(freetype_lock);
    FT_Library library = freetype();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, path->c_str(), 0, &face) != 0) return nullptr;
    // A font with bitmaps only can't be drawn at the free sizes that fitted() and the page scale
    // ask for.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    cairo_font_face_t* made = cairo_ft_font_face_create_for_ft_face(face, 0);
    // cairo may hold on to a face after the sheet has dropped its own reference, so the FreeType
    // face is freed from here, when the last reference goes. The lock is taken again because that
    // happens outside face_from_file; it isn't recursive, so this must not run while the lock is
    // held.
    const auto release = [](void* data) {
        const std::lock_guard inner(freetype_lock);
        FT_Done_Face(static_cast<FT_Face>(data));
    };
    // When attaching fails, release isn't registered. Destroying the cairo face under the held
    // lock therefore can't deadlock, but the FreeType face has to be freed by hand, after the
    // cairo face that uses it.
    if (cairo_font_face_set_user_data(made, &FACE_KEY, face, release) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(made);
        FT_Done_Face(face);
        return nullptr;
    }
    if (embolden) cairo_ft_font_face_set_synthesize(made, CAIRO_FT_SYNTHESIZE_BOLD);
    return made;
}

// Holds one cairo face per Face value. Once constructed, no entry is null, so drawing code can
// index it without a check.
class Fonts {
  public:
    explicit Fonts(const SheetFonts& files) {
        faces_[0] = face_from_file(files.regular, false);
        faces_[1] = face_from_file(files.strong, false);
        faces_[2] = face_from_file(files.mono, false);
        // A face without a usable file borrows another's: the regular one, else
        // whichever there is (emboldened for the strong face); cairo's own
        // sans-serif only when no file is usable at all.
        if (!faces_[0]) faces_[0] = face_from_file(files.strong, false);
        // With only a mono file, for example, that file is opened a second time here for the
        // regular face, and the strong face below becomes another reference to this one.
        if (!faces_[0]) faces_[0] = face_from_file(files.mono, false);
        if (!faces_[1] && faces_[0]) {
            // Only the regular file is opened a second time with synthetic bold. If it is missing
            // or unusable, the strong face shares faces_[0] as it is.
            faces_[1] = face_from_file(files.regular, true);
            if (!faces_[1]) faces_[1] = cairo_font_face_reference(faces_[0]);
        }
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            if (faces_[i]) continue;
            // A shared face takes a reference of its own, because the destructor gives up one
            // reference per entry.
            faces_[i] = faces_[0] ? cairo_font_face_reference(faces_[0])
                                  : cairo_toy_font_face_create(
                                        "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                        i == 1 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        }
    }
    ~Fonts() {
        for (cairo_font_face_t* face : faces_) cairo_font_face_destroy(face);
    }
    // A copy would hold the same pointers without references of its own, and the two destructors
    // would release each face twice.
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;
    cairo_font_face_t* operator[](Face face) const {
        return faces_[static_cast<std::size_t>(face)];
    }

  private:
    std::array<cairo_font_face_t*, 3> faces_{};
};

// ---- Drawing helpers -----------------------------------------------------------

// A text as drawn, in page points: the SVG file carries these as an invisible
// text layer, since cairo draws an SVG's letters as shapes, so that searching
// and copying find the labels as they do in the PDF.
struct Label {
    double x = 0;
    double baseline = 0;
    double size = 0;
    std::string text;
};

// What a drawing function needs. It owns nothing: the context, the fonts and the label list must
// outlive it, as they do in sheet_bytes.
struct Pen {
    cairo_t* cr;
    const Fonts& fonts;
    // Null for a PDF, whose text can already be searched; text() then records nothing.
    std::vector<Label>* labels = nullptr;
};

void paint(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void font(const Pen& pen, Face face, double size) {
    cairo_set_font_face(pen.cr, pen.fonts[face]);
    cairo_set_font_size(pen.cr, size);
}

// Measures the advance, not the inked box, so spaces at the ends count as they do when text()
// places the line. It leaves the pen set to this face and size.
double width_of(const Pen& pen, Face face, double size, std::string_view text) {
    font(pen, face, size);
    const std::string line = whole_utf8(text);
    cairo_text_extents_t extents;
    cairo_text_extents(pen.cr, line.c_str(), &extents);
    return extents.x_advance;
}

// The size at which the text fits `room`, at most `size`: paper keeps the
// whole text, smaller, where the window would cut it short.
double fitted(const Pen& pen, Face face, double size, std::string_view text, double room) {
    const double width = width_of(pen, face, size, text);
    // Width grows in step with size, so text 100 wide at size 11 in a room of 80 gets 11 * 80 /
    // 100 = 8.8. Text without width keeps its size, which avoids dividing by zero, and the floor
    // of 1 keeps the size positive where there is hardly any room.
    return width <= room || width <= 0 ? size : std::max(size * room / width, 1.0);
}

enum class Align { Left, Centre, Right };

// Text whose middle (half the font's ascent above the baseline) lies at y.
void text(const Pen& pen, Face face, double size, double x, double y, Align align, Rgb c,
          std::string_view line) {
    if (line.empty()) return;
    // cairo draws nothing more once it has met a text that is not UTF-8.
    const std::string owned = whole_utf8(line);
    font(pen, face, size);
    cairo_font_extents_t font_extents;
    cairo_font_extents(pen.cr, &font_extents);
    cairo_text_extents_t extents;
    cairo_text_extents(pen.cr, owned.c_str(), &extents);
    const double left = align == Align::Left     ? x
                        : align == Align::Centre ? x - extents.x_advance / 2
                                                 : x - extents.x_advance;
    paint(pen.cr, c);
    // With an ascent of 10 and a descent of 2 the baseline lies 4 below y, so the line reaches
    // from y - 6 to y + 6.
    const double baseline = y + (font_extents.ascent - font_extents.descent) / 2;
    cairo_move_to(pen.cr, left, baseline);
    cairo_show_text(pen.cr, owned.c_str());
    if (pen.labels) {
        double page_x = left, page_y = baseline, across = size, down = 0;
        // The label layer sits outside the transformations used for drawing, so the position and
        // size are converted while they still apply. Size 11 drawn at a scale of 0.5 is recorded
        // as 5.5, and a label on a later SVG page already includes that page's offset.
        cairo_user_to_device(pen.cr, &page_x, &page_y);
        cairo_user_to_device_distance(pen.cr, &across, &down);
        pen.labels->push_back(Label{page_x, page_y, across, owned});
    }
}

void rounded_rect(cairo_t* cr, double x0, double y0, double x1, double y1, double radius) {
    // Limits the radius to half the shorter side, since larger corners would overlap. A bar 3 high
    // with radius 1.5 gets fully round ends.
    radius = std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2});
    // Without a new sub-path, cairo would draw a line from the current point to the first corner.
    // The straight sides need no calls: cairo joins each arc to the one before it.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, PI / 2, PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, PI, 3 * PI / 2);
    cairo_close_path(cr);
}

void fill_and_outline(cairo_t* cr, Rgb fill, Rgb outline, double width) {
    paint(cr, fill);
    // Filling normally clears the path, so it is kept here for the outline. The stroke then clears
    // it, leaving nothing behind for the next shape.
    cairo_fill_preserve(cr);
    paint(cr, outline);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Counts from 1 for the reader: slot 0 named "Drums" gives "Preset 1 · Drums", and without a name
// just "Preset 1". The slot must be a valid index, which sheet_bytes sees to.
std::string preset_title(const NamedBank& bank, std::size_t slot) {
    std::string title = "Preset " + std::to_string(slot + 1);
    if (!bank.names[slot].empty()) title += " \u00B7 " + bank.names[slot];
    return title;
}

// ---- The surface ---------------------------------------------------------------

constexpr float PAD_BOTTOM_TEXT = 10.5f;

void draw_pad(const Pen& pen, const Preset& preset, std::size_t pad, Point at, float unit,
              NoteNaming naming) {
    cairo_t* cr = pen.cr;
    const PadWords words = pad_words(preset, pad, naming);
    // Four pads share a colour: pads 0 to 3 take the first and pads 4 to 7 the second. The
    // remainder starts the colours over if there are more rows than colours.
    const Rgb row = PAD_ROW_COLOURS[(pad / 4) % PAD_ROW_COLOURS.size()];
    const double x0 = at.x, y0 = at.y, x1 = at.x + unit, y1 = at.y + unit;
    // A stroke lies half on each side of its path, so the inset of 0.5 keeps the outline, 1 wide,
    // inside the pad's square.
    rounded_rect(cr, x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, 11);
    fill_and_outline(cr, words.off ? ink::BODY : blend(row, ink::PAPER, 0.8),
                     words.off ? ink::RULE : row, 1);
    paint(cr, words.off ? ink::RULE : row);
    rounded_rect(cr, x0 + 10, y0, x1 - 10, y0 + 3, 1.5);
    cairo_fill(cr);

    const Rgb number = words.off ? ink::MUTED : blend(row, ink::TEXT, 0.45);
    text(pen, Face::Regular, 11, x0 + 10, y0 + 14, Align::Left, number, std::to_string(pad + 1));
    // Leaves 10 units free on each side, matching the left edge of the texts.
    const double room = unit - 20;
    const double middle = pad_middle_text_size(unit);
    text(pen, Face::Strong, fitted(pen, Face::Strong, middle, words.note_name, room), x0 + 10,
         (y0 + y1) / 2 - 6, Align::Left, words.off ? ink::MUTED : ink::TEXT, words.note_name);
    // A pad that is off shows just its number and note name, both muted.
    if (words.off) return;
    if (words.percussion)
        text(pen, Face::Regular, fitted(pen, Face::Regular, 11, *words.percussion, room), x0 + 10,
             (y0 + y1) / 2 + 12, Align::Left, ink::TEXT, *words.percussion);
    // Only what applies is added: note 36 with toggle and no channel of its own reads "36 ·
    // toggle".
    std::string bottom = std::to_string(words.note);
    if (words.channel) bottom += " \u00B7 " + *words.channel;
    if (words.toggle) bottom += " \u00B7 toggle";
    text(pen, Face::Regular, fitted(pen, Face::Regular, PAD_BOTTOM_TEXT, bottom, room), x0 + 10,
         y1 - 14, Align::Left, ink::MUTED, bottom);
}

void draw_knob(const Pen& pen, const Preset& preset, std::size_t k, Point at, float side) {
    cairo_t* cr = pen.cr;
    const ControlWords words = control_words(preset, knob_slot(k));
    const Point centre{at.x + side / 2, at.y + side / 2};
    const float radius = side / 2 - 1;
    // The text of the knob drawn before leaves a current point behind, and the circle would
    // otherwise be joined to it by a line.
    cairo_new_path(cr);
    cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * PI);
    fill_and_outline(cr, ink::BODY, ink::RULE, 1);
    std::array<Point, ARC_SEGMENTS + 1> arc;
    const std::size_t count = arc_points(centre, radius - 2.5f, 1.0f, ARC_SEGMENTS, arc);
    // The first point starts the line and the others extend it. Only the first count entries of
    // the array are filled in.
    for (std::size_t j = 0; j < count; ++j)
        (j == 0 ? cairo_move_to : cairo_line_to)(cr, arc[j].x, arc[j].y);
    paint(cr, words.off ? ink::RULE : ink::TEAL);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);

    // The window's three lines: the knob's name (with its channel where it is
    // not the preset's), what it sends (with its range), and the controller's name.
    std::string name = "C" + std::to_string(k + 1);
    if (words.channel) name += " " + *words.channel;
    std::string sends = words.sends;
    if (words.range) sends += " " + *words.range;
    const std::string standard = words.name.value_or("");
    KnobLines lines;
    lines.text = {name, sends, standard};
    // The empty third line isn't counted, so the other two are sized and spaced as a pair.
    lines.count = standard.empty() ? 2 : 3;
    // The size is chosen for all the lines together, measured in the face they are drawn in.
    // fitted() below can still shrink a single line that is too wide for its own room.
    const float size = knob_text_size(lines, side, [&](std::string_view line, float at_size) {
        return static_cast<float>(width_of(pen, Face::Regular, at_size, line));
    });
    const float text_radius = knob_text_radius(side);
    for (std::size_t j = 0; j < lines.count; ++j) {
        const float room = knob_line_room(text_radius, size, j, lines.count);
        text(pen, Face::Regular, fitted(pen, Face::Regular, size, lines.text[j], room), centre.x,
             text_line_centre(centre.y, size, j, lines.count), Align::Centre,
             j == 0 ? (words.off ? ink::MUTED : ink::TEAL) : ink::TEXT, lines.text[j]);
    }
}

void draw_fader(const Pen& pen, const Preset& preset, std::size_t f, Point at,
                const SurfaceSizes& sizes) {
    cairo_t* cr = pen.cr;
    const ControlWords words = control_words(preset, fader_slot(f));
    const Point max{at.x + sizes.fader_width, at.y + sizes.fader_height};
    rounded_rect(cr, at.x + 0.5, at.y + 0.5, max.x - 0.5, max.y - 0.5, 10);
    fill_and_outline(cr, ink::BODY, ink::RULE, 1);

    // Everything goes into one label, in the order what it sends, name, range, channel.
    // fader_words then breaks it into the lines drawn below.
    std::string label = words.sends;
    for (const auto& part : {words.name, words.range, words.channel})
        if (part) label += " " + *part;
    const FaderWords lines = fader_words(label);
    const FaderGeometry g = fader_geometry(at, max, lines.count, std::nullopt, false, words.off);
    const float centre_x = (at.x + max.x) / 2;
    text(pen, Face::Regular, 12, centre_x, at.y + 12, Align::Centre,
         words.off ? ink::MUTED : ink::BLUE, "F" + std::to_string(f + 1));
    const double room = sizes.fader_width - 4;
    // Lines are 13 units apart, the first at 28 and the second at 41 below the fader's top.
    for (std::size_t j = 0; j < lines.count; ++j)
        text(pen, Face::Regular, fitted(pen, Face::Regular, 10.5, lines.text[j], room), centre_x,
             at.y + 28 + 13 * static_cast<float>(j), Align::Centre, ink::TEXT, lines.text[j]);
    rounded_rect(cr, g.track_left, g.track_top, g.track_right, g.track_bottom, 2);
    paint(cr, ink::RULE);
    cairo_fill(cr);
    const double thumb_half = (sizes.fader_width - 12) / 2;
    // The thumb is 12 high and stops 6 short of the fader's edge on each side.
    rounded_rect(cr, centre_x - thumb_half, g.thumb_y - 6, centre_x + thumb_half, g.thumb_y + 6, 4);
    paint(cr, words.off ? ink::RULE : ink::BLUE);
    cairo_fill(cr);
}

// The heading of both pages of a preset. `what` is added to the title to tell the table page apart
// and is empty on the surface page.
void draw_header(const Pen& pen, const NamedBank& bank, std::size_t slot,
                 const SheetRequest& request, std::string_view what) {
    const Preset& preset = bank.presets[slot];
    text(pen, Face::Strong, 19, MARGIN, MARGIN + 8, Align::Left, ink::TEXT,
         preset_title(bank, slot) + std::string(what));
    std::string line = "Channel " + std::to_string(preset.channel);
    if (!request.date.empty()) line += " \u00B7 " + request.date;
    line += " \u00B7 Padloom";
    text(pen, Face::Regular, 10.5, MARGIN, MARGIN + 30, Align::Left, ink::MUTED, line);
}

void draw_surface_page(const Pen& pen, const NamedBank& bank, std::size_t slot,
                       const SheetRequest& request) {
    draw_header(pen, bank, slot, request, "");
    const SurfacePlacement place = sheet_surface_placement(request.paper);
    const SurfaceLayout layout = surface_layout(place.sizes);
    const Preset& preset = bank.presets[slot];
    // Between save and restore, coordinates are in the window's layout units. The header before
    // and the captions after are in page points. Translating before scaling keeps the origin in
    // page points as well; the other way round it would be scaled too.
    cairo_save(pen.cr);
    cairo_translate(pen.cr, place.origin.x, place.origin.y);
    cairo_scale(pen.cr, place.scale, place.scale);
    for (std::size_t k = 0; k < KNOB_COUNT; ++k)
        draw_knob(pen, preset, k, layout.knobs[k], place.sizes.knob_size);
    for (std::size_t f = 0; f < FADER_COUNT; ++f)
        draw_fader(pen, preset, f, layout.faders[f], place.sizes);
    for (std::size_t p = 0; p < PAD_COUNT; ++p)
        draw_pad(pen, preset, p, layout.pads[p], place.sizes.unit, request.naming);
    cairo_restore(pen.cr);
    // Turns the surface's height back into page points. On Letter the surface ends at 726 at the
    // latest, which puts the captions at 744 and 757 on a page 792 high.
    const double below = place.origin.y + surface_height(place.sizes) * place.scale + 18;
    text(pen, Face::Regular, 9, MARGIN, below, Align::Left, ink::MUTED,
         "Pads: note, General MIDI drum on channel 10, note number \u00B7 channel where not the "
         "preset's \u00B7 toggle.");
    text(pen, Face::Regular, 9, MARGIN, below + 13, Align::Left, ink::MUTED,
         "Knobs and faders: controller, its name, range where not 0\u2013127, channel where not "
         "the preset's.");
}

// ---- The table page ---------------------------------------------------------------

struct Column {
    const char* heading;
    double x; // from the left margin
};

void table_row(const Pen& pen, double y, const std::vector<Column>& columns,
               const std::vector<std::string>& cells, Face face, Rgb c, double page_width) {
    for (std::size_t i = 0; i < columns.size() && i < cells.size(); ++i) {
        // A cell may reach to the next column, less a gap of 6, and the last one to the right
        // margin. In the pad table the note column runs from 40 to 120, so its text gets 74
        // points.
        const double right = i + 1 < columns.size() ? columns[i + 1].x : page_width - 2 * MARGIN;
        const double room = right - columns[i].x - 6;
        text(pen, face, fitted(pen, face, 9.5, cells[i], room), MARGIN + columns[i].x, y,
             Align::Left, c, cells[i]);
    }
}

void rule(cairo_t* cr, double y, double page_width) {
    cairo_move_to(cr, MARGIN, y);
    cairo_line_to(cr, page_width - MARGIN, y);
    paint(cr, ink::RULE);
    cairo_set_line_width(cr, 0.5);
    cairo_stroke(cr);
}

std::string or_dash(const std::optional<std::string>& text) {
    return text.value_or("\u2013");
}

void draw_table_page(const Pen& pen, const NamedBank& bank, std::size_t slot,
                     const SheetRequest& request) {
    draw_header(pen, bank, slot, request, ": which control sends what");
    const double width = paper_size(request.paper).width;
    const Preset& preset = bank.presets[slot];
    constexpr double PITCH = 14.5;
    double y = MARGIN + HEADER_HEIGHT + 6;

    const std::vector<Column> pads{{"Pad", 0},       {"Note", 40},      {"Drum", 120},
                                   {"Channel", 230}, {"Pressure", 290}, {"Program", 430}};
    std::vector<std::string> headings;
    for (const Column& c : pads) headings.emplace_back(c.heading);
    table_row(pen, y, pads, headings, Face::Strong, ink::TEXT, width);
    rule(pen.cr, y + PITCH / 2, width);
    for (std::size_t p = 0; p < PAD_COUNT; ++p) {
        y += PITCH;
        const PadWords words = pad_words(preset, p, request.naming);
        const ControlRecord& note = preset.controls[note_slot(p)];
        const ControlWords pressure = control_words(preset, pressure_slot(p));
        // Off describes the pad's note alone. Its pressure and program are still listed in the
        // same row, in muted ink.
        std::string sends = words.off ? std::string("Off")
                                      : std::to_string(words.note) + " " + words.note_name +
                                            (words.toggle ? " toggle" : "");
        std::string pressure_text = pressure.sends;
        if (pressure.name) pressure_text += " " + *pressure.name;
        if (pressure.range) pressure_text += " " + *pressure.range;
        table_row(pen, y, pads,
                  {"Pad " + std::to_string(p + 1), sends, or_dash(words.percussion),
                   words.off ? std::string("\u2013")
                             : preset_channel_label(sending_channel(preset, note)),
                   pressure_text, program_words(preset, p)},
                  Face::Regular, words.off ? ink::MUTED : ink::TEXT, width);
    }

    y += 2 * PITCH;
    const std::vector<Column> others{
        {"Control", 0}, {"Sends", 60}, {"Name", 170}, {"Channel", 300}, {"Range", 370}};
    headings.clear();
    for (const Column& c : others) headings.emplace_back(c.heading);
    table_row(pen, y, others, headings, Face::Strong, ink::TEXT, width);
    rule(pen.cr, y + PITCH / 2, width);
    // Moves the shared y down one row before drawing, so the order of the calls is the order of
    // the rows. Unlike the surface page, the table also spells out a channel that is simply the
    // preset's and the full range.
    const auto control_row = [&](const std::string& name, std::size_t slot_index) {
        y += PITCH;
        const ControlWords words = control_words(preset, slot_index);
        const ControlRecord& record = preset.controls[slot_index];
        table_row(
            pen, y, others,
            {name, words.sends, or_dash(words.name),
             words.off ? std::string("\u2013")
                       : preset_channel_label(sending_channel(preset, record)),
             words.off ? std::string("\u2013") : words.range.value_or(std::string("0\u2013127"))},
            Face::Regular, words.off ? ink::MUTED : ink::TEXT, width);
    };
    for (std::size_t k = 0; k < KNOB_COUNT; ++k)
        control_row("Knob C" + std::to_string(k + 1), knob_slot(k));
    for (std::size_t f = 0; f < FADER_COUNT; ++f)
        control_row("Fader F" + std::to_string(f + 1), fader_slot(f));
}

// ---- The file ----------------------------------------------------------------------

// The labels as an invisible text layer just before the picture's end.
void add_text_layer(std::vector<std::uint8_t>& svg, const std::vector<Label>& labels) {
    const std::string_view end = "</svg>";
    const std::string_view whole(reinterpret_cast<const char*>(svg.data()), svg.size());
    // The search runs from the end, so the match is the tag that closes the whole picture. If
    // there is none, the SVG is left as it was.
    const std::size_t at = whole.rfind(end);
    if (at == std::string_view::npos) return;
    std::string layer = "<g fill-opacity=\"0\" font-family=\"sans-serif\">\n";
    std::array<char, 96> place{};
    for (const Label& label : labels) {
        // snprintf cuts off what doesn't fit in the buffer instead of writing past its end.
        std::snprintf(place.data(), place.size(), "<text x=\"%.2f\" y=\"%.2f\" font-size=\"%.2f\">",
                      label.x, label.baseline, label.size);
        layer += place.data() + xml_text(label.text) + "</text>\n";
    }
    layer += "</g>\n";
    svg.insert(svg.begin() + static_cast<std::ptrdiff_t>(at), layer.begin(), layer.end());
}

// cairo calls this with each piece of output, in order. The closure is the vector in sheet_bytes,
// which must therefore live until the surface is finished.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

tl::expected<SheetFormat, std::string> sheet_format_of(std::string_view file_name) {
    if (ends_in_any_case(file_name, ".pdf")) return SheetFormat::Pdf;
    if (ends_in_any_case(file_name, ".svg")) return SheetFormat::Svg;
    return tl::unexpected(std::string(file_name) + ": a sheet is a .pdf or .svg file.");
}

SurfacePlacement sheet_surface_placement(Paper paper) {
    const PaperSize page = paper_size(paper);
    SurfacePlacement place;
    // The layout is always made at the largest unit and then scaled as a whole, so both paper
    // sizes show the same proportions.
    place.sizes = sizes_for_unit(UNIT_MAX);
    const double room_x = page.width - 2 * MARGIN;
    // The 30 points left out at the bottom make room for the two caption lines under the surface.
    const double room_y = page.height - 2 * MARGIN - HEADER_HEIGHT - 30;
    // The smaller ratio fits both ways. Letter, for instance, leaves 540 by 632 points. Any width
    // left over is shared between both sides below, while the top stays at 94.
    place.scale = static_cast<float>(
        std::min(room_x / surface_width(place.sizes), room_y / surface_height(place.sizes)));
    const double drawn = surface_width(place.sizes) * place.scale;
    place.origin = Point{static_cast<float>(MARGIN + (room_x - drawn) / 2),
                         static_cast<float>(MARGIN + HEADER_HEIGHT)};
    return place;
}

tl::expected<std::vector<std::uint8_t>, std::string> sheet_bytes(const NamedBank& bank,
                                                                 const SheetRequest& request) {
    // Slots out of range are dropped without a message, and it is an error only if none remain.
    // Order and repeats are kept, so a slot given twice is printed twice.
    std::vector<std::size_t> slots;
    for (const std::size_t slot : request.slots)
        if (slot < PRESET_COUNT) slots.push_back(slot);
    if (slots.empty()) return tl::unexpected(std::string("No preset to print."));
    const PaperSize page = paper_size(request.paper);
    // Each preset takes two pages, so two presets on Letter make an SVG 4 * 792 = 3168 points
    // high.
    const double pages = 2.0 * static_cast<double>(slots.size());
    std::vector<std::uint8_t> bytes;
    std::vector<Label> labels;
    cairo_surface_t* surface =
        request.format == SheetFormat::Pdf
            ? cairo_pdf_surface_create_for_stream(append, &bytes, page.width, page.height)
            // One picture, the pages one under the other.
            : cairo_svg_surface_create_for_stream(append, &bytes, page.width, page.height * pages);
    if (request.format == SheetFormat::Pdf) {
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Padloom sheet");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Padloom");
    }
    {
        // The block keeps the fonts alive until the context is destroyed and the surface finished.
        const Fonts fonts(request.fonts);
        cairo_t* cr = cairo_create(surface);
        const Pen pen{cr, fonts, request.format == SheetFormat::Svg ? &labels : nullptr};
        double top = 0;
        const auto page_break = [&] {
            if (request.format == SheetFormat::Pdf) {
                cairo_show_page(cr);
            } else {
                // Only SVG moves down the picture. For a PDF, top stays 0 because each new page
                // has its own origin.
                top += page.height;
            }
        };
        const auto on_page = [&](auto&& draw) {
            // Restoring undoes the shift, so top is measured from the start of the picture each
            // time and doesn't add up. The white rectangle is needed because a new surface starts
            // out transparent.
            cairo_save(cr);
            cairo_translate(cr, 0, top);
            cairo_rectangle(cr, 0, 0, page.width, page.height);
            paint(cr, ink::PAPER);
            cairo_fill(cr);
            draw();
            cairo_restore(cr);
            page_break();
        };
        for (const std::size_t slot : slots) {
            on_page([&] { draw_surface_page(pen, bank, slot, request); });
            on_page([&] { draw_table_page(pen, bank, slot, request); });
        }
        cairo_destroy(cr);
        // Finishing writes out whatever cairo still holds, so the bytes are complete only after
        // this. Output errors can also arise here, which is why the status is read afterwards.
        cairo_surface_finish(surface);
    }
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return tl::unexpected(std::string("The sheet could not be drawn: ") +
                              cairo_status_to_string(status));
    // Has to wait for the finished output, since the closing tag it looks for is written last.
    if (request.format == SheetFormat::Svg) add_text_layer(bytes, labels);
    return bytes;
}

} // namespace padloom
