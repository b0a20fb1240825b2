// `padloom read` against the unit on the running JACK server, beside the
// window's own read (the worker in this process, connected once, as the window
// is): the command's whole run, its start (exec to the first MIDI message, the
// identity request, as the unit tells when it came; and exec to the
// "Connected to" line, which follows once the unit answered it), and
// show/convert/diff of a bank. Started by command_line.sh, which provides the server and the unit.
//
// With PADLOOM_BASELINE set to another build of padloom, every command runs
// with both programs in turn, so that both meet the same load; the counters
// give the medians of each (baseline_*) in milliseconds.
#include "editor/difference_text.h"
#include "library/bank_files.h"
#include "midi/worker_thread.h"
#include "protocol/syx_file.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace padloom {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* padloom_program() {
    const char* program = std::getenv("PADLOOM_PROGRAM");
    return program ? program : "padloom";
}

std::optional<std::string> baseline_program() {
    const char* program = std::getenv("PADLOOM_BASELINE");
    if (program == nullptr || *program == '\0') return std::nullopt;
    return program;
}

// The middle one, in milliseconds; the machine is shared, and a mean follows
// whatever else ran at the time.
double median_ms(std::vector<double> seconds) {
    if (seconds.empty()) return 0;
    const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
    std::nth_element(seconds.begin(), middle, seconds.end());
    return *middle * 1000.0;
}

// Runs the program; the seconds to its "Connected to" line on standard error
// (none when it never came) and to its end.
struct Run {
    Clock::time_point started;
    double connected = -1;
    double ended = -1;
    int status = -1;
};

// The seconds from a run's start to the first identity request the unit heard
// after it: the unit (started with --stamp-identity-requests) writes each
// one's time on its steady clock, which is this process's, into
// PADLOOM_BENCH_UNIT_LOG. None when there is no such line.
std::optional<double> first_message_seconds(const Run& run) {
    const char* path = std::getenv("PADLOOM_BENCH_UNIT_LOG");
    if (path == nullptr) return std::nullopt;
    std::ifstream log(path);
    const auto started =
        std::chrono::duration_cast<std::chrono::nanoseconds>(run.started.time_since_epoch())
            .count();
    const std::string prefix = "identity request at ";
    for (std::string line; std::getline(log, line);) {
        if (!line.starts_with(prefix)) continue;
        const long long at = std::atoll(line.c_str() + prefix.size());
        if (at >= started) return static_cast<double>(at - started) / 1e9;
    }
    return std::nullopt;
}

Run run(std::vector<std::string> arguments) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Run result;
    const auto start = Clock::now();
    result.started = start;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (spawned != 0) {
        ::close(pipe_ends[0]);
        return {};
    }
    std::string seen;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        seen.append(buffer, static_cast<std::size_t>(n));
        if (result.connected < 0 && seen.find("Connected to") != std::string::npos)
            result.connected = std::chrono::duration<double>(Clock::now() - start).count();
    }
    ::close(pipe_ends[0]);
    ::waitpid(pid, &result.status, 0);
    result.ended = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// The window's read, ReadAll to PresetsRead, on a worker connected for it
// alone (so that no other client of ours is on the server while the commands
// run); none when it failed.
std::optional<double> window_read_seconds() {
    WorkerEnds ends = spawn_worker(nullptr);
    bool ready = false;
    while (auto event = ends.event_receiver.recv_for(15s)) {
        if (std::holds_alternative<event::Firmware>(*event)) ready = true;
        if (ready || std::holds_alternative<event::NotFound>(*event)) break;
    }
    std::optional<double> seconds;
    if (ready) {
        const auto start = Clock::now();
        ends.command_sender.send(command::ReadAll{});
        while (auto event = ends.event_receiver.recv_for(30s)) {
            if (std::holds_alternative<event::PresetsRead>(*event))
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (seconds || std::holds_alternative<event::Error>(*event)) break;
        }
    }
    ends.command_sender = Sender<WorkerCommand>();
    ends.thread.join();
    return seconds;
}

// The output goes to the files' usual folder: its fsync is part of the run.
// The window's read runs in turn with the commands, so that "the window's
// read time + 50 ms" compares reads under the same load (window_median_ms).
void BM_CommandRead(benchmark::State& state) {
    const auto baseline = baseline_program();
    std::vector<double> start, whole, baseline_start, baseline_whole, window;
    std::vector<double> first, baseline_first;
    for (auto _ : state) {
        const auto window_read = window_read_seconds();
        if (!window_read) return state.SkipWithError("the window's read failed");
        window.push_back(*window_read);
        const Run r = run({padloom_program(), "read", "-o", "/tmp/padloom-bench-read.syx"});
        if (r.status != 0) return state.SkipWithError("padloom read failed");
        state.SetIterationTime(r.ended);
        start.push_back(r.connected);
        whole.push_back(r.ended);
        if (const auto seconds = first_message_seconds(r)) first.push_back(*seconds);
        if (!baseline) continue;
        const Run b = run({*baseline, "read", "-o", "/tmp/padloom-bench-read-baseline.syx"});
        if (b.status != 0) return state.SkipWithError("the baseline's read failed");
        baseline_start.push_back(b.connected);
        baseline_whole.push_back(b.ended);
        if (const auto seconds = first_message_seconds(b)) baseline_first.push_back(*seconds);
    }
    if (!first.empty()) state.counters["first_message_ms"] = median_ms(first);
    state.counters["start_ms"] = median_ms(start);
    state.counters["median_ms"] = median_ms(whole);
    state.counters["window_median_ms"] = median_ms(window);
    if (!baseline) return;
    if (!baseline_first.empty())
        state.counters["baseline_first_message_ms"] = median_ms(baseline_first);
    state.counters["baseline_start_ms"] = median_ms(baseline_start);
    state.counters["baseline_median_ms"] = median_ms(baseline_whole);
}
BENCHMARK(BM_CommandRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// The window's read: the worker connected once, then ReadAll to PresetsRead.
void BM_WindowRead(benchmark::State& state) {
    WorkerEnds ends = spawn_worker(nullptr);
    bool connected = false;
    while (auto event = ends.event_receiver.recv_for(15s)) {
        if (std::holds_alternative<event::Connected>(*event)) connected = true;
        if (std::holds_alternative<event::Firmware>(*event)) break;
        if (std::holds_alternative<event::NotFound>(*event)) break;
    }
    if (!connected) return state.SkipWithError("the worker did not connect");
    std::vector<double> whole;
    for (auto _ : state) {
        const auto start = Clock::now();
        ends.command_sender.send(command::ReadAll{});
        bool read = false;
        while (auto event = ends.event_receiver.recv_for(30s)) {
            if (std::holds_alternative<event::PresetsRead>(*event)) {
                read = true;
                break;
            }
            if (std::holds_alternative<event::Error>(*event)) break;
        }
        if (!read) return state.SkipWithError("the read failed");
        whole.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        state.SetIterationTime(whole.back());
    }
    state.counters["median_ms"] = median_ms(whole);
    ends.command_sender = Sender<WorkerCommand>();
    ends.thread.join();
}
BENCHMARK(BM_WindowRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// show, convert and diff of a whole bank, as processes.
void BM_CommandOnFiles(benchmark::State& state, std::vector<std::string> arguments) {
    const auto baseline = baseline_program();
    auto with_program = [&](std::string program) {
        std::vector<std::string> all = arguments;
        all.insert(all.begin(), std::move(program));
        return all;
    };
    const auto ours = with_program(padloom_program());
    const auto theirs = with_program(baseline.value_or(""));
    std::vector<double> whole, baseline_whole;
    for (auto _ : state) {
        const Run r = run(ours);
        if (r.status != 0 && r.status != 256) return state.SkipWithError("the command failed");
        state.SetIterationTime(r.ended);
        whole.push_back(r.ended);
        if (!baseline) continue;
        const Run b = run(theirs);
        if (b.status != 0 && b.status != 256) return state.SkipWithError("the baseline failed");
        baseline_whole.push_back(b.ended);
    }
    state.counters["median_ms"] = median_ms(whole);
    if (baseline) state.counters["baseline_median_ms"] = median_ms(baseline_whole);
}
BENCHMARK_CAPTURE(BM_CommandOnFiles, show, {"show", "/tmp/padloom-bench-read.syx"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_CommandOnFiles, convert_to_json,
                  {"convert", "/tmp/padloom-bench-read.syx", "/tmp/padloom-bench.json", "-q"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
// The same on a tmpfs, where a file's fsync costs next to nothing.
BENCHMARK_CAPTURE(BM_CommandOnFiles, convert_to_json_on_tmpfs,
                  {"convert", "/tmp/padloom-bench-read.syx", "/dev/shm/padloom-bench.json", "-q"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
BENCHMARK_CAPTURE(BM_CommandOnFiles, diff_json_syx,
                  {"diff", "/tmp/padloom-bench.json", "/tmp/padloom-bench-read.syx"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);
// The floor any command stands on: the program's own start and end.
BENCHMARK_CAPTURE(BM_CommandOnFiles, version, {"--version"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace
} // namespace padloom

BENCHMARK_MAIN();
