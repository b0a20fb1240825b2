/*
 * Starts a child program with fork and exec, follows it through non-blocking waitpid calls, and
 * ends its process group when the owner is done with it. A Process owns one child at most: pid_ is
 * -1 when there is none, and status_ stays empty until the child has been reaped. The reaping
 * happens in running(), so wait_exit() and stop() work by polling it through wait_until(), and
 * run_command() chains a start and a wait. The other helpers read a file and keep a temporary
 * directory.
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
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace padloom::test_support {

namespace {
// An inherited entry is dropped when extra has one of the same name, then extra is appended:
// HOME=/a with extra HOME=/b leaves just HOME=/b.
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

// The pointers lead into the strings' own buffers, so texts must outlive the result and stay
// unchanged. The closing null ends the list for execvpe.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}
} // namespace

Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_) {
    // Otherwise both objects would own the child, and destroying the moved-from one would stop it.
    other.pid_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = other.pid_;
        status_ = other.status_;
        other.pid_ = -1;
    }
    return *this;
}

Process::~Process() {
    stop();
}

Process Process::start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::filesystem::path& log) {
    // Everything the child needs is made before fork: after it only
    // async-signal-safe calls may run, as the test may have other threads.
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = merged_environment(env);
    std::vector<char*> arg_pointers = pointers(args);
    std::vector<char*> env_pointers = pointers(environment);
    const std::string log_path = log.string();
    const pid_t parent = getpid();

    Process process;
    process.pid_ = fork();
    if (process.pid_ < 0) throw std::runtime_error("cannot fork for " + args[0]);
    if (process.pid_ == 0) {
        // Own process group, so a stop reaches what the program starts itself;
        // and never outlive a test that crashed.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal will come, so the parent id
        // is compared as well.
        if (getppid() != parent) _exit(127);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        // Returns only on failure, which the parent sees as exit status 127 and not as an
        // exception from start().
        execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
        _exit(127);
    }
    return process;
}

bool Process::running() {
    if (pid_ < 0 || status_) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
        // The child is reaped now and its pid may be reused, so the stored status keeps later
        // calls from waiting on it again.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return done == 0;
}

std::optional<int> Process::wait_exit(std::chrono::milliseconds limit) {
    if (pid_ < 0) return status_;
    wait_until([&] { return !running(); }, limit);
    return status_;
}

std::optional<int> Process::stop(std::chrono::milliseconds grace) {
    if (pid_ < 0) return status_;
    if (running()) {
        // A negative pid signals the whole group that setpgid made in the child.
        kill(-pid_, SIGTERM);
        if (!wait_exit(grace)) {
            kill(-pid_, SIGKILL);
            wait_exit(std::chrono::milliseconds(5000));
        }
    }
    pid_ = -1;
    return status_;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Checked before the deadline, so a limit of 0 still gives one test.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int run_command(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    try {
        Process process = Process::start(argv, env, "/dev/null");
        const std::optional<int> status = process.wait_exit(std::chrono::milliseconds(30000));
        return status.value_or(-1);
    } catch (const std::exception&) {
        return -1;
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "padloom-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace padloom::test_support
