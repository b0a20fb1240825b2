// End to end over a private JACK server on the dummy driver: the standalone
// virtual unit publishes its ports, the worker finds it through RtMidi's JACK
// side, reads all presets, writes two and verifies them, and the unit's own
// record of its memory is checked afterwards. Every process is stopped by PID.
#include "../worker_harness.h"

#include "protocol/syx_file.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <thread>

namespace padloom::testing {
namespace {

namespace fs = std::filesystem;

// A child process with its output in a log file (or a pipe for the first line).
class Child {
  public:
    Child(const std::vector<std::string>& argv, const fs::path& log, bool pipe_stdout = false) {
        int fds[2] = {-1, -1};
        if (pipe_stdout && pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a test that crashed
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(pipe_stdout ? fds[1] : out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            std::vector<char*> args;
            for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (pipe_stdout) {
            close(fds[1]);
            stdout_ = fds[0];
        }
    }
    ~Child() {
        stop();
        if (stdout_ >= 0) close(stdout_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }

    // The first line the child prints, or empty text after `limit`.
    std::string first_line(std::chrono::milliseconds limit) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (stdout_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{stdout_, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
            char c = 0;
            if (read(stdout_, &c, 1) != 1 || c == '\n') break;
            line.push_back(c);
        }
        return line;
    }

    // Waits for the child's end; nullopt when it is still running after `limit`.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return exit_code_;
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd ended{pidfd, POLLIN, 0};
            poll(&ended, 1, static_cast<int>(limit.count()));
            close(pidfd);
        }
        int status = 0;
        if (waitpid(pid_, &status, pidfd >= 0 ? WNOHANG : 0) != pid_) return std::nullopt;
        pid_ = -1;
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_code_;
    }

    // SIGTERM, then SIGKILL if it has not ended within a few seconds.
    std::optional<int> stop() {
        if (pid_ <= 0) return exit_code_;
        kill(pid_, SIGTERM);
        if (auto code = wait_exit(std::chrono::seconds(5))) return code;
        kill(pid_, SIGKILL);
        return wait_exit(std::chrono::seconds(5));
    }

  private:
    pid_t pid_ = -1;
    int stdout_ = -1;
    std::optional<int> exit_code_;
};

std::string tail_of(const fs::path& log) {
    std::ifstream file(log);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::optional<WorkerEvent> next_of_kind(Receiver<WorkerEvent>& events,
                                        bool (*wanted)(const WorkerEvent&)) {
    while (true) {
        auto event = events.recv_for(std::chrono::seconds(15));
        if (!event) return std::nullopt;
        if (wanted(*event)) return std::move(*event);
    }
}

std::vector<WorkerEvent> until_closing(Receiver<WorkerEvent>& events) {
    std::vector<WorkerEvent> collected;
    while (auto event = events.recv_for(std::chrono::seconds(15))) {
        collected.push_back(std::move(*event));
        if (is_closing(collected.back())) break;
    }
    return collected;
}

// A private JACK server for one test, named uniquely so tests can run in parallel.
class JackServer : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        server_ =
            "padloom-test-" + std::to_string(getpid()) + "-" + std::to_string(random() % 100000);
        dir_ = fs::temp_directory_path() / server_;
        fs::create_directories(dir_);
        setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
        setenv("PADLOOM_MIDI_API", "jack", 1);
        jackd_ = std::make_unique<Child>(std::vector<std::string>{"jackd", "-S", "--no-realtime",
                                                                  "-n", server_, "-d", "dummy",
                                                                  "-r", "48000", "-p", "64"},
                                         dir_ / "jackd.log");
        ASSERT_TRUE(jackd_->started()) << "jackd could not be started";
        Child wait_for_server({"jack_wait", "-w", "-t", "10", "-s", server_},
                              dir_ / "jack_wait.log");
        const auto waited = wait_for_server.wait_exit(std::chrono::seconds(15));
        ASSERT_TRUE(waited && *waited == 0 && !jackd_->wait_exit(std::chrono::milliseconds(0)))
            << "jackd did not start:\n"
            << tail_of(dir_ / "jackd.log");
    }

    void TearDown() override {
        unit_.reset();
        if (jackd_) {
            EXPECT_TRUE(jackd_->stop().has_value()) << "jackd did not stop";
        }
        fs::remove_all(dir_);
    }

    // The standalone unit with `options`, once it says it is ready.
    bool start_unit(std::vector<std::string> options) {
        options.insert(options.begin(), {VIRTUAL_UNIT_PATH, "--api", "jack"});
        unit_ = std::make_unique<Child>(options, dir_ / "unit.log", true);
        const std::string line = unit_->first_line(std::chrono::seconds(10));
        EXPECT_EQ(line, "ready jack") << "the virtual unit did not start:\n"
                                      << tail_of(dir_ / "unit.log");
        return line == "ready jack";
    }

    std::string server_;
    fs::path dir_;
    std::unique_ptr<Child> jackd_;
    std::unique_ptr<Child> unit_;
};

// The worker's start-up on the real MIDI layer, up to the unit's firmware.
bool connected(WorkerEnds& ends) {
    auto first = ends.event_receiver.recv_for(std::chrono::seconds(15));
    if (!first || !std::holds_alternative<event::Connected>(*first)) {
        ADD_FAILURE() << "no connection: " << (first ? describe(*first) : "no event");
        return false;
    }
    EXPECT_THAT(std::get<event::Connected>(*first).port_name,
                ::testing::HasSubstr("Trigger Finger"));
    auto firmware = next_of_kind(ends.event_receiver, [](const WorkerEvent& e) {
        return std::holds_alternative<event::Firmware>(e);
    });
    EXPECT_TRUE(firmware && describe(*firmware) == "Firmware: 1.0.0.4");
    return true;
}

void end_worker(WorkerEnds& ends) {
    ends.command_sender = Sender<WorkerCommand>{};
    while (ends.event_receiver.recv_for(std::chrono::seconds(15))) {
    } // closed once the worker has closed its ports and ended
}

TEST_F(JackServer, FindsReadsWritesAndVerifiesTheVirtualUnit) {
    const PresetBank initial = distinct_bank();
    write_file(dir_ / "initial.syx", bank_to_syx(initial));
    ASSERT_TRUE(start_unit(
        {"--load", (dir_ / "initial.syx").string(), "--dump", (dir_ / "unit.syx").string()}));
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ends.command_sender.send(command::ReadAll{});
    auto read = without_live(until_closing(ends.event_receiver));
    ASSERT_FALSE(read.empty());
    ASSERT_TRUE(std::holds_alternative<event::PresetsRead>(read.back())) << describe(read.back());
    EXPECT_EQ(read.size(), 17u);
    EXPECT_EQ(std::get<event::PresetsRead>(read.back()).presets, initial);

    PresetBank expected = initial;
    expected[2] = default_preset();
    expected[2].controls[note_slot(0)].number = 48;
    expected[11].transpose = -5;
    expected[11].controls[knob_slot(7)].kind = 0x33;
    const auto start = std::chrono::steady_clock::now();
    ends.command_sender.send(command::Write{{{2, expected[2]}, {11, expected[11]}}});
    auto written = without_live(until_closing(ends.event_receiver));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(written.empty());
    ASSERT_EQ(describe(written.back()), "VerifyResult []");
    EXPECT_EQ(std::get<event::VerifyResult>(written.back()).presets, expected);
    // 20 written messages and 160 read back, each waiting for the other side's answer.
    const double per_message =
        std::chrono::duration<double, std::milli>(took).count() / (20.0 + 160.0);
    std::cout << "JACK dummy driver, 64 frames at 48 kHz: " << per_message
              << " ms per confirmed message (write of 2 presets and verification read)\n";
    RecordProperty("ms_per_confirmed_message", std::to_string(per_message));

    end_worker(ends);
    EXPECT_EQ(unit_->stop(), 0) << tail_of(dir_ / "unit.log");
    EXPECT_EQ(parse_syx(read_file(dir_ / "unit.syx")).presets, expected);
}

// The unit's ports vanish in the middle of a write: the write fails for lack of
// a reply and a new connect no longer finds the unit.
TEST_F(JackServer, UnitUnpluggedMidTransfer) {
    ASSERT_TRUE(start_unit({"--unplug-after-blocks", "5"}));
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ends.command_sender.send(command::Write{{{0, default_preset()}}});
    auto written = describe(without_live(until_closing(ends.event_receiver)));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[written.size() - 2], "Status: Writing preset 1: 5 / 10");
    EXPECT_EQ(written.back(), "Error: Write failed on preset 1: no reply from the unit");

    ends.command_sender.send(command::Connect{});
    auto reconnect = describe(without_live(until_closing(ends.event_receiver)));
    EXPECT_THAT(reconnect, ::testing::ElementsAre("NotFound"));
    end_worker(ends);
}

} // namespace
} // namespace padloom::testing
