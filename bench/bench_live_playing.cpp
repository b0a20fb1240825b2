// Live playing: the unit sends 1 000 notes and controller moves a second for
// 10 s; they go through the worker's event path (the in-process unit's input,
// the worker, its repaint request) into the window's frame loop, run here without
// a renderer. Reported: frames drawn and the GUI thread's CPU, paced to one frame
// per refresh (60 a second) as the program runs, and unpaced as the baseline of
// the same run.
#include "../tests/ui/headless_gui.h"
#include "doubles/in_process_unit.h"
#include "editor/editor_threads.h"
#include "midi/worker_inside.h"
#include "platform/frame_pacer.h"
#include "protocol/drumkit.h"
#include "ui/style.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace padloom {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto PLAYING = 10s;
constexpr int MESSAGES_PER_SECOND = 1000;

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Notes on the preset's pads and moves of knob C1, alternating, at a steady rate.
void play(const MessageCallback& send, std::uint8_t channel, Clock::time_point until) {
    const auto period = std::chrono::duration_cast<Clock::duration>(1s) / MESSAGES_PER_SECOND;
    auto next = Clock::now();
    const std::uint8_t status_note = static_cast<std::uint8_t>(0x90 | (channel - 1));
    const std::uint8_t status_cc = static_cast<std::uint8_t>(0xB0 | (channel - 1));
    for (unsigned i = 0; next < until; ++i, next += period) {
        std::this_thread::sleep_until(next);
        if (i % 2 == 0)
            send({status_note, static_cast<std::uint8_t>(36 + i / 2 % 16), 100});
        else
            send({status_cc, 1, static_cast<std::uint8_t>(i % 128)});
    }
}

void BM_LivePlaying(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    for (auto _ : state) {
        auto unit = make_in_process_unit({});
        auto [wake_sender, wake] = make_queue<int>();
        // The worker's repaint request, as glfwPostEmptyEvent wakes the real loop.
        auto ends =
            spawn_worker([wake_sender = std::move(wake_sender)]() mutable { wake_sender.send(1); },
                         unit.backend, WorkerTimings{});
        MessageCallback send;
        while (auto report = unit.reports.recv_for(5s)) {
            if (auto* opened = std::get_if<unit_report::InputOpened>(&*report)) {
                send = opened->play;
                break;
            }
        }
        if (!send) {
            state.SkipWithError("the worker did not open the unit's input");
            return;
        }

        HeadlessGui gui;
        EditorApp app = app_with_queues(std::move(ends.command_sender),
                                        std::move(ends.event_receiver), std::nullopt);
        setup_style();
        app.bank[0] = drumkit_preset(36);
        app.bank[0].controls[knob_slot(0)] = ControlRecord{0, 1, 127, 0, 0};
        app.bank_loaded = true;

        FramePacer pacer(FALLBACK_REFRESH_HZ);
        const auto start = Clock::now();
        const auto until = start + PLAYING;
        std::thread player(play, send, app.bank[0].channel, until);
        const double cpu_before = thread_cpu_seconds();
        long frames = 0;
        while (Clock::now() < until) {
            // Sleep until a repaint request, as glfwWaitEvents does.
            if (!wake.recv_for(50ms)) continue;
            while (wake.try_recv()) {
            }
            if (paced) {
                for (double wait = 0; (wait = pacer.wait_before_frame(Clock::now())) > 0;)
                    (void)wake.recv_for(std::chrono::duration<double>(wait));
                pacer.frame_started(Clock::now());
            }
            gui.frame(app);
            ++frames;
        }
        const double cpu = thread_cpu_seconds() - cpu_before;
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        player.join();
        state.counters["frames"] = static_cast<double>(frames);
        state.counters["frames_per_s"] = static_cast<double>(frames) / seconds;
        state.counters["gui_cpu_percent"] = 100.0 * cpu / seconds;
    }
}
BENCHMARK(BM_LivePlaying)
    ->ArgName("paced")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace
} // namespace padloom

BENCHMARK_MAIN();
