// The editor's state: one record (EditorApp), owned by the GUI loop, read and
// changed by every panel. Only the queues reach other threads.
#pragma once

#include "base/queue.h"
#include "editor/library_state.h"
#include "editor/library_view.h"
#include "editor/midi_activity.h"
#include "editor/off_screen.h"
#include "editor/selection.h"
#include "editor/undo_history.h"
#include "editor/unit_copy.h"
#include "midi/commands.h"
#include "midi/events.h"
#include "midi/worker_thread.h"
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
// A command sent to the worker, by the kind of event that closes it.
enum class PendingCommand { Connect, Read, Write };

class FileChooser; // native file dialogs, behind an interface so tests can supply paths
enum class FileQuestion;

inline constexpr std::size_t LOG_LIMIT = 200;

// One entry of the log, with when it was said.
struct LogEntry {
    std::string text; // may hold several lines
    std::chrono::system_clock::time_point at;
    std::array<char, 9> clock{}; // "14:02:33", local time
};

struct SlotNamesInLibrary {
    std::optional<EntryId> entry; // the history entry that holds them
    SlotNames sent{};             // as last sent to it
    SlotNames kept{};             // as last kept as the editor's own
    bool own_known = false;       // the library holds the editor's own names
    bool asked = false;           // the names kept at the last run were asked for
};

// A slot's name being typed in place, over its row or over the header.
struct SlotRename {
    std::size_t slot = 0;
    bool in_header = false;
    bool focus = true; // the box takes the keys from its first frame
    std::array<char, SLOT_NAME_LIMIT + 1> text{};
};
inline constexpr std::size_t LIVE_VALUE_COUNT = 12; // faders 1-4, then knobs 1-8
// How long after the user's own click or key in the window touch leaves the selection alone.
inline constexpr std::chrono::milliseconds TOUCH_WAITS_AFTER_HANDS_ON{1000};

struct EditorApp {
    Sender<WorkerCommand> command_sender;
    Receiver<WorkerEvent> event_receiver;

    PresetBank bank = default_bank();
    bool bank_loaded = false;
    std::array<bool, PRESET_COUNT> unwritten{};
    std::size_t selected_preset = 0;
    std::optional<SelectedControl> selected_control;
    // The slots' names: the unit keeps none, so they live in the library and in
    // JSON files. Empty for a slot without a name.
    SlotNames slot_names{};
    std::optional<SlotRename> slot_rename;
    // The slots' names are kept as those of the unit's latest history entry,
    // so they come back at the next start.
    SlotNamesInLibrary names_kept;

    // The latest result, or a running transfer's progress (editor/reports.h).
    std::string status_text = "Looking for the Trigger Finger\u2026";
    StatusTone status_tone = StatusTone::Neutral;
    // Oldest first, at most LOG_LIMIT.
    std::deque<LogEntry> log;
    std::vector<std::size_t> pending_write;
    // The presets as they were sent with pending_write, so a verified result
    // never replaces edits made while the write was under way.
    std::vector<Preset> pending_copies;
    bool busy = false;
    // Commands sent whose closing event has not arrived yet, oldest first: a
    // result that none of them expects is never applied.
    std::deque<PendingCommand> awaiting;
    std::optional<std::string> connected_port;
    std::optional<std::string> firmware_version;
    std::array<std::optional<float>, LIVE_VALUE_COUNT> live_values{};
    std::array<std::optional<Instant>, PAD_COUNT> pad_hit_times{};
    std::optional<Confirmation> confirm;
    NoteNaming naming = NoteNaming::C3Is60;
    std::uint8_t chromatic_start = 36;
    std::uint8_t all_pads_channel = 0;
    std::size_t copy_target = 1;
    // Hitting a pad or moving a knob or fader on the unit selects it; kept between runs.
    bool select_by_touch = false;
    // A number field is being typed into: touch does not move the editor away
    // from it, so the typed value lands on the control it was typed for.
    bool typing_into_field = false;
    // When the user last pressed a button or key in the window. For a moment
    // afterwards touch does not move the selection either: a note arriving
    // between seeing a field and clicking it would swap the field under the
    // pointer, and the click would land on another control than the one aimed at.
    std::optional<Instant> hands_on_at;

    UndoHistory history;
    UnitCopy unit;
    // The bank as last saved to or loaded from a file.
    std::optional<PresetBank> file_copy;
    // Closing the window with edits that are neither on the unit nor in a file asks first.
    bool quit_asked = false;
    bool quit_confirmed = false;

    // The unit's recent messages, for the activity light.
    MidiActivity activity;
    // Blocks done of the running read or write; absent while none runs.
    std::optional<event::Progress> progress;

    // Shell plumbing, not user state.
    std::shared_ptr<FileChooser> files;
    // Makes the printed sheet and the note names; empty: the window offers neither.
    OffScreenMaker make_off_screen;
    // The file dialog open now, whose answer a later frame takes; the window
    // takes no input meanwhile.
    std::optional<FileQuestion> file_question;
    WorkerThread worker; // absent in tests that hold the queues themselves
    // The library's thread and what the window knows of it.
    LibraryState library;
    // The library panel: what it shows and what is typed into it.
    LibraryView library_view;
    // Earliest time the GUI loop must draw again without input (pad flashes).
    std::optional<Instant> repaint_at;
    // Width of the right panel, chosen by the user with its splitter; kept between runs.
    float right_panel_width = 300.0f;
};

} // namespace padloom
