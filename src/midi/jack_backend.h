// The MIDI I/O layer on JACK, written on libjack itself: one client with the
// ports "tf-in" and "tf-out", lock-free ring buffers between JACK's process
// thread and ours, and a teardown that never frees what that thread may read.
#pragma once

#include "midi_backend.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <tl/expected.hpp>

namespace padloom {

// How long a failed client open waits before its one retry: a server that is
// still closing the previous client (say, right after the unit vanished) may
// refuse a new one for a moment.
inline constexpr std::chrono::milliseconds JACK_OPEN_RETRY_PAUSE{250};

// Calls `open` once more after `pause` when its first result is empty (null, false).
template <class Open>
auto open_retrying_once(Open&& open, std::chrono::milliseconds pause) -> decltype(open()) {
    auto opened = open();
    if (opened) return opened;
    std::this_thread::sleep_for(pause);
    return open();
}

// One client named CLIENT_NAME on the running server (none is started); the
// reason is CLIENT_FAILED when no server answers, after one retry.
tl::expected<std::unique_ptr<MidiClients>, std::string> open_jack_clients();

} // namespace padloom
