// `padloom`: with a command, the command line (platform/command_tool.h), which
// loads nothing of the window; without one, the window, started in place of
// this process from padloom-window beside it (or in ../libexec/padloom once
// installed), so the window's toolkit and GTK are loaded only when it opens.
#include "editor/unit_session.h"
#include "platform/command_tool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* WINDOW_PROGRAM = "padloom-window";

fs::path window_program() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return WINDOW_PROGRAM; // looked up on PATH then
    const fs::path beside = self.parent_path() / WINDOW_PROGRAM;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    return self.parent_path().parent_path() / "libexec" / "padloom" / WINDOW_PROGRAM;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const int status = padloom::run_command_tool(argc, argv);
        if (padloom::a_worker_was_left_running()) {
            std::fflush(nullptr);
            std::_Exit(status);
        }
        return status;
    }
    const fs::path window = window_program();
    ::execvp(window.c_str(), argv);
    std::fprintf(stderr, "padloom: the window could not start: %s: %s\n", window.c_str(),
                 std::strerror(errno));
    return padloom::EXIT_FAILED;
}
