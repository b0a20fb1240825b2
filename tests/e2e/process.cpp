/*
 * Starts programs in process groups of their own, follows them by polling and ends them when their
 * owner goes away. A Process owns one child through `pid_`, where -1 means none; running()
 * collects the exit status, wait_exit() repeats that check until a limit, and stop() uses both to
 * go from a polite signal to a forced one. run_command() wraps this sequence for short commands,
 * and wait_until() is the polling loop beneath it all. Small helpers read files and keep a
 * temporary directory for the life of an object.
 */
#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace padloom::e2e {

namespace {
// An added entry replaces the inherited one of the same name: with DISPLAY=:0 inherited and
// DISPLAY=:99 added, only :99 is passed on.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        std::string current(*entry);
        bool replaced = false;
        for (const std::string& added : extra)
            if (name_of(added) == name_of(current)) replaced = true;
        if (!replaced) result.push_back(current);
    }
    result.insert(result.end(), extra.begin(), extra.end());
    return result;
}

// The result points into the strings themselves, so `texts` must outlive it unchanged. posix_spawn
// finds the end of the list by the null pointer.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}
} // namespace

Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_) {
    // The moved-from object must let go of the child, or its destructor would stop a program that
    // now belongs to this one.
    other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        // The child held so far is ended first; once its pid is overwritten nothing could stop or
        // collect it.
        stop();
        pid_ = other.pid_;
        status_ = other.status_;
        other.pid_ = -1;
    }
    return *this;
}

Process::~Process() { stop(); }

Process Process::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& log, int inherit_fd) {
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = merged_environment(env);
    std::vector<char*> arg_pointers = pointers(args);
    std::vector<char*> env_pointers = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    // File actions run in the order they are added, so stdout must already be the log when stderr
    // is copied from it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (inherit_fd >= 0) {
        // Clear close-on-exec in the child by duplicating onto itself through a spare number.
        posix_spawn_file_actions_adddup2(&actions, inherit_fd, inherit_fd + 100);
        posix_spawn_file_actions_adddup2(&actions, inherit_fd + 100, inherit_fd);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Own process group, so a stop reaches the helpers a program starts itself.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means the child's own pid becomes its group id, which is what lets stop() signal
    // `-pid_`.
    posix_spawnattr_setpgroup(&attributes, 0);

    Process process;
    const int failed = posix_spawnp(&process.pid_, args[0].c_str(), &actions, &attributes,
                                    arg_pointers.data(), env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        // `pid_` is unspecified after a failed spawn, and the destructor that runs on the throw
        // would signal it.
        process.pid_ = -1;
        throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(failed));
    }
    return process;
}

bool Process::running() {
    if (pid_ < 0 || status_) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        // A finished child can be collected only once, so its status is kept for later calls. Exit
        // code 3 is stored as 3, death by a signal as -1.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return done == 0;
}

// An empty result means the child was still running at the limit, or its status could not be
// collected. After stop() the stored status is still returned.
std::optional<int> Process::wait_exit(std::chrono::milliseconds limit) {
    if (pid_ < 0) return status_;
    wait_until([&] { return !running(); }, limit);
    return status_;
}

void Process::stop(std::chrono::milliseconds grace) {
    if (pid_ < 0) return;
    if (running()) {
        kill(-pid_, SIGTERM);
        if (!wait_exit(grace)) {
            // SIGKILL cannot be caught, so the second wait is mostly there to collect the child.
            kill(-pid_, SIGKILL);
            wait_exit(std::chrono::milliseconds(5000));
        }
    }
    pid_ = -1;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // The condition is checked before the deadline, so even a limit of zero gives it one look.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Returns -1 if the command cannot start, dies by a signal or outlasts 30 seconds; in the last
// case the destructor of `process` ends it.
int run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    try {
        Process process = Process::start(argv, env, "/dev/null");
        const std::optional<int> status = process.wait_exit(std::chrono::milliseconds(30000));
        return status.value_or(-1);
    } catch (const std::exception&) {
        return -1;
    }
}

// A file that cannot be opened reads as an empty string, so callers can poll for one that does not
// exist yet.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "padloom-e2e-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so `pattern` holds the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace padloom::e2e
