// Where the program keeps its settings on this system, and where the program
// itself is. Each system's face implements it (linux/paths.cpp).
#pragma once

#include <filesystem>
#include <optional>

namespace padloom {

// $XDG_CONFIG_HOME/Padloom or ~/.config/Padloom; none when neither can be found.
std::optional<std::filesystem::path> settings_folder();

// The running program's own file; none when the system does not say.
std::optional<std::filesystem::path> program_file();

} // namespace padloom
