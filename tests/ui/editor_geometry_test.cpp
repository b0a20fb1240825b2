// The surface's pure pieces: sizes, arcs, fader track, colours and texts.
#include "protocol/drumkit.h"
#include "ui/surface_geometry.h"

#include "../support/case_names.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace padloom {
namespace {

// Sets the two fields the label cases vary; the rest of the record keeps its defaults.
ControlRecord record(std::uint8_t kind, std::uint8_t channel = 0) {
    ControlRecord r;
    r.kind = kind;
    r.channel = channel;
    return r;
}

// One row: a control's kind and channel, whether it is judged as part of a drum kit, and the label
// expected for it.
struct LabelCase {
    std::uint8_t kind;
    std::uint8_t channel;
    bool drum;
    const char* expected;
};

class SurfaceLabel : public testing::TestWithParam<LabelCase> {};

TEST_P(SurfaceLabel, ShowsWhatTheControlSends) {
    const LabelCase c = GetParam();
    EXPECT_EQ(surface_label(record(c.kind, c.channel), c.drum), c.expected);
}

// Google Test needs names that are unique and made of letters, digits and underscores. Labels such
// as "Pitch-bend sens." do not qualify, so the name is built from the inputs, and the kit suffix
// keeps apart rows that differ in nothing else.
std::string label_case_name(const testing::TestParamInfo<LabelCase>& info) {
    const LabelCase& c = info.param;
    return "kind_" + std::to_string(c.kind) + "_channel_" + std::to_string(c.channel) +
           (c.drum ? "_in_a_kit" : "");
}

// Kinds up to 127 read as controller numbers; higher ones have a name of their own or fall back to
// "Type n", as 147 and 200 do. An effect name needs a kit and a channel of 0 or 10: kind 28 is
// "CC28 Reverb" there, but plain "CC28" on channel 3 or outside a kit. 101 and 102 stand on either
// side of the point where the names from "Verb size" begin.
INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceLabel,
    testing::Values(LabelCase{255, 0, true, "Off"}, LabelCase{255, 0, false, "Off"},
                    LabelCase{128, 0, false, "Pitch-bend sens."},
                    LabelCase{144, 0, true, "Pitch bend"}, LabelCase{200, 0, false, "Type 200"},
                    LabelCase{147, 0, false, "Type 147"}, LabelCase{28, 0, true, "CC28 Reverb"},
                    LabelCase{28, 10, true, "CC28 Reverb"}, LabelCase{28, 3, true, "CC28"},
                    LabelCase{28, 0, false, "CC28"}, LabelCase{7, 0, true, "CC7"},
                    LabelCase{0, 0, true, "CC0"}, LabelCase{127, 0, true, "CC127"},
                    LabelCase{102, 0, true, "CC102 Verb size"},
                    LabelCase{105, 10, true, "CC105 Crush"}, LabelCase{36, 0, true, "CC36"},
                    LabelCase{101, 0, true, "CC101"}),
    label_case_name);

TEST(NoteRangeLabel, EmptyWhenEveryPadIsOff) {
    EXPECT_EQ(note_range_label(default_preset(), NoteNaming::C3Is60), "");
}

// Sixteen pads from 36 end at 51, which is C1 to D#2 when 60 is C3 and one octave higher in name
// when 60 is C4. From 116 they would run to 131, but the range ends at 127, the highest MIDI note,
// which is G8.
TEST(NoteRangeLabel, LowestAndHighestNoteWithAnEnDash) {
    EXPECT_EQ(note_range_label(drumkit_preset(36), NoteNaming::C3Is60), "C1\u2013D#2");
    EXPECT_EQ(note_range_label(drumkit_preset(36), NoteNaming::C4Is60), "C2\u2013D#3");
    EXPECT_EQ(note_range_label(drumkit_preset(116), NoteNaming::C3Is60), "G#7\u2013G8");
}

TEST(NoteRangeLabel, CountsEveryPadThatIsNotOffWhateverItsPositionOrKind) {
    Preset preset = default_preset();
    // With a single pad on, its note is both the lowest and the highest, so the range is C3 to C3
    // and not empty.
    preset.controls[note_slot(15)].kind = KIND_NOTE_TOGGLE;
    preset.controls[note_slot(15)].number = 60;
    EXPECT_EQ(note_range_label(preset, NoteNaming::C3Is60), "C3\u2013C3");
    preset.controls[note_slot(0)].kind = 146; // unknown kind, still on
    preset.controls[note_slot(0)].number = 61;
    // If this pad counted, the range would start at note 0, C-2. The ends now come from slot 15
    // (60) and slot 0 (61), so the lower note sits on the later pad.
    preset.controls[note_slot(7)].number = 0; // off: its note does not count
    EXPECT_EQ(note_range_label(preset, NoteNaming::C3Is60), "C3\u2013C#3");
}

// The visible area in points, then the pad side and knob size expected from it.
struct SizeCase {
    float width, height;
    float unit, knob_size;
};

class Sizes : public testing::TestWithParam<SizeCase> {};

// The knob sizes in the rows are the unit less 6, held at 70: unit 64 gives 58, while unit 104
// gives 70 and not 98. The fader is four pads and three gaps of 8 tall, so unit 40 gives 184.
TEST_P(Sizes, UnitAndKnobFollowTheVisibleArea) {
    const SizeCase c = GetParam();
    const SurfaceSizes s = surface_sizes(c.width, c.height);
    EXPECT_FLOAT_EQ(s.unit, c.unit);
    EXPECT_FLOAT_EQ(s.knob_size, c.knob_size);
    EXPECT_FLOAT_EQ(s.fader_width, 40);
    EXPECT_FLOAT_EQ(s.fader_height, 4 * c.unit + 24);
}

// The cast drops fractions, so the row with width 547.5 is named by 547. Two rows whose sizes
// differ by less than a point could end up with the same name, which Google Test refuses.
std::string size_case_name(const testing::TestParamInfo<SizeCase>& info) {
    return case_names::from_words(std::to_string(static_cast<int>(info.param.width)) + " by " +
                                  std::to_string(static_cast<int>(info.param.height)));
}

// With height to spare, a narrow area stops shrinking the unit at 64, as width 300 shows, while a
// low one takes it down to 40. From 547.5 to 552 the unit gains 1 for 4.5 points because the knobs
// still grow with it. From 552 to 636 it gains 24 for 84, or 3.5 points each, since the knobs have
// reached 70.
INSTANTIATE_TEST_SUITE_P(Cases, Sizes,
                         testing::Values(SizeCase{0, 0, 40, 34}, SizeCase{300, 2000, 64, 58},
                                         SizeCase{5000, 5000, 104, 70}, SizeCase{552, 2000, 76, 70},
                                         SizeCase{547.5f, 2000, 75, 69},
                                         SizeCase{636, 2000, 100, 70},
                                         SizeCase{2000, 600, 103.5f, 70},
                                         SizeCase{2000, 200, 40, 34}),
                         size_case_name);

// The surface never needs a horizontal scroll bar while the unit is above its
// least, and uses the width it is given until the unit reaches its largest.
TEST(Sizes, SurfaceFillsTheWidthWithoutPassingIt) {
    // A step of 0.25 is exact in binary, so the counter does not drift and the loop reaches 900
    // itself. The height of 5000 leaves the width as the side that decides the unit.
    for (float width = 400; width <= 900; width += 0.25f) {
        const SurfaceSizes s = surface_sizes(width, 5000);
        // At the least unit the surface may be wider than the area it was given, so those widths
        // are left out.
        if (s.unit > UNIT_MIN) {
            EXPECT_LE(surface_width(s), width + 1e-3f) << width;
        }
        // Strictly between the limits surface_width has to undo surface_sizes, give or take float
        // rounding. At the largest unit spare width is allowed.
        if (s.unit > UNIT_MIN && s.unit < UNIT_MAX) {
            EXPECT_NEAR(surface_width(s), width, 1e-3f) << width;
        }
    }
    // This is the width under which the surface no longer fits: at the least unit the upper knob
    // row still needs 498 points.
    EXPECT_FLOAT_EQ(surface_width(sizes_for_unit(UNIT_MIN)), 498) << "upper knob row";
}

// The value is multiplied by 32, rounded and divided again: 35.3 * 32 is 1129.6, which rounds to
// 1130 and gives 35.3125. 1/64 is exactly half a step, so its two signs show that halves move away
// from zero.
TEST(Snap32, NearestThirtySecondHalvesAwayFromZero) {
    EXPECT_FLOAT_EQ(snap32(0), 0);
    EXPECT_FLOAT_EQ(snap32(224), 224);
    EXPECT_FLOAT_EQ(snap32(1.0f / 64), 1.0f / 32);
    EXPECT_FLOAT_EQ(snap32(-1.0f / 64), -1.0f / 32);
    EXPECT_FLOAT_EQ(snap32(0.01f), 0);
    EXPECT_FLOAT_EQ(snap32(35.3f), 35.3125f);
    EXPECT_FLOAT_EQ(snap32(226.6f), 226.59375f);
}

// f is the share of the second colour: 0 gives from and 1 gives to.
struct BlendCase {
    Rgb from, to;
    double f;
    Rgb expected;
};

class Blend : public testing::TestWithParam<BlendCase> {};

// Each channel is from + (to - from) * f. Going from 10 to 15 at 0.7 gives 13.5, which has to
// become 14; cutting off the fraction would leave 13.
TEST_P(Blend, RoundsEachChannelHalfUp) {
    const BlendCase c = GetParam();
    EXPECT_EQ(blend(c.from, c.to, c.f), c.expected);
}

// Builds names such as amber_on_body_0_percent from the two colours and the share.
std::string blend_case_name(const testing::TestParamInfo<BlendCase>& info) {
    // The program's colours by name, others by their hex code.
    const auto name = [](Rgb c) -> std::string {
        const std::pair<Rgb, const char*> named[] = {{colour::AMBER, "amber"},
                                                     {colour::BODY, "body"},
                                                     {colour::TEAL, "teal"},
                                                     {colour::BACKDROP, "backdrop"}};
        for (const auto& [known, text] : named)
            if (c == known) return text;
        std::string hex;
        // Writes two hex digits for each channel, the high four bits first, so 0xEC becomes "ec".
        for (const std::uint8_t byte : {c.r, c.g, c.b})
            for (const int shift : {4, 0}) hex += "0123456789abcdef"[(byte >> shift) & 0xF];
        return hex;
    };
    // Rounded and not cut, because a product such as 0.29 * 100 comes out just below 29 in double.
    const int percent = static_cast<int>(std::lround(info.param.f * 100));
    // A minus sign is not allowed in a test name, so -50 is written as minus_50.
    return name(info.param.from) + "_on_" + name(info.param.to) + "_" +
           (percent < 0 ? "minus_" : "") + std::to_string(percent < 0 ? -percent : percent) +
           "_percent";
}

// The last row has a share below 0: white moved away from black would pass 255, and the result
// stays white.
INSTANTIATE_TEST_SUITE_P(
    Cases, Blend,
    testing::Values(BlendCase{rgb(0xECA03A), colour::BACKDROP, 0.72, Rgb{81, 58, 26}},
                    // TEAL towards BODY: red lands on 45.5 exactly.
                    BlendCase{colour::TEAL, colour::BODY, 0.7, Rgb{46, 81, 71}},
                    BlendCase{rgb(0x0A0A0A), rgb(0x0F0F0F), 0.7, Rgb{14, 14, 14}},
                    BlendCase{rgb(0x9270F0), colour::BACKDROP, 0.45, Rgb{90, 70, 138}},
                    BlendCase{colour::AMBER, colour::BODY, 0.0, colour::AMBER},
                    BlendCase{colour::AMBER, colour::BODY, 1.0, colour::BODY},
                    BlendCase{rgb(0xFFFFFF), rgb(0x000000), -0.5, rgb(0xFFFFFF)}),
    blend_case_name);

// Every line inside the ring: the circle 5.5 inside the knob's edge (the track
// is 3 wide, 3.5 inside it, and half a point of air), measured at the line's edge
// farthest from the centre; the next larger size would cross it.
TEST(KnobText, LargestSizeAtWhichEveryLineLiesInsideTheRing) {
    // A stand-in font: every character half as wide as the size.
    const auto measure = [](std::string_view line, float size) {
        // size() counts bytes, which equals characters for the plain ASCII labels used here:
        // "Reverb" at size 10 is 30 wide.
        return static_cast<float>(line.size()) * size * 0.5f;
    };
    // Works out the fit anew, without calling knob_text_size, so the two can be held against each
    // other.
    const auto inside = [&](const KnobLines& lines, float knob_size, float size) {
        const float radius = knob_size / 2 - 5.5f;
        for (std::size_t j = 0; j < lines.count; ++j) {
            const float pitch = 1.2f * size;
            // Line centres lie evenly around the middle of the knob: for three lines at -1, 0 and
            // 1 pitch, for two at half a pitch either way.
            const float centre = pitch * (static_cast<float>(j) - (lines.count - 1) / 2.0f);
            const float edge = std::abs(centre) + size / 2;
            // The first test also guards the second: with edge at or past the radius, the root
            // would be taken of zero or a negative number. Otherwise half the line's width is
            // compared with half the chord at that height.
            if (edge >= radius ||
                measure(lines.text[j], size) / 2 > std::sqrt(radius * radius - edge * edge))
                return false;
        }
        return true;
    };
    struct Case {
        const char* label;
        float knob_size;
        float expected;
    };
    // "CC28 Reverb" on a knob of 58 has a radius of 23.5. At size 10 the outer lines reach 17 from
    // the centre, where half the chord is 16.2 and "Reverb" needs 15. At 10.5 they reach 17.85,
    // with 15.3 available and 15.75 needed, so 10 is the answer. On a knob of 34 size 7 does not
    // fit either, as 8.4 + 3.5 passes the radius of 11.5, and it is returned as the fallback.
    for (const Case c : {Case{"CC28 Reverb", 58, 10}, Case{"CC30 Dly time", 58, 8.5f},
                         Case{"Off", 58, 12}, Case{"CC28 Reverb", 70, 12},
                         Case{"Pitch-bend sens.", 70, 11.5f}, Case{"CC28 Reverb", 34, 7}}) {
        const KnobLines lines = knob_lines("C1", c.label);
        const float size = knob_text_size(lines, c.knob_size, measure);
        EXPECT_FLOAT_EQ(size, c.expected) << c.label << " on " << c.knob_size;
        if (size == KNOB_TEXT_FALLBACK) continue; // cut short when drawn
        EXPECT_TRUE(inside(lines, c.knob_size, size)) << c.label;
        // At the first and largest size there is no larger one to try. Below it, the next size up
        // is taken to be half a point more, and that one must not fit.
        if (size < KNOB_TEXT_SIZES.front()) {
            EXPECT_FALSE(inside(lines, c.knob_size, size + 0.5f)) << c.label;
        }
    }
}

// A knob has at most three lines here: its name and the two parts of the label. The later space in
// "Dly time" does not split it again, and a label without a space gives two lines.
TEST(KnobText, NameThenLabelSplitAtItsFirstSpace) {
    const KnobLines three = knob_lines("C5", "CC30 Dly time");
    // Stops the test when the count is wrong, so no line past the count is read.
    ASSERT_EQ(three.count, 3u);
    EXPECT_EQ(three.text[0], "C5");
    EXPECT_EQ(three.text[1], "CC30");
    EXPECT_EQ(three.text[2], "Dly time");
    const KnobLines function = knob_lines("C1", "Pitch-bend sens.");
    ASSERT_EQ(function.count, 3u);
    EXPECT_EQ(function.text[1], "Pitch-bend");
    EXPECT_EQ(function.text[2], "sens.");
    const KnobLines two = knob_lines("C2", "CC7");
    ASSERT_EQ(two.count, 2u);
    EXPECT_EQ(two.text[1], "CC7");
}

// Lines are 1.2 times the text size apart. At size 10 that is 12, so three lines around 100 sit at
// 88, 100 and 112, and the first of two sits half a step up, at 94.
TEST(KnobText, BlockIsCentredLineByLine) {
    EXPECT_FLOAT_EQ(text_line_centre(100, 10, 0, 3), 88);
    EXPECT_FLOAT_EQ(text_line_centre(100, 10, 1, 3), 100);
    EXPECT_FLOAT_EQ(text_line_centre(100, 10, 2, 3), 112);
    EXPECT_FLOAT_EQ(text_line_centre(100, 10, 0, 2), 94);
}

// The angle is (0.75 + 1.5 * fraction) * pi. With y growing downward, larger angles turn
// clockwise, so the arc covers 270 degrees and leaves the 90 at the bottom open.
TEST(KnobArc, FractionsRunFromLowerLeftOverTheTopToLowerRight) {
    constexpr float pi = std::numbers::pi_v<float>;
    EXPECT_FLOAT_EQ(arc_angle(0), 0.75f * pi);
    EXPECT_FLOAT_EQ(arc_angle(0.5f), 1.5f * pi);
    EXPECT_FLOAT_EQ(arc_angle(1), 2.25f * pi);
    const Point c{100, 100};
    // Both ends of the arc lie 45 degrees below the horizontal, so they are about 7.07 from the
    // centre on each axis at radius 10.
    const float half = 10 / std::sqrt(2.0f);
    const Point start = arc_point(c, 10, 0);
    EXPECT_NEAR(start.x, 100 - half, 1e-4);
    EXPECT_NEAR(start.y, 100 + half, 1e-4); // y grows downward: lower left
    const Point top = arc_point(c, 10, 0.5f);
    EXPECT_NEAR(top.x, 100, 1e-4);
    EXPECT_NEAR(top.y, 90, 1e-4);
    const Point end = arc_point(c, 10, 1);
    EXPECT_NEAR(end.x, 100 + half, 1e-4);
    EXPECT_NEAR(end.y, 100 + half, 1e-4);
}

// The count is 48 times the fraction, rounded up: 0.51 gives 24.48 and so 25. It is held at 1 or
// more, so a value of 0 still gets one segment.
TEST(KnobArc, ValueArcSegments) {
    EXPECT_EQ(value_arc_segments(0), 1);
    EXPECT_EQ(value_arc_segments(0.01f), 1);
    EXPECT_EQ(value_arc_segments(0.5f), 24);
    EXPECT_EQ(value_arc_segments(0.51f), 25);
    EXPECT_EQ(value_arc_segments(1), 48);
}

// n segments need n + 1 points, both ends included, hence a buffer one larger than ARC_SEGMENTS.
// Point k lies at fraction * k / n, so point 12 of 24 on an arc up to 0.5 is at 0.25.
TEST(KnobArc, PointsAreEvenlySpacedUpToTheValue) {
    std::array<Point, ARC_SEGMENTS + 1> points;
    const Point c{50, 50};
    ASSERT_EQ(arc_points(c, 20, 0.5f, 24, points), 25u);
    EXPECT_EQ(points[0], arc_point(c, 20, 0));
    EXPECT_EQ(points[12], arc_point(c, 20, 0.25f));
    EXPECT_EQ(points[24], arc_point(c, 20, 0.5f));
    ASSERT_EQ(arc_points(c, 20, 1, ARC_SEGMENTS, points), 49u);
    EXPECT_EQ(points[48], arc_point(c, 20, 1));
}

// The first flag is the selection and the second marks a knob that is off. Selection decides
// accent, track and outline even for an off knob, whose name still turns grey. Without selection,
// off wins over the third flag and the colours fall back to RULE.
TEST(KnobLookTest, AccentAndTrack) {
    const KnobLook selected = knob_look(true, true, false);
    EXPECT_EQ(selected.accent, colour::AMBER);
    EXPECT_EQ(selected.track, colour::AMBER);
    EXPECT_FLOAT_EQ(selected.track_width, 3);
    EXPECT_EQ(selected.outline, colour::AMBER);
    EXPECT_EQ(selected.name, colour::GREY);
    const KnobLook off = knob_look(false, true, true);
    EXPECT_EQ(off.accent, colour::RULE);
    EXPECT_EQ(off.track, blend(colour::RULE, colour::BODY, 0.7));
    EXPECT_FLOAT_EQ(off.track_width, 2.5f);
    EXPECT_EQ(off.outline, colour::RULE);
    const KnobLook live = knob_look(false, false, true);
    EXPECT_EQ(live.accent, colour::TEAL);
    // The same mix of 70 percent BODY into TEAL that the Blend rows check, written out as numbers.
    EXPECT_EQ(live.track, (Rgb{46, 81, 71}));
    EXPECT_EQ(live.name, colour::TEAL);
    EXPECT_FLOAT_EQ(knob_look(false, false, false).track_width, 2.5f);
}

// Unlike a knob's label, which breaks once, a fader's label gets one line for each word, since the
// fader is narrow and tall.
TEST(Fader, WordsSplitAtEverySpace) {
    const FaderWords words = fader_words("CC102 Verb size");
    ASSERT_EQ(words.count, 3u);
    EXPECT_EQ(words.text[0], "CC102");
    EXPECT_EQ(words.text[1], "Verb");
    EXPECT_EQ(words.text[2], "size");
    EXPECT_EQ(fader_words("Off").count, 1u);
    EXPECT_EQ(fader_words("Master coarse tune").count, 3u);
}

// The expected heights are offsets from the fader's top edge. An empty live value means no level
// is known, which differs from a known level of 0.
struct FaderCase {
    float height;
    std::size_t words;
    std::optional<float> live;
    float base, track_top, track_bottom, thumb_y;
};

class FaderTrack : public testing::TestWithParam<FaderCase> {};

// The fader spans x 10 to 50, so the track, 4 wide around the middle at 30, runs from 28 to 32.
// Its top edge lies at 100 and not at 0, so a height that forgets the offset fails.
TEST_P(FaderTrack, TrackAndThumb) {
    const FaderCase c = GetParam();
    const FaderGeometry g =
        fader_geometry(Point{10, 100}, Point{50, 100 + c.height}, c.words, c.live, false, false);
    EXPECT_FLOAT_EQ(g.base, 100 + c.base);
    EXPECT_FLOAT_EQ(g.track_top, 100 + c.track_top);
    EXPECT_FLOAT_EQ(g.track_bottom, 100 + c.track_bottom);
    EXPECT_FLOAT_EQ(g.thumb_y, 100 + c.thumb_y);
    EXPECT_FLOAT_EQ(g.track_left, 28);
    EXPECT_FLOAT_EQ(g.track_right, 32);
    // A level is drawn when a live value exists, even if that value is 0.
    EXPECT_EQ(g.level, c.live.has_value());
}

std::string fader_case_name(const testing::TestParamInfo<FaderCase>& info) {
    const FaderCase& c = info.param;
    std::string name =
        std::to_string(static_cast<int>(c.height)) + "_high_" + std::to_string(c.words) + "_words";
    // The three live rows share height and word count, so the percentage is what makes their names
    // differ.
    if (c.live) name += "_live_" + std::to_string(static_cast<int>(*c.live * 100)) + "_percent";
    return name;
}

// Up to three words keep the base at 67; a fourth pushes it down by 13. The track starts 8 under
// the base and ends 22 above the fader's bottom, so 280 gives 75 to 258, and a live 0.5 puts the
// thumb at 258 - 91.5 = 166.5. A height of 100 would end the track at 78, only 3 under its top, so
// 75 + 20 = 95 is used.
INSTANTIATE_TEST_SUITE_P(Cases, FaderTrack,
                         testing::Values(FaderCase{280, 1, std::nullopt, 67, 75, 258, 258},
                                         FaderCase{280, 3, std::nullopt, 67, 75, 258,
                                                   258}, // three words: top + 75
                                         FaderCase{280, 4, std::nullopt, 80, 88, 258, 258},
                                         FaderCase{280, 2, 0.5f, 67, 75, 258, 166.5f},
                                         FaderCase{280, 2, 1.0f, 67, 75, 258, 75},
                                         FaderCase{280, 2, 0.0f, 67, 75, 258, 258},
                                         // Too short for the formula: the track keeps 20 points.
                                         FaderCase{100, 1, std::nullopt, 67, 75, 95, 95}),
                         fader_case_name);

// A live value gives the light thumb and none the dim one, but the last flag turns the thumb grey
// even with a level present. The remaining checks compare a fader with both flags set to one with
// neither.
TEST(Fader, Colours) {
    const Point a{0, 0}, b{40, 280};
    EXPECT_EQ(fader_geometry(a, b, 1, 0.5f, false, false).thumb, colour::BLUE_LIGHT);
    EXPECT_EQ(fader_geometry(a, b, 1, std::nullopt, false, false).thumb, colour::BLUE_DIM);
    EXPECT_EQ(fader_geometry(a, b, 1, 0.5f, false, true).thumb, colour::GREY);
    const FaderGeometry off = fader_geometry(a, b, 1, std::nullopt, true, true);
    EXPECT_EQ(off.name, colour::GREY);
    EXPECT_EQ(off.level_colour, colour::RULE);
    EXPECT_EQ(off.outline, colour::AMBER);
    EXPECT_FLOAT_EQ(off.outline_width, 2);
    const FaderGeometry on = fader_geometry(a, b, 1, std::nullopt, false, false);
    EXPECT_EQ(on.name, colour::BLUE);
    EXPECT_EQ(on.level_colour, colour::BLUE);
    EXPECT_EQ(on.outline, colour::RULE);
    EXPECT_FLOAT_EQ(on.outline_width, 1);
}

// The level is scaled by 127 and rounded, so 0.5 is 63.5 and shows 64. Input above 1 is not
// stopped at 127 but at 255, as 3 shows.
TEST(Fader, ValueShownUnderTheTrack) {
    EXPECT_EQ(fader_value(0), 0);
    EXPECT_EQ(fader_value(0.5f), 64);
    EXPECT_EQ(fader_value(1), 127);
    EXPECT_EQ(fader_value(3), 255);
}

// The strip shows a pad's colour undimmed. The pads tried at index 0, 4, 11 and 15 each have a
// different one, and 12 shares violet with 15.
TEST(Pad, Colours) {
    const Rgb orange = rgb(0xECA03A);
    const Rgb violet = rgb(0x9270F0);
    const PadLook resting = pad_look(0, false, false, false, false);
    EXPECT_EQ(resting.body, blend(orange, colour::BACKDROP, 0.72));
    EXPECT_EQ(resting.strip, orange);
    EXPECT_EQ(resting.outline, blend(orange, colour::BACKDROP, 0.45));
    EXPECT_FLOAT_EQ(resting.outline_width, 1);
    EXPECT_EQ(resting.number, orange);
    EXPECT_EQ(resting.middle, colour::TEXT);
    EXPECT_EQ(resting.bottom, colour::MUTED);

    // Here 38 percent of the pad's own colour is left and not 28, so this flag makes the body
    // brighter.
    EXPECT_EQ(pad_look(15, false, false, true, false).body, blend(violet, colour::BACKDROP, 0.62));
    EXPECT_EQ(pad_look(4, false, false, false, false).strip, rgb(0xE86852));
    EXPECT_EQ(pad_look(11, false, false, false, false).strip, rgb(0xD65492));

    // With the body at the pad's full colour, the three texts switch to INK, while the outline
    // goes to amber and double width.
    const PadLook flashing = pad_look(12, false, true, true, true);
    EXPECT_EQ(flashing.body, violet);
    EXPECT_EQ(flashing.number, colour::INK);
    EXPECT_EQ(flashing.middle, colour::INK);
    EXPECT_EQ(flashing.bottom, colour::INK);
    EXPECT_EQ(flashing.outline, colour::AMBER);
    EXPECT_FLOAT_EQ(flashing.outline_width, 2);
}

// Off is decided before the other flags: two of them are set here, and body, strip, outline and
// texts still have the plain off colours.
TEST(Pad, AnOffPadNeverFlashes) {
    const PadLook off = pad_look(3, true, true, true, false);
    EXPECT_EQ(off.body, colour::BODY);
    EXPECT_EQ(off.strip, colour::RULE);
    EXPECT_EQ(off.outline, colour::RULE);
    EXPECT_EQ(off.number, colour::GREY);
    EXPECT_EQ(off.middle, colour::GREY);
}

// A fifth of the unit, held between 14 and 21: 64 would give 12.8 and becomes 14, 104 gives 20.8,
// and 120 would give 24 and becomes 21.
TEST(Pad, MiddleTextSize) {
    EXPECT_FLOAT_EQ(pad_middle_text_size(64), 14);
    EXPECT_FLOAT_EQ(pad_middle_text_size(80), 16);
    EXPECT_FLOAT_EQ(pad_middle_text_size(104), 20.8f);
    EXPECT_FLOAT_EQ(pad_middle_text_size(120), 21);
}

} // namespace
} // namespace padloom
