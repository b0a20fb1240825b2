// The MIDI I/O layer on JACK, written on libjack itself: one client with the
// ports "tf-in" and "tf-out", lock-free ring buffers between JACK's process
// thread and ours, and a teardown that never frees what that thread may read.
#pragma once

#include "midi/midi_backend.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>
#include <tl/expected.hpp>

namespace padloom {

// Pauses between attempts to open the client while the server is there: under
// load it refuses now and then (the open or the activation times out, a name
// of a client closed a moment ago is still registered) and answers a little
// later. About three seconds in all.
inline constexpr std::array<std::chrono::milliseconds, 6> JACK_OPEN_BACKOFF{
    std::chrono::milliseconds(50),  std::chrono::milliseconds(100),
    std::chrono::milliseconds(200), std::chrono::milliseconds(400),
    std::chrono::milliseconds(800), std::chrono::milliseconds(1600)};
// Without the server's socket no server is running: one short retry only.
inline constexpr std::array<std::chrono::milliseconds, 1> JACK_OPEN_NO_SERVER{
    std::chrono::milliseconds(250)};

// Calls `open` (returning value-or-reason) until it succeeds, pausing as
// `pauses` says between attempts; each refusal goes to `log` with the pause
// that follows it. The last reason when every attempt failed.
template <class Open, class Log>
auto open_with_backoff(Open&& open, std::span<const std::chrono::milliseconds> pauses, Log&& log)
    -> decltype(open()) {
    auto opened = open();
    for (const auto pause : pauses) {
        if (opened) return opened;
        log("JACK refused Padloom's client: " + opened.error() + "; trying again in " +
            std::to_string(pause.count()) + " ms");
        std::this_thread::sleep_for(pause);
        opened = open();
    }
    if (!opened) log("JACK refused Padloom's client: " + opened.error() + "; giving up");
    return opened;
}

// The server's MIDI ports with these flags (JackPortIsOutput: sources), full
// names, leaving out the client's own.
std::vector<std::string> jack_midi_ports(jack_client_t* client, unsigned long flags);

// Where the JACK server named by JACK_DEFAULT_SERVER (or "default") listens
// while it runs; it comes and goes with the server.
std::filesystem::path jack_server_socket();

// Whether the libjack in use is PipeWire's (pw-jack puts it first), which says
// so in its version text.
bool served_by_pipewire();

// What libjack's open status says went wrong, in words.
std::string jack_status_text(unsigned status);

// One client named CLIENT_NAME on the running server (none is started), with
// retries as above; each refusal is noted. The reason is CLIENT_FAILED when
// none succeeded. With on_news, the client tells it the server's news while it
// is open, as a watch would (from a thread of its own).
tl::expected<std::unique_ptr<MidiClients>, std::string>
open_jack_clients(const NoticeCallback& on_notice = {}, const NewsCallback& on_news = {});

// Two clients, one of that name with the port "in" and one named "<name> out"
// with the port "out", connected by whoever wants to talk to them (the virtual
// unit publishes itself so). Two, as RtMidi has them: one client with both
// ports makes a loop with Padloom's, which the server may run in either order,
// a cycle late. Whole messages arriving go to `on_message` on the input's
// thread; sent ones go out as Padloom's do, again in the next cycle when the
// server left theirs.
struct PublishedJackPorts {
    std::unique_ptr<MidiInput> input;
    std::unique_ptr<MidiOutput> output;
};
tl::expected<PublishedJackPorts, std::string> publish_jack_ports(const std::string& client,
                                                                 MessageCallback on_message);

} // namespace padloom
