// The virtual unit as a MIDI layer inside the process. Like the real thing, the
// unit runs on its own thread: the worker's sends are queued to it, and its
// answers reach the worker's incoming queue from there, after a delay, while
// the worker is already waiting. What the program sends and what the unit
// stores are reported on a queue.
#pragma once

#include "base/queue.h"
#include "midi/midi_backend.h"
#include "virtual_unit.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace padloom {

struct FakePort {
    PortName name;
    bool is_unit = true; // false: a port of some other device, silent
};

struct InProcessSetup {
    std::vector<FakePort> sources{{"Trigger Finger", true}};
    std::vector<FakePort> destinations{{"Trigger Finger", true}};
    // Destinations that appear, first in the system's order, the moment the
    // input is opened: a client that sorts before the unit (the sequencer
    // orders its ports by client number) takes the place the unit had.
    std::vector<FakePort> destinations_appearing_on_input;
    bool clients_fail = false;
    std::optional<std::string> input_fails;  // the layer's reason
    std::optional<std::string> output_fails; // the layer's reason
    // How long the unit takes to answer a message; answers it marks late take
    // late_delay instead, measured from the message they answer.
    std::chrono::milliseconds reply_delay{0};
    std::chrono::milliseconds late_delay{2000};
    // Whether the unit's messages keep their order on the way, as on a real
    // link, so that a late one holds back those sent after it; otherwise a
    // later answer with a shorter delay overtakes it.
    bool link_keeps_order = false;
    // The service's own clock (as JACK's cycles), in nanoseconds, moved by the
    // test; absent: a service without one.
    std::shared_ptr<std::atomic<std::int64_t>> service_time;
    // The layer says that its service may lose messages (the unit's link faults
    // are how they get lost), as PipeWire's JACK does.
    bool loses_messages = false;
    // The input sends the worker's prepared answers from the unit's thread,
    // as RtMidi's input thread does on the sequencer.
    bool answers_ahead = false;
    // The worker's send returns only once the unit has answered it and its
    // answers were handed to the input (with no reply delay), as on a single
    // processor, where the unit and the input run before the sender runs again.
    bool answered_before_the_sender_runs = false;
};

namespace unit_report {
// `play` hands a message to the program as the unit would send it; callable
// from any thread, like the MIDI services' callback.
struct InputOpened {
    std::string source;
    MessageCallback play;
};
struct OutputOpened {
    std::string destination;
};
struct Received {
    MidiBytes message;           // every message the program sent to the unit's port, as it is sent
    bool answered_ahead = false; // sent by the input on the unit's thread (answers_ahead)
};
struct PresetStored {
    PresetBank memory; // the unit's memory after a preset's last message was taken
};
} // namespace unit_report

using UnitReport = std::variant<unit_report::InputOpened, unit_report::OutputOpened,
                                unit_report::Received, unit_report::PresetStored>;

struct InProcessUnit {
    // Used on the worker thread only; the unit's thread ends when the backend
    // and everything opened through it are gone.
    std::shared_ptr<MidiBackend> backend;
    Receiver<UnitReport> reports;
};

InProcessUnit make_in_process_unit(VirtualUnit unit, InProcessSetup setup = {});

} // namespace padloom
