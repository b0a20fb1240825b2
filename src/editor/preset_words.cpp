#include "editor/preset_words.h"

#include <algorithm>

namespace padloom {

// "preset 3" or "presets 1–16", "presets 2, 5, 9–12": short enough for the status line.
std::string presets_in_few_words(std::vector<std::size_t> indices) {
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    if (indices.size() == 1) return "preset " + std::to_string(indices.front() + 1);
    std::string text = "presets ";
    for (std::size_t k = 0; k < indices.size();) {
        std::size_t run = k;
        while (run + 1 < indices.size() && indices[run + 1] == indices[run] + 1) ++run;
        if (k > 0) text += ", ";
        text += std::to_string(indices[k] + 1);
        if (run - k >= 2) {
            text += "\u2013" + std::to_string(indices[run] + 1);
            k = run + 1;
        } else {
            ++k;
        }
    }
    return text;
}

// The unit plays a written preset once it is selected on the unit again.
std::string reselect_advice(std::size_t written) {
    return written == 1 ? "Reselect it on the unit." : "Reselect the one in use on the unit.";
}

std::string preset_list_text(const std::vector<std::size_t>& indices) {
    std::string text;
    for (std::size_t index : indices) {
        if (!text.empty()) text += ", ";
        text += "preset " + std::to_string(index + 1);
    }
    return text;
}

} // namespace padloom
