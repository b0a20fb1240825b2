// One whole frame of the window without a renderer: every panel, a pad selected
// with its three editors, live values on every knob and fader, a full log; and
// the same with every field differing from the unit, so every control and
// every field of the inspector carries its mark. Also undoing a read.
// Besides time it reports the heap allocations per frame, counted by replacing
// the global operator new and the toolkit's allocator.
#include "../tests/ui/headless_gui.h"
#include "counted_new.h"
#include "editor/library_actions.h"
#include "editor/library_state.h"
#include "protocol/drumkit.h"
#include "ui/accessibility.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>

namespace {
std::atomic<long> toolkit_allocs{0};

void* toolkit_alloc(std::size_t size, void*) {
    ++toolkit_allocs;
    return std::malloc(size);
}
void toolkit_free(void* p, void*) {
    std::free(p);
}
} // namespace

namespace padloom {
namespace {

void prepare(EditorApp& app) {
    for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
        app.bank[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
    app.bank_loaded = true;
    app.selected_preset = 0;
    app.selected_control = SelectedControl{ControlGroup::Pad, 4};
    app.unwritten[0] = true;
    app.unwritten[5] = true;
    for (std::size_t k = 0; k < LIVE_VALUE_COUNT; ++k)
        app.live_values[k] = static_cast<float>(k + 1) / LIVE_VALUE_COUNT;
    app.pad_hit_times[2] = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i)
        push_log(app, "Wrote preset " + std::to_string(i % 16 + 1) +
                          ": the unit accepted every message of this preset");
}

// What the unit is known to hold differs from the window in every field.
void differ_everywhere(EditorApp& app) {
    PresetBank unit = app.bank;
    for (Preset& preset : unit) {
        for (ControlRecord& record : preset.controls) {
            record.channel = static_cast<std::uint8_t>(record.channel + 1);
            record.kind = static_cast<std::uint8_t>(record.kind - 1);
            record.high = static_cast<std::uint8_t>(record.high - 1);
            record.low = static_cast<std::uint8_t>(record.low + 1);
            record.number = static_cast<std::uint8_t>(record.number + 1);
        }
        preset.channel = static_cast<std::uint8_t>(preset.channel + 1);
        preset.transpose = static_cast<std::int8_t>(preset.transpose + 1);
        preset.velocity_curve = static_cast<std::uint8_t>(preset.velocity_curve + 1);
        preset.pressure = static_cast<std::uint8_t>(preset.pressure + 1);
        preset.velocity_mode = static_cast<std::uint8_t>(preset.velocity_mode + 1);
    }
    remember_unit_bank(app.unit, unit);
}

// An open library tab listing `entries` entries, one of them selected, and every slot named.
void show_library(EditorApp& app, std::size_t entries) {
    app.library.health = LibraryHealth::Open;
    app.library.listing_wanted = true;
    library_reply::Listed listed;
    for (std::size_t i = 0; i < entries; ++i) {
        LibraryEntry entry;
        entry.id = static_cast<EntryId>(i + 1);
        entry.kind = i % 3 == 0   ? EntryKind::History
                     : i % 3 == 1 ? EntryKind::Bank
                                  : EntryKind::Preset;
        entry.name = "Kept bank number " + std::to_string(i);
        entry.tags = {"drums"};
        listed.entries.push_back(entry);
    }
    // As the library's answer to the listing asked for arrives: the rows'
    // titles are made once, here.
    constexpr LibraryRequestId ASKED = 1;
    app.library.awaiting.emplace(ASKED, reply_use::Listing{});
    apply_library_reply(app, LibraryReply{ASKED, std::move(listed)});
    app.library_view.tab = RightTab::Library;
    select_entry(app, app.library.listing[1]);
}

void measure_frames(benchmark::State& state, bool marks, std::size_t library_entries = 0,
                    const char* tag = nullptr) {
    ImGui::SetAllocatorFunctions(toolkit_alloc, toolkit_free);
    HeadlessGui gui;
    EditorApp app;
    prepare(app);
    // Long names: they must not cost an allocation per frame either.
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        app.slot_names[i] = "A slot name longer than the short-string room " + std::to_string(i);
    if (marks) differ_everywhere(app);
    if (library_entries > 0) show_library(app, library_entries);
    if (tag != nullptr)
        std::snprintf(app.library_view.tag.data(), app.library_view.tag.size(), "%s", tag);
    gui.frame(app);
    if (marks && !find_exposed("Pad 16 differs from the unit"))
        state.SkipWithError("the marks are not drawn");
    // Over a knob: its hover fill and its tooltip are part of the frame.
    const std::optional<ExposedItem> knob = find_exposed("C3");
    if (!knob) {
        state.SkipWithError("knob C3 is not on screen");
        return;
    }
    gui.move_to(ImVec2((knob->x0 + knob->x1) / 2, (knob->y0 + knob->y1) / 2));
    for (int warm = 0; warm < 10; ++warm) gui.frame(app);
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    if (tooltip == nullptr || !tooltip->Active) state.SkipWithError("no tooltip over the knob");

    // The counter must see the program's own allocations, or its zero means nothing.
    const long probe_before = new_calls.load();
    auto probe = std::make_unique<std::string>(100, 'x');
    benchmark::DoNotOptimize(probe);
    if (new_calls.load() == probe_before) state.SkipWithError("operator new is not counted");

    const long new_before = new_calls.load();
    const long toolkit_before = toolkit_allocs.load();
    for (auto _ : state) gui.frame(app);
    const double frames = static_cast<double>(state.iterations());
    state.counters["new_per_frame"] = static_cast<double>(new_calls.load() - new_before) / frames;
    state.counters["toolkit_allocs_per_frame"] =
        static_cast<double>(toolkit_allocs.load() - toolkit_before) / frames;
}

void BM_FullFrame(benchmark::State& state) {
    measure_frames(state, false);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Bounded whatever the library holds: only the rows in view are drawn.
void BM_FullFrameWithLibraryOpen(benchmark::State& state) {
    measure_frames(state, false, static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_FullFrameWithLibraryOpen)
    ->Arg(50)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A tag typed in the filter: the rows carrying it are found once, not per frame.
void BM_FullFrameWithLibraryTagFilter(benchmark::State& state) {
    measure_frames(state, false, static_cast<std::size_t>(state.range(0)), "Drums");
}
BENCHMARK(BM_FullFrameWithLibraryTagFilter)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_FullFrameWithUnitMarks(benchmark::State& state) {
    measure_frames(state, true);
}
BENCHMARK(BM_FullFrameWithUnitMarks)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Undoing a read gives back the whole bank and works out every mark against
// the unit's copy; the pair undo + redo is timed, so one undo is at most that.
void BM_UndoAndRedoOfARead(benchmark::State& state) {
    HeadlessGui gui;
    EditorApp app;
    prepare(app);
    PresetBank read = app.bank;
    for (Preset& preset : read) preset.transpose = 5;
    app.awaiting.push_back(PendingCommand::Read);
    apply_event(app, event::PresetsRead{read});
    for (auto _ : state) {
        if (!undo(app) || !redo(app)) state.SkipWithError("no step to undo");
        benchmark::DoNotOptimize(app.bank);
    }
}
BENCHMARK(BM_UndoAndRedoOfARead)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same frame with the activity view open: a full ring of the unit's
// messages listed in the light's hover text, the light lit, a transfer's bar.
void BM_FrameWithActivityView(benchmark::State& state) {
    ImGui::SetAllocatorFunctions(toolkit_alloc, toolkit_free);
    HeadlessGui gui;
    EditorApp app;
    prepare(app);
    app.firmware_version = "1.0.0.4";
    app.busy = true;
    app.progress = event::Progress{90, 170};
    for (std::uint8_t n = 0; n < RECENT_MESSAGES; ++n) {
        event::Incoming message;
        message.length = 3;
        message.bytes = {static_cast<std::uint8_t>(n % 2 ? 0x99 : 0xB0),
                         static_cast<std::uint8_t>(36 + n), 100};
        record_activity(app.activity, message, std::chrono::steady_clock::now());
    }
    gui.frame(app);
    const std::optional<ExposedItem> light = find_exposed("MIDI activity");
    if (!light) {
        state.SkipWithError("no activity light");
        return;
    }
    gui.move_to(ImVec2((light->x0 + light->x1) / 2, (light->y0 + light->y1) / 2));
    for (int warm = 0; warm < 10; ++warm) gui.frame(app);
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    if (tooltip == nullptr || !tooltip->Active) state.SkipWithError("no hover text on the light");

    const long new_before = new_calls.load();
    const long toolkit_before = toolkit_allocs.load();
    for (auto _ : state) {
        // Lit on every frame, as while a pad is played.
        app.activity.last_at = std::chrono::steady_clock::now();
        gui.frame(app);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["new_per_frame"] = static_cast<double>(new_calls.load() - new_before) / frames;
    state.counters["toolkit_allocs_per_frame"] =
        static_cast<double>(toolkit_allocs.load() - toolkit_before) / frames;
}
BENCHMARK(BM_FrameWithActivityView)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace padloom

BENCHMARK_MAIN();
