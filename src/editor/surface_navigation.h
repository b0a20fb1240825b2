// Moving the selection over the drawn surface with the arrow keys, following
// the controls' places: the pad grid (pad 1 bottom left), the two knob rows
// above it and the four faders to its left.
#pragma once

#include "editor/selection.h"

#include <optional>

namespace padloom {

enum class Arrow { Left, Right, Up, Down };

// The control an arrow moves to; at an edge the selection stays. With nothing
// selected, any arrow selects pad 1.
SelectedControl next_selection(std::optional<SelectedControl> from, Arrow arrow);

} // namespace padloom
