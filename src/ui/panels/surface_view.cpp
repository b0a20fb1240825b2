/*
 * Draws the control surface of the selected preset, with its knobs, faders and pads, and handles
 * selecting among them. Each frame the arrow keys are applied first, then sizes, layout and
 * difference marks are computed once and shared by all controls. The caller places the cursor and
 * a draw function reserves an invisible button there, then paints over that area through the
 * window's draw list. Clicks, keys and highlights all go through app.selected_control, while live
 * values and pad hit times in the app supply the moving parts. At the end, a recent pad hit
 * schedules another frame.
 */
#include "editor/surface_navigation.h"
#include "protocol/labels.h"
#include "ui/accessibility.h"
#include "ui/hover_text.h"
#include "ui/panels/panels.h"
#include "ui/shortcuts.h"
#include "ui/style.h"
#include "ui/surface_geometry.h"
#include "ui/text_fit.h"
#include "ui/widgets.h"

#include <imgui.h>

#include <array>
#include <cstdio>

namespace padloom {

namespace {

// Used both to measure the pad's lower line and to draw it; the two must agree or the line is cut
// at the wrong place.
constexpr float PAD_BOTTOM_TEXT = 10.5f;

ImVec2 im(Point p) {
    return ImVec2(p.x, p.y);
}

// Group and index must both match, so selecting knob 0 does not light up pad 0.
bool is_selected(const EditorApp& app, ControlGroup group, std::size_t index) {
    return app.selected_control == SelectedControl{group, index};
}

// Reserves the control's area; a click selects it.
bool reserve(EditorApp& app, const char* name, const char* role, std::string_view shown,
             ImVec2 size, ControlGroup group, std::size_t index) {
    // The name is also the ImGui id, so it must be unique in the window. The click is stored
    // before the caller asks is_selected, so a clicked control is painted as selected in the same
    // frame.
    const bool clicked = ImGui::InvisibleButton(name, size);
    expose_last_item(role, name, shown);
    if (clicked) app.selected_control = SelectedControl{group, index};
    return ImGui::IsItemHovered();
}

// A control holding a field the unit holds differently: a coral dot in the
// top right corner of its area, exposed over the control.
void corner_mark(ImVec2 min, ImVec2 max, const char* name) {
    // The dot's centre is 5 pixels in from the top and right edges, so with its radius of 3 it
    // covers pixels 2 to 8 from each. Call this while the control's button is still the last item,
    // since the exposed mark attaches to that.
    constexpr float inset = 5;
    constexpr float radius = 3;
    ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(max.x - inset, min.y + inset), radius,
                                                packed(colour::CORAL));
    std::array<char, 40> mark{};
    std::snprintf(mark.data(), mark.size(), "%s differs from the unit", name);
    expose_last_item("mark", mark.data());
}

// "C5: CC32 Filter" beside the knob or fader, not over it.
void explain_control(const char* name, std::string_view label, Box control) {
    std::array<char, 64> text{};
    // The label is a view and need not end in a null, so its length is passed as the precision.
    // Text beyond 63 bytes is dropped.
    std::snprintf(text.data(), text.size(), "%s: %.*s", name, static_cast<int>(label.size()),
                  label.data());
    hover_text(text.data(), control);
}

void draw_arc(ImDrawList& draw_list, Point centre, float radius, float to, int segments, Rgb colour,
              float width) {
    // An arc of n segments has n + 1 points, so callers must not ask for more than ARC_SEGMENTS.
    // Only the count returned by arc_points is converted and drawn.
    std::array<Point, ARC_SEGMENTS + 1> points;
    const std::size_t count = arc_points(centre, radius, to, segments, points);
    std::array<ImVec2, ARC_SEGMENTS + 1> polyline;
    for (std::size_t j = 0; j < count; ++j) polyline[j] = im(points[j]);
    draw_list.AddPolyline(polyline.data(), static_cast<int>(count), packed(colour), 0, width);
}

void draw_knob(EditorApp& app, std::size_t k, const SurfaceSizes& sizes, bool drum_channel,
               bool marked) {
    std::array<char, 4> name{};
    std::snprintf(name.data(), name.size(), "C%zu", k + 1);
    const std::string label =
        surface_label(app.bank[app.selected_preset].controls[knob_slot(k)], drum_channel);
    const float side = sizes.knob_size;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const bool hovered =
        reserve(app, name.data(), "knob", label, ImVec2(side, side), ControlGroup::Knob, k);
    const bool selected = is_selected(app, ControlGroup::Knob, k);
    // Read from the label's wording: if surface_label stopped starting with "Off", knobs and
    // faders would lose their off look. Pads test the record's kind instead.
    const bool off = label.starts_with("Off");
    // Faders take the first four live values and knobs follow, so C1 reads index 4 and C8 index
    // 11. It is empty while no value is held.
    const std::optional<float> live = app.live_values[4 + k];

    ImDrawList& draw_list = *ImGui::GetWindowDrawList();
    // Two pixels of slack around the knob, still limited by the window's own clipping. The pop
    // below must be reached on every path.
    draw_list.PushClipRect(ImVec2(min.x - 2, min.y - 2), ImVec2(min.x + side + 2, min.y + side + 2),
                           true);
    const Point centre{min.x + side / 2, min.y + side / 2};
    const float radius = side / 2 - 1;
    // The arc runs just inside the outline: a side of 60 gives a radius of 29 and an arc radius of
    // 26.5.
    const float arc_radius = radius - 2.5f;
    draw_list.AddCircleFilled(im(centre), radius, packed(hovered ? colour::HOVER : colour::BODY));

    const KnobLook look = knob_look(selected, off, live.has_value());
    // The full track goes down first, so the value arc and its dot lie on top of it.
    draw_arc(draw_list, centre, arc_radius, 1.0f, ARC_SEGMENTS, look.track, look.track_width);
    if (live) {
        // Close to zero the arc is left out and the dot alone shows the position.
        if (*live > 0.005f)
            draw_arc(draw_list, centre, arc_radius, *live, value_arc_segments(*live), look.accent,
                     3.0f);
        draw_list.AddCircleFilled(im(arc_point(centre, arc_radius, *live)), 3.5f,
                                  packed(colour::TEXT));
    }
    draw_list.AddCircle(im(centre), radius, packed(look.outline), 0, 1.0f);

    const KnobLines lines = knob_lines(name.data(), label);
    const float size = knob_text_size(lines, side, [](std::string_view line, float at) {
        return text_width(FontFace::Regular, at, line);
    });
    const float text_radius = knob_text_radius(side);
    for (std::size_t j = 0; j < lines.count; ++j) {
        // Even the smallest size may leave a long label wider than the ring holds.
        const Elided line =
            elide(lines.text[j], knob_line_room(text_radius, size, j, lines.count),
                  [size](std::string_view t) { return text_width(FontFace::Regular, size, t); });
        std::array<char, 48> fitted{};
        draw_text(draw_list, FontFace::Regular, size, centre.x,
                  text_line_centre(centre.y, size, j, lines.count), Anchor::Centre,
                  j == 0 ? look.name : colour::TEXT, shown_line(line, fitted));
    }
    // Drawn after the text and arcs so that nothing of the knob covers it.
    if (marked) corner_mark(min, ImVec2(min.x + side, min.y + side), name.data());
    draw_list.PopClipRect();

    if (hovered) explain_control(name.data(), label, {min.x, min.y, min.x + side, min.y + side});
}

void draw_fader(EditorApp& app, std::size_t f, const SurfaceSizes& sizes, bool drum_channel,
                bool marked) {
    std::array<char, 4> name{};
    std::snprintf(name.data(), name.size(), "F%zu", f + 1);
    const std::string label =
        surface_label(app.bank[app.selected_preset].controls[fader_slot(f)], drum_channel);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + sizes.fader_width, min.y + sizes.fader_height);
    const bool hovered =
        reserve(app, name.data(), "fader", label, ImVec2(sizes.fader_width, sizes.fader_height),
                ControlGroup::Fader, f);
    const bool selected = is_selected(app, ControlGroup::Fader, f);
    const bool off = label.starts_with("Off");
    const std::optional<float> live = app.live_values[f];
    const FaderWords words = fader_words(label);
    // The number of label lines goes into the geometry, so the words must be split before the
    // track and thumb can be placed.
    const FaderGeometry g =
        fader_geometry(Point{min.x, min.y}, Point{max.x, max.y}, words.count, live, selected, off);

    ImDrawList& draw_list = *ImGui::GetWindowDrawList();
    draw_list.PushClipRect(ImVec2(min.x - 2, min.y - 2), ImVec2(max.x + 2, max.y + 2), true);
    constexpr float rounding = 10;
    draw_list.AddRectFilled(min, max, packed(hovered ? colour::HOVER : colour::BODY), rounding);
    // A stroke straddles its path, so the outline is moved inwards by an inset derived from its
    // width to stay within the fader's area.
    const float inset = outline_inset(g.outline_width);
    draw_list.AddRect(ImVec2(to_pixel(min.x) + inset, to_pixel(min.y) + inset),
                      ImVec2(to_pixel(max.x) - inset, to_pixel(max.y) - inset), packed(g.outline),
                      rounding, 0, g.outline_width);

    const float centre_x = (min.x + max.x) / 2;
    draw_text(draw_list, FontFace::Regular, 12, centre_x, min.y + 12, Anchor::Centre, g.name,
              name.data());
    // Label lines are 13 pixels apart below the name: their centres lie 28, 41 and 54 pixels from
    // the top.
    for (std::size_t j = 0; j < words.count; ++j)
        draw_text(draw_list, FontFace::Regular, 10.5f, centre_x,
                  min.y + 28 + 13 * static_cast<float>(j), Anchor::Centre, colour::TEXT,
                  words.text[j]);

    draw_list.AddRectFilled(ImVec2(g.track_left, g.track_top),
                            ImVec2(g.track_right, g.track_bottom), packed(colour::HOVER), 2);
    // The live value is read here without a test, so g.level may be set only when one was passed
    // to fader_geometry. The fill reaches from the thumb down to the track's end.
    if (g.level) {
        draw_list.AddRectFilled(ImVec2(g.track_left, g.thumb_y),
                                ImVec2(g.track_right, g.track_bottom), packed(g.level_colour), 2);
        std::array<char, 8> value{};
        std::snprintf(value.data(), value.size(), "%d", fader_value(*live));
        draw_text(draw_list, FontFace::Mono, 10, centre_x, max.y - 9, Anchor::Centre, colour::MUTED,
                  value.data());
    }
    // Leaves 6 pixels on either side: a fader 48 wide gets a thumb 36 wide, and 12 high.
    const float thumb_half = (sizes.fader_width - 12) / 2;
    draw_list.AddRectFilled(ImVec2(centre_x - thumb_half, g.thumb_y - 6),
                            ImVec2(centre_x + thumb_half, g.thumb_y + 6), packed(g.thumb), 4);
    if (marked) corner_mark(min, max, name.data());
    draw_list.PopClipRect();

    if (hovered) explain_control(name.data(), label, {min.x, min.y, max.x, max.y});
}

void draw_pad(EditorApp& app, std::size_t i, float unit, Instant now, bool marked) {
    std::array<char, 8> name{};
    std::snprintf(name.data(), name.size(), "Pad %zu", i + 1);
    const ControlRecord& note = app.bank[app.selected_preset].controls[note_slot(i)];
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + unit, min.y + unit);
    const bool off = note.kind == KIND_OFF;
    const std::string note_text = off ? std::string("Off") : note_name(note.number, app.naming);
    // Stays empty for a pad that is off. Otherwise it holds the note number and the channel label,
    // with "toggle" added for that kind of note.
    std::array<char, 48> bottom{};
    if (!off) {
        const std::string channel = channel_label(note.channel);
        std::snprintf(bottom.data(), bottom.size(), "%u \u00B7 %s%s", unsigned{note.number},
                      channel.c_str(), note.kind == KIND_NOTE_TOGGLE ? " \u00B7 toggle" : "");
    }
    // Exposed as the two text lines, so scripts read what the pad shows.
    std::array<char, 64> shown{};
    if (off)
        std::snprintf(shown.data(), shown.size(), "%s", note_text.c_str());
    else
        std::snprintf(shown.data(), shown.size(), "%s\n%s", note_text.c_str(), bottom.data());
    const bool hovered =
        reserve(app, name.data(), "pad", shown.data(), ImVec2(unit, unit), ControlGroup::Pad, i);
    const bool selected = is_selected(app, ControlGroup::Pad, i);
    const std::optional<Instant>& hit = app.pad_hit_times[i];
    // A pad never hit has no time and does not flash. The caller passes one clock reading, so all
    // pads are judged at the same moment.
    const bool flashing = hit && now - *hit < PAD_FLASH;
    const PadLook look = pad_look(i, off, flashing, hovered, selected);

    ImDrawList& draw_list = *ImGui::GetWindowDrawList();
    // Three pixels of slack leave room for the selection halo. It is a larger filled rectangle
    // painted first; the body then covers all but its rim.
    draw_list.PushClipRect(ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3), true);
    if (selected)
        draw_list.AddRectFilled(ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3),
                                packed(colour::HALO), 13);
    draw_list.AddRectFilled(min, max, packed(look.body), 11);
    // Kept 10 pixels from each side, clear of the rounded corners: a pad 100 wide gets a strip of
    // 80.
    draw_list.AddRectFilled(ImVec2(min.x + 10, min.y), ImVec2(max.x - 10, min.y + 3),
                            packed(look.strip), 2);
    const float inset = outline_inset(look.outline_width);
    draw_list.AddRect(ImVec2(to_pixel(min.x) + inset, to_pixel(min.y) + inset),
                      ImVec2(to_pixel(max.x) - inset, to_pixel(max.y) - inset),
                      packed(look.outline), 11, 0, look.outline_width);

    std::array<char, 4> number{};
    std::snprintf(number.data(), number.size(), "%zu", i + 1);
    draw_text(draw_list, FontFace::Regular, 11, min.x + 10, min.y + 14, Anchor::LeftTop,
              look.number, number.data());

    const float middle_y = (min.y + max.y) / 2 + 2;
    draw_text(draw_list, FontFace::Regular, pad_middle_text_size(unit), min.x + 10, middle_y,
              Anchor::LeftCentre, look.middle, note_text);
    // Remembered for the end of the function: hover text appears only when the lower line was
    // shortened, so an off pad shows none.
    bool cut = false;
    if (!off) {
        // A small pad cuts the line short; the whole line shows on hover.
        const Elided line = elide(bottom.data(), unit - 20, [](std::string_view t) {
            return text_width(FontFace::Regular, PAD_BOTTOM_TEXT, t);
        });
        cut = line.cut;
        std::array<char, 64> fitted{};
        draw_text(draw_list, FontFace::Regular, PAD_BOTTOM_TEXT, min.x + 10, max.y - 10,
                  Anchor::LeftBottom, look.bottom, shown_line(line, fitted));
    }
    if (marked) corner_mark(min, max, name.data());
    draw_list.PopClipRect();

    if (hovered && cut) explain_control(name.data(), bottom.data(), {min.x, min.y, max.x, max.y});
}

// With the surface focused (a control was clicked), the arrow keys move the selection.
void arrow_keys(EditorApp& app) {
    // While a text box has the keyboard, the arrows belong to its caret.
    if (!ImGui::IsWindowFocused() || ImGui::GetIO().WantTextInput) return;
    constexpr std::pair<ImGuiKey_, Arrow> keys[] = {{ImGuiKey_LeftArrow, Arrow::Left},
                                                    {ImGuiKey_RightArrow, Arrow::Right},
                                                    {ImGuiKey_UpArrow, Arrow::Up},
                                                    {ImGuiKey_DownArrow, Arrow::Down}};
    for (const auto& [key, arrow] : keys) {
        const int index = ImGui::GetKeyIndex(key);
        // The index is negative when a key is not mapped. Key repeat is on by default, so holding
        // an arrow keeps moving the selection.
        if (index >= 0 && ImGui::IsKeyPressed(index))
            app.selected_control = next_selection(app.selected_control, arrow);
    }
}

} // namespace

void surface_view(EditorApp& app) {
    // Before any drawing, so the controls below already show the moved selection.
    arrow_keys(app);
    const ImVec2 visible = ImGui::GetContentRegionAvail();
    const SurfaceSizes sizes = surface_sizes(visible.x, visible.y);
    // Channel 10 is the percussion channel of General MIDI. The flag is passed on to the knob and
    // fader labels; pads do not use it.
    const bool drum_channel = app.bank[app.selected_preset].channel == 10;
    const ControlMarks marks = control_marks(
        unit_differences(app.unit, app.bank[app.selected_preset], app.selected_preset));
    const SurfaceLayout layout = surface_layout(sizes);
    // Taken before the first control, because each one moves the cursor. Every position in the
    // layout is relative to this point.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const auto place = [origin](Point at) {
        ImGui::SetCursorScreenPos(ImVec2(origin.x + at.x, origin.y + at.y));
    };

    // The upper knob row first, as it reads from the top.
    constexpr std::array<std::size_t, KNOB_COUNT> knob_order{4, 5, 6, 7, 0, 1, 2, 3};
    // Positions come from the layout, so this order affects only the sequence in which the items
    // are submitted and exposed.
    for (const std::size_t k : knob_order) {
        place(layout.knobs[k]);
        draw_knob(app, k, sizes, drum_channel, marks.knobs[k]);
    }
    for (std::size_t f = 0; f < FADER_COUNT; ++f) {
        place(layout.faders[f]);
        draw_fader(app, f, sizes, drum_channel, marks.faders[f]);
    }
    // Pad 13 first, as the rows read from the top.
    const Instant now = std::chrono::steady_clock::now();
    for (std::size_t row = 0; row < 4; ++row) {
        // Row 0 starts at index 12 and draws Pad 13 to Pad 16; row 3 starts at 0 and draws Pad 1
        // to Pad 4.
        const std::size_t first = (3 - row) * 4;
        for (std::size_t pad = first; pad < first + 4; ++pad) {
            place(layout.pads[pad]);
            draw_pad(app, pad, sizes.unit, now, marks.pads[pad]);
        }
    }

    // A click beside every control selects nothing.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left) && ImGui::IsWindowHovered() &&
        !ImGui::IsAnyItemHovered())
        clear_selection(app);

    // Keep drawing while a flash may still show, so it ends without input.
    for (const std::optional<Instant>& hit : app.pad_hit_times) {
        // One recent hit is enough to ask for another frame, which repeats this test; the requests
        // stop once all hits are old. If this window were shorter than PAD_FLASH, the last frame
        // drawn could still show a lit pad.
        if (hit && now - *hit < FLASH_REPAINT_WINDOW) {
            app.repaint_at = now + FLASH_REPAINT_DELAY;
            break;
        }
    }
}

} // namespace padloom
