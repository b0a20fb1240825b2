// What every field and button means, in a musician's words: the hover texts of
// the settings row, the inspector, the quick edits and the toolbar, in one table.
#pragma once

#include <string_view>

namespace padloom {

// Keys are the names under which the widgets are exposed, without the section of
// a pad, knob or fader: "Preset/Vel. curve", "Note/Mode", "Send", "Write preset".
// Empty text for a key without help.
std::string_view field_help(std::string_view key);

} // namespace padloom
