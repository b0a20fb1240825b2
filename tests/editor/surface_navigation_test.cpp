// The arrow keys on the surface: a table of moves from each control.
#include "editor/surface_navigation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace padloom {
namespace {

// Runs next_selection over a table: each row holds a start, an arrow and the control expected, and
// the single ArrowMove body is run once per row. The rows cover steps inside a group, crossings
// between pads, knobs and faders, and edges where the selection stays put.
struct Move {
    // Becomes the gtest case name, so it must be unique in the table and hold no spaces or dashes.
    const char* name;
    std::optional<SelectedControl> from;
    Arrow arrow;
    SelectedControl to;
};

// Takes the number counted from 1 and stores the index from 0: P(14) is pad index 13. Zero would
// wrap round to a huge index.
constexpr SelectedControl P(std::size_t pad) {
    return {ControlGroup::Pad, pad - 1};
}
constexpr SelectedControl C(std::size_t knob) {
    return {ControlGroup::Knob, knob - 1};
}
constexpr SelectedControl F(std::size_t fader) {
    return {ControlGroup::Fader, fader - 1};
}

// Crossings need not reverse: Left from pad 9 lands on F4, but Right from F4 lands on pad 13.
const Move MOVES[] = {
    {"NothingSelectedGoesToPad1", std::nullopt, Arrow::Up, P(1)},
    {"Pad1RightToPad2", P(1), Arrow::Right, P(2)},
    {"Pad1UpToPad5", P(1), Arrow::Up, P(5)},
    {"Pad1DownStays", P(1), Arrow::Down, P(1)},
    {"Pad4RightStays", P(4), Arrow::Right, P(4)},
    {"Pad9LeftToFaderF4", P(9), Arrow::Left, F(4)},
    {"Pad14UpToKnobC2", P(14), Arrow::Up, C(2)},
    {"Pad10DownToPad6", P(10), Arrow::Down, P(6)},
    {"KnobC2DownToPad14", C(2), Arrow::Down, P(14)},
    {"KnobC2UpToC6", C(2), Arrow::Up, C(6)},
    {"KnobC6DownToC2", C(6), Arrow::Down, C(2)},
    {"KnobC8UpStays", C(8), Arrow::Up, C(8)},
    {"KnobC4RightStaysInItsRow", C(4), Arrow::Right, C(4)},
    {"KnobC5LeftStaysInItsRow", C(5), Arrow::Left, C(5)},
    {"KnobC7LeftToC6", C(7), Arrow::Left, C(6)},
    {"FaderF4RightToPad13", F(4), Arrow::Right, P(13)},
    {"FaderF2LeftToF1", F(2), Arrow::Left, F(1)},
    {"FaderF1LeftStays", F(1), Arrow::Left, F(1)},
    {"FaderUpToKnobC1", F(3), Arrow::Up, C(1)},
};

class ArrowMove : public ::testing::TestWithParam<Move> {};

TEST_P(ArrowMove, FollowsTheSurface) {
    EXPECT_EQ(next_selection(GetParam().from, GetParam().arrow), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(Surface, ArrowMove, ::testing::ValuesIn(MOVES),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace padloom
