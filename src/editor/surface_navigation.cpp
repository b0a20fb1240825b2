/*
 * Maps an arrow key to the next control on the unit's surface. Each group has its own function
 * that moves within its grid or row and, at some edges, crosses to a neighbouring group; elsewhere
 * the selection stays put. next_selection picks the function by group. Indexes count from 0, with
 * pads running from the bottom row upwards.
 */
#include "editor/surface_navigation.h"

#include "protocol/preset.h"

namespace padloom {

namespace {

constexpr std::size_t COLUMNS = 4;
constexpr std::size_t LOWER_KNOBS = 4; // C1-C4 under C5-C8

SelectedControl pad(std::size_t i) {
    return {ControlGroup::Pad, i};
}
SelectedControl knob(std::size_t k) {
    return {ControlGroup::Knob, k};
}
SelectedControl fader(std::size_t f) {
    return {ControlGroup::Fader, f};
}

SelectedControl from_pad(std::size_t i, Arrow arrow) {
    const std::size_t column = i % COLUMNS;
    switch (arrow) {
    case Arrow::Up: // above the top row sit knobs C1-C4
        // Pad index 14 is in the top row, since 14 + 4 is not below 16, so Up gives knob 2; Down
        // from knob 2 returns to 16 - 4 + 2 = 14.
        return i + COLUMNS < PAD_COUNT ? pad(i + COLUMNS) : knob(column);
    case Arrow::Down:
        return i >= COLUMNS ? pad(i - COLUMNS) : pad(i);
    case Arrow::Left: // left of the grid, the last fader
        // Every row leads to the same fader, so Left and then Right from pad 0 ends on the top
        // left pad.
        return column > 0 ? pad(i - 1) : fader(FADER_COUNT - 1);
    case Arrow::Right:
        return column + 1 < COLUMNS ? pad(i + 1) : pad(i);
    }
    return pad(i);
}

SelectedControl from_knob(std::size_t k, Arrow arrow) {
    const bool lower = k < LOWER_KNOBS;
    // The start of the knob's own row keeps Left and Right from changing rows: knob 4 stays on
    // Left, knob 3 on Right.
    const std::size_t first = lower ? 0 : LOWER_KNOBS;
    switch (arrow) {
    case Arrow::Up:
        return lower ? knob(k + LOWER_KNOBS) : knob(k);
    case Arrow::Down: // under C1-C4, the top row of pads (13-16)
        return lower ? pad(PAD_COUNT - COLUMNS + k) : knob(k - LOWER_KNOBS);
    case Arrow::Left:
        return k > first ? knob(k - 1) : knob(k);
    case Arrow::Right:
        return k + 1 < first + LOWER_KNOBS ? knob(k + 1) : knob(k);
    }
    return knob(k);
}

SelectedControl from_fader(std::size_t f, Arrow arrow) {
    switch (arrow) {
    case Arrow::Up:
        return knob(0);
    case Arrow::Down:
        return fader(f);
    case Arrow::Left:
        return f > 0 ? fader(f - 1) : fader(f);
    case Arrow::Right: // the grid's top left pad sits level with the faders' tops
        return f + 1 < FADER_COUNT ? fader(f + 1) : pad(PAD_COUNT - COLUMNS);
    }
    return fader(f);
}

} // namespace

SelectedControl next_selection(std::optional<SelectedControl> from, Arrow arrow) {
    if (!from) return pad(0);
    switch (from->group) {
    case ControlGroup::Pad:
        // An index out of range counts as 0 and the arrow still applies, so Right gives pad 1.
        // With no selection, any arrow gives pad 0.
        return from_pad(from->index < PAD_COUNT ? from->index : 0, arrow);
    case ControlGroup::Knob:
        return from_knob(from->index < KNOB_COUNT ? from->index : 0, arrow);
    case ControlGroup::Fader:
        return from_fader(from->index < FADER_COUNT ? from->index : 0, arrow);
    }
    return pad(0);
}

} // namespace padloom
