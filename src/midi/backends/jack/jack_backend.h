// The MIDI I/O layer on JACK, written on libjack itself: one client with the
// ports "tf-in" and "tf-out", lock-free ring buffers between JACK's process
// thread and ours, and a teardown that never frees what that thread may read.
#pragma once

#include "midi/midi_backend.h"

#include <memory>
#include <string>

#include <tl/expected.hpp>

namespace padloom {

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
