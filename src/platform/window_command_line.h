// The window program's own command line (padloom-window, which `padloom`
// starts without a command): it takes no arguments, only the usual --help and
// --version. Parsing is pure; `handle_command_line` prints and says how to end.
// The commands of `padloom COMMAND` are command_tool.h's.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace padloom {

namespace command {
struct Run {};
struct ShowHelp {};
struct ShowVersion {};
struct Invalid {
    std::string argument; // the first argument that was not understood
};
} // namespace command

using CommandLine =
    std::variant<command::Run, command::ShowHelp, command::ShowVersion, command::Invalid>;

// `arguments` without the program name. The first of --help and --version
// wins; anything else makes the whole line invalid.
CommandLine parse_command_line(std::span<const std::string_view> arguments);

std::string usage_text();
std::string version_text();

// Prints help or version on standard output (exit status 0), or the complaint
// and the usage on standard error (status 2). None when the window should open.
std::optional<int> handle_command_line(int argc, const char* const* argv);

} // namespace padloom
