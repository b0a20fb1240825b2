// Why libjack directly and not RtMidi's JACK side: RtMidi gives each RtMidiIn
// and RtMidiOut a client of its own and, on closing, frees the ring buffers its
// process callback reads while that callback may still be running; under MIDI
// traffic a reconnect then crashes now and then. Here one client carries both
// ports, everything the process callback touches lives in one JackSession, and
// the session comes down in the only safe order: deactivate (after which the
// callback never runs again), unregister the ports, close the client, and only
// then free the buffers. One client per connect instead of two (plus RtMidi's
// probes) also halves the opening and closing the server has to do.
//
// Threads: JACK's process thread only copies bytes between the ports and two
// lock-free ring buffers and posts a semaphore; it never allocates, locks or
// calls back into our code. The input's own reader thread drains the incoming
// ring, assembles whole messages and calls the MessageCallback. The worker
// writes outgoing messages into the other ring.
#include "jack_backend.h"

#include "input_stream.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace padloom {
namespace {

// Records in both rings are a header followed by the message's bytes.
struct RecordHeader {
    std::uint32_t size = 0;
    std::uint32_t lost_before = 0; // incoming only: records dropped for want of room
};

constexpr std::size_t INCOMING_RING_BYTES = 256 * 1024;
constexpr std::size_t OUTGOING_RING_BYTES = 64 * 1024;
// A JACK connection takes effect at the start of a later cycle; a message sent
// before then is lost (the identity request goes out right after connecting).
constexpr std::chrono::microseconds SETTLE_LIMIT{100000};

void ignore_jack_message(const char*) {}

// The client, its ports and everything the process callback touches.
struct JackSession {
    jack_client_t* client = nullptr;
    jack_port_t* in = nullptr;  // absent when it could not be registered
    jack_port_t* out = nullptr; // likewise
    jack_ringbuffer_t* incoming = nullptr;
    jack_ringbuffer_t* outgoing = nullptr;
    sem_t arrived{}; // posted by the process thread after it wrote incoming records
    bool semaphore_ready = false;
    std::uint32_t lost = 0; // process thread only

    JackSession() = default;
    JackSession(const JackSession&) = delete;
    JackSession& operator=(const JackSession&) = delete;

    ~JackSession() {
        if (client != nullptr) {
            jack_deactivate(client);
            if (in != nullptr) jack_port_unregister(client, in);
            if (out != nullptr) jack_port_unregister(client, out);
            jack_client_close(client);
        }
        if (incoming != nullptr) jack_ringbuffer_free(incoming);
        if (outgoing != nullptr) jack_ringbuffer_free(outgoing);
        if (semaphore_ready) sem_destroy(&arrived);
    }
};

void take_incoming(JackSession& s, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(s.in, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    bool wrote = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
        const RecordHeader header{static_cast<std::uint32_t>(event.size), s.lost};
        if (jack_ringbuffer_write_space(s.incoming) < sizeof header + event.size) {
            ++s.lost;
            continue;
        }
        jack_ringbuffer_write(s.incoming, reinterpret_cast<const char*>(&header), sizeof header);
        jack_ringbuffer_write(s.incoming, reinterpret_cast<const char*>(event.buffer), event.size);
        s.lost = 0;
        wrote = true;
    }
    if (wrote) sem_post(&s.arrived);
}

void give_outgoing(JackSession& s, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(s.out, frames);
    jack_midi_clear_buffer(buffer);
    bool placed_any = false;
    RecordHeader header;
    while (jack_ringbuffer_peek(s.outgoing, reinterpret_cast<char*>(&header), sizeof header) ==
               sizeof header &&
           jack_ringbuffer_read_space(s.outgoing) >= sizeof header + header.size) {
        jack_midi_data_t* slot = jack_midi_event_reserve(buffer, 0, header.size);
        if (slot == nullptr && placed_any) return; // the rest goes out next cycle
        jack_ringbuffer_read_advance(s.outgoing, sizeof header);
        if (slot == nullptr) {
            // Larger than a whole cycle's buffer: it can never go out.
            jack_ringbuffer_read_advance(s.outgoing, header.size);
            continue;
        }
        jack_ringbuffer_read(s.outgoing, reinterpret_cast<char*>(slot), header.size);
        placed_any = true;
    }
}

int process(jack_nframes_t frames, void* user) {
    auto& session = *static_cast<JackSession*>(user);
    if (session.in != nullptr) take_incoming(session, frames);
    if (session.out != nullptr) give_outgoing(session, frames);
    return 0;
}

jack_client_t* open_client() {
    // libjack prints to standard error by default; failures are reported as reasons here.
    static const bool silenced = [] {
        jack_set_error_function(ignore_jack_message);
        jack_set_info_function(ignore_jack_message);
        return true;
    }();
    (void)silenced;
    jack_status_t status{};
    return jack_client_open(CLIENT_NAME, JackNoStartServer, &status);
}

// Owns the reader thread; destroying the input stops and joins it, so the
// callback never runs afterwards. The session outlives the thread.
class JackInput final : public MidiInput {
  public:
    JackInput(std::shared_ptr<JackSession> session, MessageCallback on_message,
              NoticeCallback on_notice)
        : session_(std::move(session)), stream_(std::move(on_message), std::move(on_notice)),
          reader_([this] { read_loop(); }) {}

    ~JackInput() override {
        // The flag is the one value the two threads share outside the ring; the
        // post wakes the reader to see it.
        stop_.store(true, std::memory_order_release);
        sem_post(&session_->arrived);
        reader_.join();
    }

  private:
    void read_loop() {
        std::vector<std::uint8_t> bytes;
        while (true) {
            while (sem_wait(&session_->arrived) != 0 && errno == EINTR) {
            }
            if (stop_.load(std::memory_order_acquire)) return;
            drain(bytes);
        }
    }

    void drain(std::vector<std::uint8_t>& bytes) {
        jack_ringbuffer_t* ring = session_->incoming;
        RecordHeader header;
        while (jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&header), sizeof header) ==
                   sizeof header &&
               jack_ringbuffer_read_space(ring) >= sizeof header + header.size) {
            jack_ringbuffer_read_advance(ring, sizeof header);
            bytes.resize(header.size);
            jack_ringbuffer_read(ring, reinterpret_cast<char*>(bytes.data()), header.size);
            const auto now = StreamClock::now();
            stream_.lost(header.lost_before, now);
            stream_.feed(bytes, now);
        }
    }

    std::shared_ptr<JackSession> session_;
    InputStream stream_;
    std::atomic<bool> stop_{false};
    std::thread reader_; // last: starts once everything it uses exists
};

class JackOutput final : public MidiOutput {
  public:
    explicit JackOutput(std::shared_ptr<JackSession> session) : session_(std::move(session)) {}

    // Queued for the next cycle; 1 when the ring has no room for it.
    int send(std::span<const std::uint8_t> message) override {
        jack_ringbuffer_t* ring = session_->outgoing;
        const RecordHeader header{static_cast<std::uint32_t>(message.size()), 0};
        if (message.empty() || jack_ringbuffer_write_space(ring) < sizeof header + message.size())
            return 1;
        jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&header), sizeof header);
        jack_ringbuffer_write(ring, reinterpret_cast<const char*>(message.data()), message.size());
        return 0;
    }

  private:
    std::shared_ptr<JackSession> session_;
};

std::vector<std::string> midi_ports(jack_client_t* client, unsigned long flags) {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    if (ports == nullptr) return names;
    for (const char** name = ports; *name != nullptr; ++name) {
        jack_port_t* port = jack_port_by_name(client, *name);
        if (port != nullptr && jack_port_is_mine(client, port)) continue;
        names.emplace_back(*name);
    }
    jack_free(ports);
    return names;
}

// A MIDI port of that name, facing that way, that is not ours: looked up by
// name when connecting, so a port that went or changed since the listing is refused.
bool is_other_clients_port(jack_client_t* client, const std::string& name, unsigned long flags) {
    jack_port_t* port = jack_port_by_name(client, name.c_str());
    if (port == nullptr || jack_port_is_mine(client, port)) return false;
    const char* type = jack_port_type(port);
    return (static_cast<unsigned long>(jack_port_flags(port)) & flags) != 0 && type != nullptr &&
           std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) == 0;
}

std::vector<PortName> as_port_names(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

// Waits until a connection just made carries data: two of the server's periods.
void let_connection_settle(jack_client_t* client) {
    const jack_nframes_t rate = jack_get_sample_rate(client);
    if (rate == 0) return;
    const auto period =
        std::chrono::microseconds(std::uint64_t{jack_get_buffer_size(client)} * 1000000u / rate);
    std::this_thread::sleep_for(std::min(2 * period, SETTLE_LIMIT));
}

class JackClients final : public MidiClients {
  public:
    explicit JackClients(std::shared_ptr<JackSession> session) : session_(std::move(session)) {}

    void set_notice_callback(NoticeCallback on_notice) override {
        on_notice_ = std::move(on_notice);
    }

    // Sources are the ports MIDI comes out of, destinations those it goes into.
    std::vector<PortName> source_names() override {
        return as_port_names(midi_ports(session_->client, JackPortIsOutput));
    }
    std::vector<PortName> destination_names() override {
        return as_port_names(midi_ports(session_->client, JackPortIsInput));
    }

    tl::expected<std::unique_ptr<MidiInput>, std::string>
    open_input(const std::string& source, MessageCallback on_message) override {
        if (session_->in == nullptr) return tl::unexpected(std::string(INPUT_CREATE_FAILED));
        if (!is_other_clients_port(session_->client, source, JackPortIsOutput))
            return tl::unexpected(std::string(INPUT_CONNECT_FAILED));
        auto input =
            std::make_unique<JackInput>(session_, std::move(on_message), std::move(on_notice_));
        const int result =
            jack_connect(session_->client, source.c_str(), jack_port_name(session_->in));
        if (result != 0 && result != EEXIST)
            return tl::unexpected(std::string(INPUT_CONNECT_FAILED));
        return input;
    }

    tl::expected<std::unique_ptr<MidiOutput>, std::string>
    open_output(const std::string& destination) override {
        if (session_->out == nullptr ||
            !is_other_clients_port(session_->client, destination, JackPortIsInput))
            return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
        const int result =
            jack_connect(session_->client, jack_port_name(session_->out), destination.c_str());
        if (result != 0 && result != EEXIST)
            return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
        let_connection_settle(session_->client);
        return std::make_unique<JackOutput>(session_);
    }

  private:
    std::shared_ptr<JackSession> session_;
    NoticeCallback on_notice_;
};

} // namespace

tl::expected<std::unique_ptr<MidiClients>, std::string> open_jack_clients() {
    auto session = std::make_shared<JackSession>();
    session->client = open_retrying_once(open_client, JACK_OPEN_RETRY_PAUSE);
    if (session->client == nullptr) return tl::unexpected(std::string(CLIENT_FAILED));
    session->incoming = jack_ringbuffer_create(INCOMING_RING_BYTES);
    session->outgoing = jack_ringbuffer_create(OUTGOING_RING_BYTES);
    session->semaphore_ready = sem_init(&session->arrived, 0, 0) == 0;
    if (session->incoming == nullptr || session->outgoing == nullptr || !session->semaphore_ready)
        return tl::unexpected(std::string(CLIENT_FAILED));
    jack_ringbuffer_mlock(session->incoming);
    jack_ringbuffer_mlock(session->outgoing);
    // A port that cannot be registered shows up as the failure of its opening.
    session->in = jack_port_register(session->client, INPUT_PORT_NAME, JACK_DEFAULT_MIDI_TYPE,
                                     JackPortIsInput, 0);
    session->out = jack_port_register(session->client, OUTPUT_PORT_NAME, JACK_DEFAULT_MIDI_TYPE,
                                      JackPortIsOutput, 0);
    if (jack_set_process_callback(session->client, process, session.get()) != 0 ||
        jack_activate(session->client) != 0)
        return tl::unexpected(std::string(CLIENT_FAILED));
    return std::make_unique<JackClients>(std::move(session));
}

} // namespace padloom
