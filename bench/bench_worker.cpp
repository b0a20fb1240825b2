// The worker's own cost per confirmed message and its idle CPU use, against the
// in-process virtual unit, which answers at once: what is measured is the
// program, not the unit.
#include "all_presets.h"
#include "doubles/in_process_unit.h"
#include "midi/worker_inside.h"

#include "../tests/support/thread_wakeups.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <thread>

namespace padloom {
namespace {

using namespace std::chrono_literals;

bool wait_for_closing(Receiver<WorkerEvent>& events) {
    while (auto event = events.recv_for(10s)) {
        if (std::holds_alternative<event::VerifyResult>(*event)) return true;
        if (std::holds_alternative<event::Error>(*event)) return false;
    }
    return false;
}

void end_worker(WorkerEnds& ends) {
    ends.command_sender = Sender<WorkerCommand>{};
    while (ends.event_receiver.recv_for(10s)) {
    }
}

// 160 messages written, each confirmed, then 160 blocks read back, each answered.
void BM_WriteAllPresetsAndVerify(benchmark::State& state) {
    auto unit = make_in_process_unit({});
    auto ends = spawn_worker(nullptr, unit.backend, WorkerTimings{});
    const auto entries = all_presets();
    for (auto _ : state) {
        ends.command_sender.send(command::Write{entries});
        if (!wait_for_closing(ends.event_receiver)) {
            state.SkipWithError("the write did not verify");
            break;
        }
        state.PauseTiming();
        while (unit.reports.try_recv()) {
        } // the unit's reports are not the program's cost
        state.ResumeTiming();
    }
    state.counters["per_confirmed_message"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 320.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    end_worker(ends);
}
BENCHMARK(BM_WriteAllPresetsAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime();

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Process CPU and the worker thread's wake-ups over a few seconds while the
// worker idles (the main thread only waits).
void idle_cpu(benchmark::State& state, InProcessSetup setup) {
    auto unit = make_in_process_unit({}, std::move(setup));
    auto ends = spawn_worker(nullptr, unit.backend, WorkerTimings{});
    ends.event_receiver.recv_for(10s); // the start-up connect's outcome
    double percent = 0;
    double wakeups = 0;
    for (auto _ : state) {
        const double cpu_before = cpu_seconds();
        const auto switches_before = test_support::voluntary_switches("tf-midi");
        const auto wall_before = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(5s);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
        percent = 100.0 * (cpu_seconds() - cpu_before) / wall;
        wakeups = static_cast<double>(test_support::wakeups_between(
                      switches_before, test_support::voluntary_switches("tf-midi"))) /
                  wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_percent_of_one_core"] = percent;
    state.counters["worker_wakeups_per_second"] = wakeups;
    end_worker(ends);
}

void BM_IdleConnected(benchmark::State& state) {
    idle_cpu(state, {});
}
BENCHMARK(BM_IdleConnected)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_IdleNotConnected(benchmark::State& state) {
    InProcessSetup setup;
    setup.sources.clear();
    idle_cpu(state, setup);
}
BENCHMARK(BM_IdleNotConnected)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
} // namespace padloom

BENCHMARK_MAIN();
