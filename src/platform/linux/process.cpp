// The process under Linux: exec, POSIX signals and the environment, and the
// memory lock limit with its capability.
#include "platform/process.h"

#include "platform/paths.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace padloom {

namespace {

namespace fs = std::filesystem;

constexpr const char* WINDOW_PROGRAM = "padloom-window";

fs::path window_program() {
    const std::optional<fs::path> self = program_file();
    if (!self) return WINDOW_PROGRAM; // looked up on PATH then
    const fs::path beside = self->parent_path() / WINDOW_PROGRAM;
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    return self->parent_path().parent_path() / "libexec" / "padloom" / WINDOW_PROGRAM;
}

} // namespace

tl::expected<int, std::string> run_window_program(char** argv) {
    const fs::path window = window_program();
    ::execvp(window.c_str(), argv);
    const int error = errno;
    return tl::unexpected(window.string() + ": " + std::strerror(error));
}

void survive_file_size_limit() {
    std::signal(SIGXFSZ, SIG_IGN);
}

void give_up_locking_memory() {
    constexpr rlim_t USUAL_LIMIT = 8 * 1024 * 1024;
    rlimit limit{};
    if (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur > USUAL_LIMIT) {
        limit.rlim_cur = USUAL_LIMIT;
        ::setrlimit(RLIMIT_MEMLOCK, &limit);
    }
    // The superuser locks past any limit while it has the capability.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    data[CAP_TO_INDEX(CAP_IPC_LOCK)].effective &= ~CAP_TO_MASK(CAP_IPC_LOCK);
    ::syscall(SYS_capset, &header, data);
}

void set_environment(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

} // namespace padloom
