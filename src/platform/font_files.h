// Where the system keeps the fonts the program draws with: the files of its
// usual proportional, bold and monospace faces. Each system's face implements
// it (linux/fontconfig_font_files.cpp); fonts.cpp bakes what it names.
#pragma once

#include <array>
#include <optional>
#include <string>

#include <tl/expected.hpp>

namespace padloom {

// One file per face, in the order of FontFace (Regular, Strong, Mono); none
// for a face the system names no file for.
using FontFiles = std::array<std::optional<std::string>, 3>;

// Any thread. Why not, when the system's fonts cannot be looked up at all.
tl::expected<FontFiles, std::string> system_font_files();

} // namespace padloom
