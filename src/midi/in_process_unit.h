// The virtual unit as a MIDI layer inside the process: the worker's sends reach
// the unit at once and its answers land on the worker's incoming queue before
// the send returns, so tests run fast and in a fixed order. What the program
// sends and what the unit stores are reported on a queue.
#pragma once

#include "midi_backend.h"
#include "queue.h"
#include "virtual_unit.h"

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
    bool clients_fail = false;
    std::optional<std::string> input_fails;  // the layer's reason
    std::optional<std::string> output_fails; // the layer's reason
};

namespace unit_report {
// `play` hands a message to the program as the unit would send it; callable
// from any thread, like the MIDI services' callback.
struct InputOpened {
    std::size_t source = 0;
    MessageCallback play;
};
struct OutputOpened {
    std::size_t destination = 0;
};
struct Received {
    MidiBytes message; // every message the program sent to the unit's port
};
struct PresetStored {
    PresetBank memory; // the unit's memory after a preset's last message was taken
};
} // namespace unit_report

using UnitReport = std::variant<unit_report::InputOpened, unit_report::OutputOpened,
                                unit_report::Received, unit_report::PresetStored>;

struct InProcessUnit {
    std::shared_ptr<MidiBackend> backend; // used on the worker thread only
    Receiver<UnitReport> reports;
};

InProcessUnit make_in_process_unit(VirtualUnit unit, InProcessSetup setup = {});

} // namespace padloom
