// Child processes for tests that run the real programs (jackd, Xvfb, the
// virtual unit, padloom): started with extra environment and a log file,
// stopped by PID, and never left behind, even by a test that crashes.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace padloom::test_support {

class Process {
  public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    ~Process(); // stops the process if it still runs

    // argv[0] is the program, looked up on PATH; `env` adds or replaces NAME=VALUE
    // entries. Output goes to `log`. Open descriptors without close-on-exec (such as
    // a pipe for Xvfb's -displayfd) stay open in the child. Throws when it cannot start.
    static Process start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         const std::filesystem::path& log);

    bool running();
    pid_t pid() const { return pid_; }
    // The exit status once the process has ended within `limit`; -1 for a signal.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);
    // SIGTERM, then SIGKILL after `grace`; the exit status as for wait_exit.
    std::optional<int> stop(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Checks `condition` every 20 ms until it holds or `limit` passes.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// Runs a command to its end and returns its exit status (-1 when it could not run).
int run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

std::string read_file(const std::filesystem::path& path);

// A fresh directory under /tmp, removed with its contents on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace padloom::test_support
