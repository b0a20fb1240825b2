// Why libjack directly and not RtMidi's JACK side: RtMidi gives each RtMidiIn
// and RtMidiOut a client of its own and, on closing, frees the ring buffers its
// process callback reads while that callback may still be running; under MIDI
// traffic a reconnect then crashes now and then. Here one client carries both
// ports, everything the process callback touches lives in one JackSession, and
// the session comes down in the only safe order: the close deactivates the
// client (after which the callback never runs again) and closes it with its
// ports, and only then are the buffers freed. One client per connect instead
// of two (plus RtMidi's probes) also halves the opening and closing the server
// has to do.
//
// Threads: JACK's process thread only copies bytes between the ports and two
// lock-free ring buffers and posts a semaphore; it never allocates, locks or
// calls back into our code. The input's own reader thread drains the incoming
// ring, assembles whole messages and calls the MessageCallback. The worker
// writes outgoing messages into the other ring.
#include "jack_backend.h"

#include "jack_clients.h"
#include "jack_rings.h"
#include "jack_service.h"
#include "jack_watch.h"
#include "midi/input_stream.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace padloom {

namespace {

constexpr std::size_t INCOMING_RING_BYTES = 256 * 1024;
constexpr std::size_t OUTGOING_RING_BYTES = 64 * 1024;
// PipeWire tells a client nothing of the graph its cycles run, so there a
// connection just made is given this many of its cycles before anything is sent.
// Cycles are counted, not timed: on a loaded machine a cycle comes late.
constexpr std::uint64_t PIPEWIRE_SETTLE_CYCLES = 3;
// How long PipeWire may take to change its period after a wish.
constexpr std::chrono::milliseconds PERIOD_CHANGE_LIMIT{1000};
// A server that runs no cycles at all is not waited for longer than this.
constexpr std::chrono::seconds SETTLE_LIMIT{2};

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
    // Cycles run; while `counting`, each also posts `cycled`.
    std::atomic<std::uint64_t> cycles{0};
    // Frames of the cycles run, and the rate they run at (set before activation).
    std::atomic<std::uint64_t> frames{0};
    jack_nframes_t sample_rate = 0;
    std::atomic<bool> counting{false};
    sem_t cycled{};
    // While `watching`, the process thread looks whether the graph its cycle
    // runs carries the connections just made to these ports, and says so in
    // `carried`; the names are set before `watching` and kept until it ends.
    std::atomic<bool> watching{false};
    std::atomic<bool> carried{false};
    std::string connected_source;      // to `in`; empty: none
    std::string connected_destination; // from `out`; empty: none
    bool cycled_ready = false;
    std::uint32_t lost = 0; // process thread only
    // Written by the process thread each cycle, read by the worker's sends.
    std::atomic<std::size_t> cycle_limit{0};
    // Outgoing messages the process thread dropped; the reader notes them.
    std::atomic<std::uint32_t> dropped_outgoing{0};
    // Whom to tell when the server goes (on libjack's thread), and whether it has.
    std::mutex loss_mutex;
    std::function<void()> on_loss; // under loss_mutex
    bool server_lost = false;      // under loss_mutex
    // The client's own news, where no separate watch follows the server.
    std::unique_ptr<JackClientWatch> watch;
    // PipeWire drops what a late cycle wrote; JACK's own server delivers it
    // late, so there a cycle's messages are never placed twice.
    bool late_cycles_lost = false;
    // The clients this one works with (the unit's, or the unit's other one),
    // whose going it is told of before it closes (close_jack_client).
    std::vector<std::string> peers;

    JackSession() = default;
    JackSession(const JackSession&) = delete;
    JackSession& operator=(const JackSession&) = delete;

    ~JackSession() {
        if (client != nullptr) {
            // The close deactivates the client first, and takes the ports with
            // it in one request; taking each away first costs a round trip to
            // the server and its clients. It is still active while the close
            // waits for news of its peers: an inactive client is told nothing.
            if (watch) watch->stop();
            close_jack_client(client, peers);
        }
        if (incoming != nullptr) jack_ringbuffer_free(incoming);
        if (outgoing != nullptr) jack_ringbuffer_free(outgoing);
        if (semaphore_ready) sem_destroy(&arrived);
        if (cycled_ready) sem_destroy(&cycled);
    }

    void add_peer(std::string name) {
        if (std::find(peers.begin(), peers.end(), name) == peers.end())
            peers.push_back(std::move(name));
    }
};

// The client a port belongs to: JACK names a port "client:port".
std::string client_of(const std::string& port) {
    return port.substr(0, port.find(':'));
}

void receive_cycle(JackSession& s, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(s.in, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    bool wrote = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
        if (put_incoming(s.incoming, s.lost, {event.buffer, event.size})) wrote = true;
    }
    if (wrote) sem_post(&s.arrived);
}

// Places this cycle's messages; they leave the ring only once the cycle is
// known to have gone out (see send_and_let_go).
Placement send_cycle(JackSession& s, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(s.out, frames);
    jack_midi_clear_buffer(buffer);
    s.cycle_limit.store(jack_midi_max_event_size(buffer), std::memory_order_relaxed);
    return place_outgoing(s.outgoing, [buffer](std::size_t size) {
        return jack_midi_event_reserve(buffer, 0, size);
    });
}

// On the process thread, where libjack reads the graph this very cycle runs
// (elsewhere it would first wait out a change under way).
bool carries_connections(const JackSession& s) {
    if (!s.connected_source.empty() &&
        jack_port_connected_to(s.in, s.connected_source.c_str()) <= 0)
        return false;
    return s.connected_destination.empty() ||
           jack_port_connected_to(s.out, s.connected_destination.c_str()) > 0;
}

// Places this cycle's messages and lets go of those that went out.
void send_and_let_go(JackSession& session, jack_nframes_t frames, jack_nframes_t cycle) {
    const Placement placed = send_cycle(session, frames);
    // PipeWire starts the next cycle without a client that overran its own,
    // and what that client wrote in it never reaches the other end: the
    // server's frame time then moves on while the callback runs. JACK's own
    // server may move on too under load, but delivers what was written.
    if (session.late_cycles_lost && jack_last_frame_time(session.client) != cycle)
        return; // placed again next cycle
    take_placed(session.outgoing, placed);
    if (placed.dropped == 0) return;
    session.dropped_outgoing.fetch_add(static_cast<std::uint32_t>(placed.dropped),
                                       std::memory_order_relaxed);
    sem_post(&session.arrived); // the reader notes it
}

int process(jack_nframes_t frames, void* user) {
    auto& session = *static_cast<JackSession*>(user);
    const jack_nframes_t cycle = jack_last_frame_time(session.client);
    session.cycles.fetch_add(1, std::memory_order_release);
    session.frames.fetch_add(frames, std::memory_order_relaxed);
    if (session.in != nullptr) receive_cycle(session, frames);
    if (session.out != nullptr) send_and_let_go(session, frames, cycle);
    // Last, so that a worker woken here finds this cycle's limit in place.
    if (session.watching.load(std::memory_order_acquire) &&
        !session.carried.load(std::memory_order_relaxed) && carries_connections(session))
        session.carried.store(true, std::memory_order_release);
    if (session.counting.load(std::memory_order_relaxed)) sem_post(&session.cycled);
    return 0;
}

// libjack's own complaints, kept per thread as the detail of the failure they explain.
thread_local std::string last_jack_error;

void keep_jack_error(const char* text) {
    last_jack_error = text;
}

// libjack's thread; the session outlives its client, whose close ends these calls.
void session_lost(void* arg) {
    auto& session = *static_cast<JackSession*>(arg);
    if (session.watch) JackClientWatch::lost(session.watch.get());
    std::function<void()> tell;
    {
        std::lock_guard lock(session.loss_mutex);
        session.server_lost = true;
        tell = session.on_loss;
    }
    if (tell) tell();
}

tl::expected<jack_client_t*, std::string>
open_client(const std::string& name, std::chrono::milliseconds wait, JackSession& session) {
    // libjack prints to standard error by default; failures are reported as reasons here.
    static const bool silenced = [] {
        jack_set_error_function(held_off<keep_jack_error>);
        jack_set_info_function(held_off<ignore_jack_message>);
        return true;
    }();
    (void)silenced;
    last_jack_error.clear();
    auto client = open_jack_client(name.c_str(), wait, session_lost, &session);
    if (client) return client;
    std::string reason = client.error();
    if (!last_jack_error.empty()) reason += " (" + last_jack_error + ")";
    return tl::unexpected(std::move(reason));
}

// Owns the reader thread; destroying the input stops and joins it, so the
// callback never runs afterwards. The session outlives the thread.
//
// Whoever drains the incoming ring holds `mutex_`: the reader thread, or the
// worker while it has taken the delivery. While it is taken the reader passes
// every wake-up it still gets on (posts it again) and sleeps until it is given
// back, so each of the process thread's posts reaches the one that drains.
class JackInput final : public MidiInput {
  public:
    JackInput(std::shared_ptr<JackSession> session, MessageCallback on_message,
              NoticeCallback on_notice)
        : session_(std::move(session)), stream_(std::move(on_message), std::move(on_notice)),
          reader_([this] { read_loop(); }) {}

    ~JackInput() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        given_back_.notify_all();
        sem_post(&session_->arrived);
        reader_.join();
    }

    bool take_delivery() override {
        {
            std::lock_guard lock(mutex_);
            taken_ = true;
        }
        sem_post(&session_->arrived); // a reader asleep on it wakes and steps aside
        return true;
    }

    void deliver_for(std::chrono::milliseconds limit) override {
        timespec deadline{};
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        const auto nanoseconds = std::chrono::nanoseconds(limit).count() + deadline.tv_nsec;
        deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000);
        deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
        if (sem_clockwait(&session_->arrived, CLOCK_MONOTONIC, &deadline) != 0) return;
        std::lock_guard lock(mutex_);
        drain(worker_bytes_);
    }

    void give_back_delivery() override {
        {
            std::lock_guard lock(mutex_);
            taken_ = false;
        }
        given_back_.notify_all();
        sem_post(&session_->arrived); // what came after the last delivery goes the usual way
    }

  private:
    void read_loop() {
        pthread_setname_np(pthread_self(), "tf-midi-in");
        std::vector<std::uint8_t> bytes;
        while (true) {
            while (sem_wait(&session_->arrived) != 0 && errno == EINTR) {
            }
            std::unique_lock lock(mutex_);
            if (stop_) return;
            if (taken_) {
                sem_post(&session_->arrived);
                given_back_.wait(lock, [this] { return !taken_ || stop_; });
                continue;
            }
            drain(bytes);
        }
    }

    void drain(std::vector<std::uint8_t>& bytes) {
        if (session_->dropped_outgoing.exchange(0, std::memory_order_relaxed) != 0)
            stream_.note(OVERSIZED_OUTGOING_LOG, StreamClock::now());
        while (const auto lost_before = take_incoming(session_->incoming, bytes)) {
            const auto now = StreamClock::now();
            stream_.lost(*lost_before, now);
            stream_.feed(bytes, now);
        }
    }

    std::shared_ptr<JackSession> session_;
    InputStream stream_;
    std::mutex mutex_;
    std::condition_variable given_back_;
    bool stop_ = false;  // under mutex_
    bool taken_ = false; // under mutex_
    std::vector<std::uint8_t> worker_bytes_;
    std::thread reader_; // last: starts once everything it uses exists
};

// Waits until the server runs cycles of `period` frames: false when
// PERIOD_CHANGE_LIMIT passed first.
bool wait_for_period(JackSession& session, jack_nframes_t period) {
    if (!session.cycled_ready) return jack_get_buffer_size(session.client) == period;
    session.counting.store(true);
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += PERIOD_CHANGE_LIMIT.count() * 1000000L;
    deadline.tv_sec += deadline.tv_nsec / 1000000000L;
    deadline.tv_nsec %= 1000000000L;
    while (jack_get_buffer_size(session.client) != period) {
        if (sem_timedwait(&session.cycled, &deadline) != 0 && errno == ETIMEDOUT) break;
    }
    session.counting.store(false);
    return jack_get_buffer_size(session.client) == period;
}

// The period PADLOOM_PIPEWIRE_PERIOD asks of PipeWire while a transfer runs,
// in frames; 0 (unset, or not a number from 16 to 8192): PipeWire's own.
jack_nframes_t transfer_period() {
    const char* text = std::getenv("PADLOOM_PIPEWIRE_PERIOD");
    if (text == nullptr) return 0;
    char* end = nullptr;
    const unsigned long frames = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || frames < 16 || frames > 8192) return 0;
    return static_cast<jack_nframes_t>(frames);
}

class JackOutput final : public MidiOutput {
  public:
    explicit JackOutput(std::shared_ptr<JackSession> session) : session_(std::move(session)) {}

    // Queued for the next cycle.
    tl::expected<void, std::string> send(std::span<const std::uint8_t> message) override {
        return queue_outgoing(session_->outgoing, message,
                              session_->cycle_limit.load(std::memory_order_relaxed));
    }

    // Every message waits for its answer, so a transfer takes two cycles per
    // message: PipeWire's default period of 1024 frames makes a read last seven
    // seconds. PipeWire takes a client's buffer size as a wish for its own node
    // and changes the whole graph's period; afterwards the old period is asked
    // for again and then the wish dropped, so that the graph keeps it without
    // Padloom holding it. A real JACK server changes the period for everyone,
    // with a gap in every client's audio, and is left alone.
    //
    // Only on request: at 64 frames on a busy machine PipeWire lost a message
    // now and then, which fails the transfer. The change comes some cycles
    // after the wish: the transfer starts once the short period runs, and when
    // it does not come in time the wish is taken back before anything is sent.
    void transfer_started() override {
        const jack_nframes_t wanted = transfer_period();
        if (wanted == 0 || period_before_ != 0 || !served_by_pipewire()) return;
        const jack_nframes_t period = jack_get_buffer_size(session_->client);
        if (period <= wanted) return;
        if (jack_set_buffer_size(session_->client, wanted) != 0) return;
        period_before_ = period;
        if (!wait_for_period(*session_, wanted)) transfer_ended();
    }
    void transfer_ended() override {
        if (period_before_ == 0) return;
        jack_set_buffer_size(session_->client, period_before_);
        jack_set_buffer_size(session_->client, 0);
        wait_for_period(*session_, period_before_);
        period_before_ = 0;
    }

    // On PipeWire a message goes missing when either end's client was not run
    // in time (its thread woken too late, the process held up): the writer's
    // next cycle replaces the buffer the late reader never saw, and nothing on
    // the writer's side shows it.
    bool may_lose_messages() const override { return session_->late_cycles_lost; }

    std::optional<std::chrono::nanoseconds> service_time() const override {
        if (session_->sample_rate == 0) return std::nullopt;
        const std::uint64_t frames = session_->frames.load(std::memory_order_relaxed);
        return std::chrono::nanoseconds(frames * 1000000000ull / session_->sample_rate);
    }

  private:
    std::shared_ptr<JackSession> session_;
    jack_nframes_t period_before_ = 0; // while a shorter period is asked for
};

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

// Waits until the connections just made carry data, within SETTLE_LIMIT
// however late the cycles come. A message placed before then is lost, and the
// identity request goes out right after connecting.
//
// JACK's own server takes a connection into the graph it runs at the start of a
// cycle, once the cycle before has ended, and never runs an older graph
// afterwards: once a cycle's graph carries both connections, whatever is placed
// from then on goes through them. On PipeWire a few cycles are counted instead.
void let_connection_settle(JackSession& session) {
    if (!session.cycled_ready) return;
    const bool counted = session.late_cycles_lost;
    if (!counted) {
        session.carried.store(false, std::memory_order_relaxed);
        session.watching.store(true, std::memory_order_release);
    }
    session.counting.store(true);
    const std::uint64_t target =
        session.cycles.load(std::memory_order_acquire) + PIPEWIRE_SETTLE_CYCLES;
    const auto settled = [&] {
        return counted ? session.cycles.load(std::memory_order_acquire) >= target
                       : session.carried.load(std::memory_order_acquire);
    };
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += SETTLE_LIMIT.count();
    while (!settled()) {
        if (sem_timedwait(&session.cycled, &deadline) != 0 && errno == ETIMEDOUT) break;
    }
    session.counting.store(false);
    session.watching.store(false, std::memory_order_relaxed);
}

class JackClients final : public MidiClients {
  public:
    explicit JackClients(std::shared_ptr<JackSession> session) : session_(std::move(session)) {}

    void set_notice_callback(NoticeCallback on_notice) override {
        on_notice_ = std::move(on_notice);
    }

    void set_loss_callback(std::function<void()> on_loss) override {
        bool already = false;
        {
            std::lock_guard lock(session_->loss_mutex);
            session_->on_loss = on_loss;
            already = session_->server_lost;
        }
        if (already && on_loss) on_loss();
    }

    // Sources are the ports MIDI comes out of, destinations those it goes into.
    std::vector<PortName> source_names() override {
        return as_port_names(jack_midi_ports(session_->client, JackPortIsOutput));
    }
    std::vector<PortName> destination_names() override {
        return as_port_names(jack_midi_ports(session_->client, JackPortIsInput));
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
        session_->connected_source = source;
        session_->add_peer(client_of(source));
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
        session_->connected_destination = destination;
        session_->add_peer(client_of(destination));
        let_connection_settle(*session_);
        return std::make_unique<JackOutput>(session_);
    }

  private:
    std::shared_ptr<JackSession> session_;
    NoticeCallback on_notice_;
};

} // namespace

namespace {

std::string with_jack_error(std::string reason) {
    if (!last_jack_error.empty()) reason += " (" + last_jack_error + ")";
    return reason;
}

// A session's client and its ports; a port without a name is not registered.
struct SessionNames {
    std::string client = CLIENT_NAME;
    std::string input = INPUT_PORT_NAME;
    std::string output = OUTPUT_PORT_NAME;
};

// One attempt: the client, its rings and ports, activated.
tl::expected<std::shared_ptr<JackSession>, std::string>
open_session(std::chrono::milliseconds wait, const SessionNames& names = {},
             const NewsCallback& on_news = {}) {
    auto session = std::make_shared<JackSession>();
    if (on_news) session->watch = std::make_unique<JackClientWatch>(on_news);
    auto client = open_client(names.client, wait, *session);
    if (!client) return tl::unexpected(client.error());
    session->client = *client;
    session->late_cycles_lost = served_by_pipewire();
    if (session->watch) session->watch->attach(session->client);
    set_client_news(session->client, session->watch ? JackClientWatch::client_changed : nullptr,
                    session->watch.get());
    session->incoming = jack_ringbuffer_create(INCOMING_RING_BYTES);
    session->outgoing = jack_ringbuffer_create(OUTGOING_RING_BYTES);
    session->semaphore_ready = sem_init(&session->arrived, 0, 0) == 0;
    session->cycled_ready = sem_init(&session->cycled, 0, 0) == 0;
    if (session->incoming == nullptr || session->outgoing == nullptr || !session->semaphore_ready)
        return tl::unexpected(std::string("out of memory for the ring buffers"));
    jack_ringbuffer_mlock(session->incoming);
    jack_ringbuffer_mlock(session->outgoing);
    // A port that cannot be registered shows up as the failure of its opening.
    if (!names.input.empty())
        session->in = jack_port_register(session->client, names.input.c_str(),
                                         JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!names.output.empty())
        session->out = jack_port_register(session->client, names.output.c_str(),
                                          JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    session->sample_rate = jack_get_sample_rate(session->client);
    last_jack_error.clear();
    if (jack_set_process_callback(session->client, held_off<process>, session.get()) != 0)
        return tl::unexpected(with_jack_error("the process callback was not taken"));
    // A process's first look at the graph maps libjack's shared memory page by
    // page, which takes milliseconds; done beside the activation, which waits on
    // the server, it is off the way to the first message.
    std::thread first_look([client = session->client] {
        if (const char** ports = jack_get_ports(client, nullptr, nullptr, 0)) jack_free(ports);
    });
    const int activated = jack_activate(session->client);
    first_look.join();
    if (activated != 0) return tl::unexpected(with_jack_error("the client was not activated"));
    return session;
}

} // namespace

tl::expected<PublishedJackPorts, std::string> publish_jack_ports(const std::string& client,
                                                                 MessageCallback on_message) {
    auto receiving = open_session(std::chrono::milliseconds(0), {client, "in", ""});
    if (!receiving) return tl::unexpected(receiving.error());
    auto sending = open_session(std::chrono::milliseconds(0), {client + " out", "", "out"});
    if (!sending) return tl::unexpected(sending.error());
    if ((*receiving)->in == nullptr || (*sending)->out == nullptr)
        return tl::unexpected(with_jack_error("the ports could not be registered"));
    // Whichever closes second is told of the first's going before it closes.
    (*receiving)->add_peer(client + " out");
    (*sending)->add_peer(client);
    PublishedJackPorts ports;
    ports.input = std::make_unique<JackInput>(*receiving, std::move(on_message), NoticeCallback{});
    ports.output = std::make_unique<JackOutput>(*sending);
    return ports;
}

tl::expected<std::unique_ptr<MidiClients>, std::string>
open_jack_clients(const NoticeCallback& on_notice, const NewsCallback& on_news) {
    std::error_code error;
    const bool server_there = std::filesystem::exists(jack_server_socket(), error);
    const auto pauses = server_there
                            ? std::span<const std::chrono::milliseconds>(JACK_OPEN_BACKOFF)
                            : std::span<const std::chrono::milliseconds>(JACK_OPEN_NO_SERVER);
    // Only the first attempt waits for a stopped server's clients to be closed.
    bool first = true;
    const auto open = [&first, &on_news] {
        return open_session(std::exchange(first, false) ? LOST_CLIENTS_WAIT
                                                        : std::chrono::milliseconds(0),
                            {}, on_news);
    };
    auto session = open_with_backoff(open, pauses, [&](std::string text) {
        if (on_notice) on_notice(std::move(text));
    });
    if (!session) return tl::unexpected(std::string(CLIENT_FAILED));
    return std::make_unique<JackClients>(std::move(*session));
}

} // namespace padloom
