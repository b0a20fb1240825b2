// Padloom's worker on the system's MIDI layer, as the transfer benchmarks drive
// it beside their minimal clients.
#pragma once

#include "midi/worker_inside.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace padloom::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from sending `command` to the worker's `Wanted` event; absent
// after an error (printed) or a minute without events.
template <class Wanted> std::optional<double> time_until(WorkerEnds& ends, WorkerCommand command) {
    const auto start = Clock::now();
    ends.command_sender.send(std::move(command));
    while (auto event = ends.event_receiver.recv_for(std::chrono::seconds(60))) {
        if (std::holds_alternative<Wanted>(*event)) return ms_since(start);
        if (std::holds_alternative<event::Error>(*event)) {
            std::cerr << "padloom: " << std::get<event::Error>(*event).text << '\n';
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Once the worker has met the unit and read its firmware.
inline bool met_the_unit(WorkerEnds& ends) {
    while (auto event = ends.event_receiver.recv_for(std::chrono::seconds(15)))
        if (std::holds_alternative<event::Firmware>(*event)) return true;
    return false;
}

} // namespace padloom::bench
