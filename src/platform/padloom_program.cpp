// The `padloom` program: with a command, the command line
// (platform/command_tool.h), which loads nothing of the window; without one,
// the window, started from padloom-window (platform/process.h), so the window's
// toolkit and its file dialogs are loaded only when it opens.
#include "editor/unit_session.h"
#include "platform/command_tool.h"
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc > 1) {
        const int status = padloom::run_command_tool(argc, argv);
        if (padloom::a_worker_was_left_running()) {
            std::fflush(nullptr);
            std::_Exit(status);
        }
        return status;
    }
    const tl::expected<int, std::string> window = padloom::run_window_program(argv);
    if (window) return *window;
    std::fprintf(stderr, "padloom: the window could not start: %s\n", window.error().c_str());
    return padloom::EXIT_FAILED;
}
