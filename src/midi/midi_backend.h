// The MIDI I/O layer under the worker: clients, sources and destinations listed
// with their display names, an input that hands every whole message to a
// callback, and an output that sends one whole message at a time. Failures come
// back as reason texts; nothing is thrown past this layer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

// One complete MIDI message as received or sent.
using MidiBytes = std::vector<std::uint8_t>;

// Runs on the input's delivering thread, once per complete message.
using MessageCallback = std::function<void(MidiBytes)>;

// A line for the log from an input that had to drop data; same thread as the messages.
using NoticeCallback = std::function<void(std::string)>;

class PreparedAnswers;

inline constexpr const char* CLIENT_NAME = "Padloom";
inline constexpr const char* INPUT_PORT_NAME = "tf-in";
inline constexpr const char* OUTPUT_PORT_NAME = "tf-out";

inline constexpr const char* CLIENT_FAILED = "MIDI support could not be initialized";
inline constexpr const char* INPUT_CREATE_FAILED = "error creating MIDI input port";
inline constexpr const char* INPUT_CONNECT_FAILED = "error connecting MIDI input port";
inline constexpr const char* OUTPUT_CREATE_FAILED = "error creating MIDI output port";

// An open input; closing it (destroying it) stops the callback.
class MidiInput {
  public:
    virtual ~MidiInput() = default;
    // An input whose service wakes a thread of its own for every arrival can
    // lend that wake-up to the caller's thread: from take_delivery() (true when
    // the layer can) until give_back_delivery(), deliver_for() waits on it and
    // hands what arrived to the MessageCallback on the calling thread, so a
    // reply reaches the waiting transaction one thread hop sooner. Messages
    // arrive whole and in order either way.
    virtual bool take_delivery() { return false; }
    // Waits at most `limit` for the service's wake-up, then delivers what arrived.
    virtual void deliver_for(std::chrono::milliseconds /*limit*/) {}
    virtual void give_back_delivery() {}
    // An input that can send answers the worker prepared, from its own thread
    // the moment their replies arrive (prepared_answers.h), offers them here;
    // it lives as long as the input. Null where the layer cannot.
    virtual PreparedAnswers* prepared_answers() { return nullptr; }
};

// An open output bound to its destination.
class MidiOutput {
  public:
    virtual ~MidiOutput() = default;
    // Sends one whole message at once; the reason says why it could not go out.
    virtual tl::expected<void, std::string> send(std::span<const std::uint8_t> message) = 0;
    // A transfer of many messages, each waiting for its answer, starts or ends.
    // A layer whose service can run shorter cycles asks for them meanwhile and
    // gives the old ones back afterwards; the others ignore it.
    virtual void transfer_started() {}
    virtual void transfer_ended() {}
    // How long the service has run by its own clock (JACK: the frames of the
    // cycles it ran). A server that stalls holds every message and this clock
    // with them, so waits on the unit's answers are measured on it. Absent
    // where the service keeps no time of its own.
    virtual std::optional<std::chrono::nanoseconds> service_time() const { return std::nullopt; }
    // Whether the service may lose a message on the way without a word, in
    // either direction: PipeWire's JACK runs its cycles without a client that
    // was not woken in time, and the writer's next cycle replaces what that
    // client should have read. A transfer then asks again (see the read and
    // write transactions); everywhere else it never does.
    virtual bool may_lose_messages() const { return false; }
};

// A port's display name; absent when the system could not give one.
using PortName = std::optional<std::string>;

// The input-side and output-side clients created by one connect.
class MidiClients {
  public:
    virtual ~MidiClients() = default;
    // Inputs and outputs in the system's order, never this program's own ports.
    // A list is only a snapshot: ports come and go, and the positions shift
    // (opening the input adds a port of ours on the sequencer).
    virtual std::vector<PortName> source_names() = 0;
    virtual std::vector<PortName> destination_names() = 0;
    // Where inputs opened afterwards note dropped data (a cut or overlong SysEx),
    // once per burst. A layer that never drops anything may ignore it.
    virtual void set_notice_callback(NoticeCallback) {}
    // Called on one of the service's threads when the service under these
    // clients stops, or at once if it already has. A layer whose service
    // cannot stop under it may ignore it.
    virtual void set_loss_callback(std::function<void()>) {}
    // Each is called at most once per set of clients, with a name as listed; the
    // port is looked up by that name when it is opened, never one of our own.
    // A port no longer there fails with INPUT_CONNECT_FAILED or OUTPUT_CREATE_FAILED.
    virtual tl::expected<std::unique_ptr<MidiInput>, std::string>
    open_input(const std::string& source, MessageCallback on_message) = 0;
    virtual tl::expected<std::unique_ptr<MidiOutput>, std::string>
    open_output(const std::string& destination) = 0;
};

// What the MIDI service announced: the ports it has now, or that it stopped.
struct ServiceNews {
    bool running = true;
    std::vector<PortName> sources;
    std::vector<PortName> destinations;
};

// Called on the watch's own thread.
using NewsCallback = std::function<void(ServiceNews)>;

// Follows the service's own announcements; destroying it stops and joins its thread.
class ServiceWatch {
  public:
    virtual ~ServiceWatch() = default;
};

class MidiBackend {
  public:
    // Calls on_news whenever ports come or go and when the service stops or
    // comes back, woken by the service's notifications, never by polling. Null
    // where the layer cannot watch.
    virtual std::unique_ptr<ServiceWatch> watch(NewsCallback) { return nullptr; }
    // Has the clients created afterwards call on_news, while they are open,
    // with what their service announces, as watch() would: enough for a caller
    // that needs no news while it is not connected, without the watch's own
    // client. False where the clients cannot, and a watch is needed.
    virtual bool news_from_clients(NewsCallback) { return false; }
    virtual ~MidiBackend() = default;
    // Both clients named CLIENT_NAME; the reason is CLIENT_FAILED on failure.
    virtual tl::expected<std::unique_ptr<MidiClients>, std::string> create_clients() = 0;
    // Where create_clients notes what it met on the way (a refusal it retried),
    // on the calling thread. A layer with nothing to note may ignore it.
    virtual void set_notice_callback(NoticeCallback) {}
};

// The system's MIDI services: on Linux the ALSA sequencer through RtMidi, or
// JACK through libjack where the sequencer cannot be opened; CoreMIDI through
// RtMidi on macOS. PADLOOM_MIDI_API=alsa|jack forces the Linux choice.
std::shared_ptr<MidiBackend> make_system_backend();

} // namespace padloom
