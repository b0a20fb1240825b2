// Which font files the program draws with, looked up with fontconfig: the
// window bakes them into its atlas, the printed sheet embeds them. No toolkit.
#pragma once

#include <optional>
#include <string>

namespace padloom {

// The system's proportional, bold and monospace fonts; a face fontconfig finds
// no file for is empty.
struct FontFiles {
    std::optional<std::string> regular;
    std::optional<std::string> strong;
    std::optional<std::string> mono;
};

FontFiles system_font_files();

} // namespace padloom
