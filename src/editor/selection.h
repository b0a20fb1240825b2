// Which pad, knob or fader the inspector shows.
#pragma once

#include <cstddef>

namespace padloom {

enum class ControlGroup { Pad, Knob, Fader };

struct SelectedControl {
    ControlGroup group = ControlGroup::Pad;
    std::size_t index = 0;
    bool operator==(const SelectedControl&) const = default;
};

} // namespace padloom
