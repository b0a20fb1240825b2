// How results name presets: "preset 3", "presets 1–16", and what to do once
// they are written.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace padloom {

// "preset 1, preset 3"
std::string preset_list_text(const std::vector<std::size_t>& indices);
// "preset 3" or "presets 1–16", "presets 2, 5, 9–12": short enough for the status line.
std::string presets_in_few_words(std::vector<std::size_t> indices);
// The unit plays a written preset once it is selected on the unit again.
std::string reselect_advice(std::size_t written);

} // namespace padloom
