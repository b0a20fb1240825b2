// The application state: one object, owned by the GUI loop, read and changed by
// every panel. Only the queues reach other threads.
#pragma once

#include "app/midi_activity.h"
#include "midi/commands.h"
#include "midi/events.h"
#include "midi/queue.h"
#include "protocol/preset.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace padloom {

using Instant = std::chrono::steady_clock::time_point;

enum class StatusTone { Neutral, Success, Failure };
enum class Confirmation { WriteAll, DrumkitPresets };
enum class ControlGroup { Pad, Knob, Fader };

struct SelectedControl {
    ControlGroup group = ControlGroup::Pad;
    std::size_t index = 0;
    bool operator==(const SelectedControl&) const = default;
};

class FileChooser; // native file dialogs, behind an interface so tests can supply paths

inline constexpr std::size_t LOG_LIMIT = 200;
inline constexpr std::size_t LIVE_VALUE_COUNT = 12; // faders 1-4, then knobs 1-8

struct EditorApp {
    Sender<WorkerCommand> command_sender;
    Receiver<WorkerEvent> event_receiver;

    PresetBank bank = default_bank();
    bool bank_loaded = false;
    std::array<bool, PRESET_COUNT> unwritten{};
    std::size_t selected_preset = 0;
    std::optional<SelectedControl> selected_control;

    std::string status_text = "Looking for the Trigger Finger\u2026";
    StatusTone status_tone = StatusTone::Neutral;
    std::deque<std::string> log; // oldest first, at most LOG_LIMIT
    std::vector<std::size_t> pending_write;
    // The presets as they were sent with pending_write, so a verified result
    // never replaces edits made while the write was under way.
    std::vector<Preset> pending_copies;
    bool busy = false;
    std::optional<std::string> connected_port;
    std::optional<std::string> firmware_version;
    std::array<std::optional<float>, LIVE_VALUE_COUNT> live_values{};
    std::array<std::optional<Instant>, PAD_COUNT> pad_hit_times{};
    std::optional<Confirmation> confirm;
    bool c3_is_60 = true;
    std::uint8_t chromatic_start = 36;
    std::uint8_t all_pads_channel = 0;
    std::size_t copy_target = 1;
    // The unit's recent messages, for the activity light.
    MidiActivity activity;
    // Blocks done of the running read or write; absent while none runs.
    std::optional<event::Progress> progress;

    // Shell plumbing, not user state.
    std::shared_ptr<FileChooser> files;
    // Earliest time the GUI loop must draw again without input (pad flashes).
    std::optional<Instant> repaint_at;
    // Width of the right panel, chosen by the user with its splitter; kept between runs.
    float right_panel_width = 300.0f;
};

} // namespace padloom
