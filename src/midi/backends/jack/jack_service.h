// The JACK server as every client of this process meets it: where it listens,
// its MIDI ports, whether PipeWire serves it, what a refused open says, and the
// pauses between attempts to open a client while it is there.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>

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

} // namespace padloom
