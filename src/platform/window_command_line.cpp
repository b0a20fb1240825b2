/*
 * Reads the window program's arguments and answers them before any window exists. The arguments
 * become one CommandLine value, which is then either printed as help, version or complaint with an
 * exit status, or passed over so that main goes on to open the window.
 */
#include "platform/window_command_line.h"

#include "version.h"

#include <cstdio>
#include <vector>

namespace padloom {

// Each option takes effect only while the result is still Run, so "--version --help" shows the
// version. The loop goes on after a match, because a later unknown argument still counts: "--help
// foo" is Invalid with "foo".
CommandLine parse_command_line(std::span<const std::string_view> arguments) {
    CommandLine result = command::Run{};
    for (const std::string_view argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            if (std::holds_alternative<command::Run>(result)) result = command::ShowHelp{};
        } else if (argument == "--version") {
            if (std::holds_alternative<command::Run>(result)) result = command::ShowVersion{};
        } else {
            return command::Invalid{std::string(argument)};
        }
    }
    return result;
}

std::string usage_text() {
    return "usage: padloom [--help] [--version]\n"
           "Edits the presets of a Trigger Finger pad controller: it finds the unit\n"
           "among the MIDI ports, reads its 16 presets and writes them back.\n"
           "\n"
           "  -h, --help     show this help and exit\n"
           "  --version      show the version and exit\n"
           "\n"
           "Environment:\n"
           "  PADLOOM_MIDI_API=alsa|jack   use only these MIDI services\n"
           "  XDG_CONFIG_HOME              settings are kept in $XDG_CONFIG_HOME/Padloom\n";
}

std::string version_text() {
    return std::string("padloom ") + VERSION + "\n";
}

// An empty result means go on; a status of 0 is a finished run, so callers must test the optional,
// not its value.
std::optional<int> handle_command_line(int argc, const char* const* argv) {
    std::vector<std::string_view> arguments;
    // Starts at 1 to skip the program name. The views point into argv and copy nothing.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const CommandLine line = parse_command_line(arguments);
    if (std::holds_alternative<command::Run>(line)) return std::nullopt;
    if (!std::holds_alternative<command::Invalid>(line)) {
        const std::string text =
            std::holds_alternative<command::ShowHelp>(line) ? usage_text() : version_text();
        // Output that went nowhere (a full disk, a closed pipe) is a failure.
        const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
        // The flush belongs to the test: fputs may only fill the buffer, and a full disk then
        // shows up when it is written out.
        return written ? 0 : 1;
    }
    const std::string& argument = std::get<command::Invalid>(line).argument;
    std::fprintf(stderr, "padloom: %s '%s'\n%s",
                 argument.starts_with('-') ? "unknown option" : "unexpected argument",
                 argument.c_str(), usage_text().c_str());
    return 2;
}

} // namespace padloom
