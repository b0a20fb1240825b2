// The window's frame with its widget list handed to the accessibility bus, and
// the same frame without the bus: the difference is what the bus costs the
// window's thread. Frames in which nothing changed must cost next to nothing
// and allocate nothing; a frame whose status line changed sends the list.
// Run under a session bus with the accessibility bus reachable (dbus-run-session);
// without one the bus cases are skipped.
#include "../tests/ui/headless_gui.h"
#include "counted_new.h"
#include "platform/accessibility_bus.h"
#include "protocol/drumkit.h"
#include "ui/accessibility.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>

namespace padloom {
namespace {

AccessibilityBus* bus() {
    static std::unique_ptr<AccessibilityBus> started = AccessibilityBus::start(nullptr);
    return started.get();
}

// A read bank, Pad 5 in the inspector, a log of 200 lines.
void prepare(EditorApp& app) {
    for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
        app.bank[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
    app.bank_loaded = true;
    app.selected_control = SelectedControl{ControlGroup::Pad, 4};
    for (int i = 0; i < 200; ++i) push_log(app, "Wrote preset " + std::to_string(i % 16 + 1));
}

// with_bus: the list is handed to the bus after each frame; changing: the
// status line is new in every frame.
void frames(benchmark::State& state, bool with_bus, bool changing) {
    if (with_bus && !bus()) {
        state.SkipWithError("no accessibility bus (run under dbus-run-session)");
        return;
    }
    HeadlessGui gui;
    EditorApp app;
    prepare(app);
    gui.frame(app);
    // The bus is found in the background: the first list it takes is sent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (with_bus && !bus()->publish(exposed_items(), 0, 0, 1.0f)) {
        if (std::chrono::steady_clock::now() > deadline) {
            state.SkipWithError("the accessibility bus was not found");
            return;
        }
        std::this_thread::sleep_for(
            std::chrono::milliseconds(10)); // polling its start, with a deadline
    }
    for (int warm = 0; warm < 10; ++warm) {
        gui.frame(app);
        if (with_bus) bus()->publish(exposed_items(), 0, 0, 1.0f);
    }
    long sent = 0;
    long count = 0;
    const long new_before = new_calls.load();
    for (auto _ : state) {
        if (changing) app.status_text = (++count % 2) ? "Read all 16 presets." : "Wrote preset 1.";
        gui.frame(app);
        if (with_bus && bus()->publish(exposed_items(), 0, 0, 1.0f)) ++sent;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["new_per_frame"] = static_cast<double>(new_calls.load() - new_before) / n;
    state.counters["sent_per_frame"] = static_cast<double>(sent) / n;
    state.counters["widgets"] = static_cast<double>(exposed_items().size());
}

void BM_FrameWithoutBus(benchmark::State& state) {
    frames(state, false, false);
}
void BM_FrameWithBus(benchmark::State& state) {
    frames(state, true, false);
}
void BM_FrameWithoutBusStatusChanging(benchmark::State& state) {
    frames(state, false, true);
}
void BM_FrameWithBusStatusChanging(benchmark::State& state) {
    frames(state, true, true);
}
BENCHMARK(BM_FrameWithoutBus)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWithBus)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWithoutBusStatusChanging)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FrameWithBusStatusChanging)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace padloom

BENCHMARK_MAIN();
