// Padloom's read all and write all + verify against the standalone virtual unit
// on one private JACK server (jackd -S, dummy driver, 64 frames at 48 kHz),
// beside two minimal independent JACK clients doing the same in the same run,
// and the floor of a client that answers off the real-time thread: two periods
// per message, one for its answer to go out, one for the unit's next message
// to come back.
//
// Run under pw-jack it uses a private PipeWire instead, at PipeWire's own
// default period: the minimal clients keep that period, Padloom asks for a
// shorter one while it transfers.
//
// usage: bench_service_floor [ROUNDS]   (default 3; the median of the rounds is shown)
#include "all_presets.h"
#include "midi/worker_inside.h"
#include "protocol/preset.h"
#include "protocol/sysex.h"
#include "worker_runs.h"

#include "process.h"
#include "thread_wakeups.h"

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using test_support::Process;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t BLOCKS = 160;
constexpr std::size_t WRITE_MESSAGES = PRESET_COUNT * (PARAMETER_BLOCKS.size() + 1);

using bench::median;
using bench::ms_since;

bool served_by_pipewire() {
    const char* version = jack_get_version_string();
    return version != nullptr && std::strstr(version, "PipeWire") != nullptr;
}

// ---- the minimal clients: one JACK client each, a few lines of protocol ----
//
// The quickest answers from its process callback, in the cycle the unit's
// message arrives in. The usual kind keeps the protocol off the real-time
// thread: the process callback hands what arrives to a thread of its own,
// which answers through a ring buffer sent in the next cycle.

struct Minimal {
    bool in_callback = true;
    jack_client_t* client = nullptr;
    jack_port_t* in = nullptr;
    jack_port_t* out = nullptr;
    std::vector<SysexMessage> to_write; // sent one by one, each once the last is accepted
    std::atomic<int> start{0}; // set by the main thread: 1 read all, 2 write all + read all
    sem_t done{};
    std::atomic<jack_nframes_t> period{0};
    std::atomic<std::uint64_t> cycles{0};
    // The protocol's state, on the thread that answers.
    int task = 0;
    std::size_t next_write = 0;
    bool reading = false;
    std::bitset<BLOCKS> seen;
    // The usual kind's hand-over: records of a 4-byte size and the bytes.
    jack_ringbuffer_t* arrived = nullptr;
    jack_ringbuffer_t* answers = nullptr;
    sem_t wake{};
    std::vector<std::uint8_t> sending; // the process thread's, reserved beforehand
    std::atomic<bool> stop{false};
    std::thread answerer;
};

using Emit = void (*)(void* where, std::span<const std::uint8_t> message);

void begin(Minimal& m, int task, Emit emit, void* where) {
    m.task = task;
    m.reading = task == 1;
    m.seen.reset();
    m.next_write = 0;
    if (task == 1) emit(where, DUMP_REQUEST);
    if (task == 2) emit(where, m.to_write[0]);
}

void answer(Minimal& m, std::span<const std::uint8_t> message, Emit emit, void* where) {
    if (m.task == 0 || !is_device_message(message)) return;
    if (m.reading) {
        if (!is_parameter_block(message)) return;
        const std::uint8_t preset = message[7];
        const std::uint8_t command = message[6];
        emit(where, accept_reply(preset));
        if (preset >= 1 && preset <= PRESET_COUNT && command >= 2 && command <= 11)
            m.seen.set((preset - 1u) * 10 + (command - 2u));
        if (m.seen.all()) {
            m.task = 0;
            sem_post(&m.done);
        }
    } else if (message[6] == REPLY_ACCEPT && message[7] == m.to_write[m.next_write][7]) {
        if (++m.next_write < m.to_write.size()) {
            emit(where, m.to_write[m.next_write]);
        } else {
            m.reading = true;
            emit(where, DUMP_REQUEST);
        }
    }
}

void put_event(void* buffer, std::span<const std::uint8_t> message) {
    if (jack_midi_event_write(buffer, 0, message.data(), message.size()) != 0)
        std::fprintf(stderr, "minimal client: a message did not fit the cycle\n");
}

void put_record(void* ring, std::span<const std::uint8_t> message) {
    auto* r = static_cast<jack_ringbuffer_t*>(ring);
    const auto size = static_cast<std::uint32_t>(message.size());
    if (jack_ringbuffer_write_space(r) < sizeof size + size) return;
    jack_ringbuffer_write(r, reinterpret_cast<const char*>(&size), sizeof size);
    jack_ringbuffer_write(r, reinterpret_cast<const char*>(message.data()), size);
}

bool take_record(jack_ringbuffer_t* ring, std::vector<std::uint8_t>& bytes) {
    std::uint32_t size = 0;
    if (jack_ringbuffer_read_space(ring) < sizeof size) return false;
    jack_ringbuffer_read(ring, reinterpret_cast<char*>(&size), sizeof size);
    bytes.resize(size);
    jack_ringbuffer_read(ring, reinterpret_cast<char*>(bytes.data()), size);
    return true;
}

int minimal_process(jack_nframes_t frames, void* user) {
    auto& m = *static_cast<Minimal*>(user);
    m.period.store(frames, std::memory_order_relaxed);
    m.cycles.fetch_add(1);
    void* in = jack_port_get_buffer(m.in, frames);
    void* out = jack_port_get_buffer(m.out, frames);
    jack_midi_clear_buffer(out);
    if (!m.in_callback) {
        // An answer that does not fit this cycle waits for the next.
        std::uint32_t size = 0;
        while (jack_ringbuffer_peek(m.answers, reinterpret_cast<char*>(&size), sizeof size) ==
                   sizeof size &&
               size <= jack_midi_max_event_size(out) && take_record(m.answers, m.sending))
            put_event(out, m.sending);
    } else if (m.task == 0) {
        if (const int task = m.start.exchange(0)) begin(m, task, put_event, out);
    }
    const std::uint32_t count = jack_midi_get_event_count(in);
    bool handed = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, in, i) != 0) continue;
        const std::span<const std::uint8_t> message(event.buffer, event.size);
        if (m.in_callback) {
            answer(m, message, put_event, out);
        } else {
            put_record(m.arrived, message);
            handed = true;
        }
    }
    if (handed) sem_post(&m.wake);
    return 0;
}

void answer_loop(Minimal& m) {
    std::vector<std::uint8_t> bytes;
    while (true) {
        while (sem_wait(&m.wake) != 0 && errno == EINTR) {
        }
        if (m.stop.load()) return;
        if (m.task == 0)
            if (const int task = m.start.exchange(0)) begin(m, task, put_record, m.answers);
        while (take_record(m.arrived, bytes)) answer(m, bytes, put_record, m.answers);
    }
}

std::optional<std::string> unit_port(jack_client_t* client, unsigned long flags) {
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
    std::optional<std::string> found;
    for (const char** name = ports; ports != nullptr && *name != nullptr; ++name) {
        std::string lower = *name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find("trigger finger") != std::string::npos) found = *name;
    }
    if (ports != nullptr) jack_free(ports);
    return found;
}

bool open_minimal(Minimal& m, bool in_callback) {
    m.in_callback = in_callback;
    for (const auto& entry : all_presets())
        for (auto& message :
             encode_preset(entry.preset, static_cast<std::uint8_t>(entry.index + 1)))
            m.to_write.push_back(std::move(message));
    sem_init(&m.done, 0, 0);
    sem_init(&m.wake, 0, 0);
    m.arrived = jack_ringbuffer_create(1 << 16);
    m.answers = jack_ringbuffer_create(1 << 16);
    m.sending.reserve(1 << 16);
    if (!in_callback) m.answerer = std::thread([&m] { answer_loop(m); });
    m.client = jack_client_open(in_callback ? "minimal-callback" : "minimal-thread",
                                JackNoStartServer, nullptr);
    if (m.client == nullptr) return false;
    m.in = jack_port_register(m.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    m.out = jack_port_register(m.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(m.client, minimal_process, &m);
    return jack_activate(m.client) == 0;
}

// Each client is connected to the unit only while it transfers, so that every
// one meets the same graph: the unit's two clients, Padloom and itself.
bool connect_minimal(Minimal& m, bool on) {
    const auto source = unit_port(m.client, JackPortIsOutput);
    const auto destination = unit_port(m.client, JackPortIsInput);
    if (!source || !destination) return false;
    const auto link = on ? jack_connect : jack_disconnect;
    const bool done = link(m.client, source->c_str(), jack_port_name(m.in)) == 0 &&
                      link(m.client, jack_port_name(m.out), destination->c_str()) == 0;
    // A connection carries data from a later cycle on.
    const std::uint64_t until = m.cycles.load() + 3;
    const auto deadline = Clock::now() + 2s;
    while (m.cycles.load() < until && Clock::now() < deadline) std::this_thread::yield();
    return done;
}

void close_minimal(Minimal& m) {
    if (m.client != nullptr) jack_client_close(m.client);
    if (m.answerer.joinable()) {
        m.stop.store(true);
        sem_post(&m.wake);
        m.answerer.join();
    }
    if (m.arrived != nullptr) jack_ringbuffer_free(m.arrived);
    if (m.answers != nullptr) jack_ringbuffer_free(m.answers);
}

// Milliseconds for one task, absent when it did not end within 60 s.
std::optional<double> run_minimal_task(Minimal& m, int task) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 60;
    const auto start = Clock::now();
    m.start.store(task);
    if (!m.in_callback) sem_post(&m.wake);
    while (sem_timedwait(&m.done, &deadline) != 0) {
        if (errno == ETIMEDOUT) return std::nullopt;
    }
    return ms_since(start);
}

// Read all, then write all + verify.
std::array<std::optional<double>, 2> run_minimal(Minimal& m) {
    if (!connect_minimal(m, true)) return {};
    std::array<std::optional<double>, 2> taken{run_minimal_task(m, 1), run_minimal_task(m, 2)};
    connect_minimal(m, false);
    return taken;
}

// ---- Padloom's worker on the system's MIDI layer ----

// The times Padloom's MIDI threads (the worker, and the JACK input's reader)
// went to sleep: each is a wake-up on the way of some message.
long padloom_sleeps() {
    long total = 0;
    for (const char* name : {"tf-midi", "tf-midi-in"})
        for (const auto& [thread, count] : test_support::voluntary_switches(name)) total += count;
    return total;
}

std::vector<double> padloom_wakeups_per_message;

template <class Wanted> std::optional<double> run_padloom(WorkerEnds& ends, WorkerCommand command) {
    const bool reading = std::holds_alternative<command::ReadAll>(command);
    const long sleeps = padloom_sleeps();
    const auto took = bench::time_until<Wanted>(ends, std::move(command));
    if (took && reading)
        padloom_wakeups_per_message.push_back(static_cast<double>(padloom_sleeps() - sleeps) /
                                              BLOCKS);
    return took;
}

// ---- the servers ----

struct Server {
    Process process;
    fs::path dir;
    std::string what;
};

bool start_server(Server& server) {
    const std::string name = "padloom-bench-" + std::to_string(getpid());
    server.dir = fs::temp_directory_path() / name;
    fs::create_directories(server.dir);
    if (served_by_pipewire()) {
        const fs::path run = server.dir / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        setenv("PIPEWIRE_RUNTIME_DIR", run.c_str(), 1);
        server.process = Process::start(
            {"dbus-run-session", "--", "sh", "-c",
             "pipewire & for i in $(seq 500); do [ -S \"$PIPEWIRE_RUNTIME_DIR/pipewire-0\" ] && "
             "break; sleep 0.02; done; wireplumber & wait"},
            {"XDG_RUNTIME_DIR=" + run.string()}, server.dir / "server.log");
        server.what = "a private PipeWire through its JACK";
    } else {
        setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        server.process = Process::start(
            {"jackd", "-S", "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "64"},
            {}, server.dir / "server.log");
        server.what = "a private jackd -S, dummy driver, 64 frames at 48 kHz";
    }
    return test_support::wait_until(
               [&] {
                   return !server.process.running() || test_support::run_command({"jack_lsp"}) == 0;
               },
               10s) &&
           server.process.running();
}

} // namespace
} // namespace padloom

int main(int argc, char** argv) {
    using namespace padloom;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    setenv("PADLOOM_MIDI_API", "jack", 1);
    Server server;
    if (!start_server(server)) {
        std::cerr << "the server did not start\n";
        return 1;
    }
    Process unit =
        Process::start({VIRTUAL_UNIT_PATH, "--api", "jack"}, {}, server.dir / "unit.log");
    const bool ready = test_support::wait_until(
        [&] {
            return test_support::read_file(server.dir / "unit.log").find("ready jack") !=
                   std::string::npos;
        },
        10s);
    auto ends = spawn_worker(nullptr);
    Minimal quickest;
    Minimal usual;
    int status = 1;
    if (!ready || !bench::met_the_unit(ends) || !open_minimal(quickest, true) ||
        !open_minimal(usual, false)) {
        std::cerr << "the unit, Padloom or a minimal client could not start\n";
    } else {
        // Read all, then write all + verify; the rounds take turns so that all
        // three meet the same load.
        std::vector<double> times[3][2];
        bool failed = false;
        for (int round = 0; round < rounds && !failed; ++round) {
            const std::array<std::optional<double>, 2> padloom_times{
                run_padloom<event::PresetsRead>(ends, command::ReadAll{}),
                run_padloom<event::VerifyResult>(ends, command::Write{all_presets()})};
            const auto usual_times = run_minimal(usual);
            const auto quickest_times = run_minimal(quickest);
            const std::array<std::optional<double>, 2>* taken[3] = {&padloom_times, &usual_times,
                                                                    &quickest_times};
            for (int who = 0; who < 3; ++who)
                for (int task = 0; task < 2; ++task) {
                    const auto& took = (*taken[who])[static_cast<std::size_t>(task)];
                    failed = failed || !took;
                    if (took) times[who][task].push_back(*took);
                }
        }
        if (failed) {
            std::cerr << "a transfer failed\n";
        } else {
            const jack_nframes_t period = quickest.period.load();
            const double period_ms = 1000.0 * period / jack_get_sample_rate(quickest.client);
            const double floor[2] = {2.0 * BLOCKS * period_ms,
                                     2.0 * (WRITE_MESSAGES + BLOCKS) * period_ms};
            const double messages[2] = {BLOCKS, WRITE_MESSAGES + BLOCKS};
            std::printf("%s; period %u frames (%.3f ms), median of %d rounds\n",
                        server.what.c_str(), period, period_ms, rounds);
            std::printf("floor: two periods per message, %.0f ms to read all, %.0f ms to write "
                        "all + verify\n",
                        floor[0], floor[1]);
            const char* names[3] = {"Padloom", "minimal client, answering thread",
                                    "minimal client, answering in the callback"};
            for (int who = 0; who < 3; ++who)
                for (int task = 0; task < 2; ++task) {
                    const double ms = median(times[who][task]);
                    std::printf("%-42s %-19s %7.0f ms  %6.3f ms per message  %5.2f x floor\n",
                                names[who], task == 0 ? "read all" : "write all + verify", ms,
                                ms / messages[task], ms / floor[task]);
                }
            std::printf("Padloom's MIDI threads woke %.2f times per message of a read\n",
                        median(padloom_wakeups_per_message));
            status = 0;
        }
    }
    close_minimal(quickest);
    close_minimal(usual);
    ends.command_sender = Sender<WorkerCommand>{};
    while (ends.event_receiver.recv_for(10s)) {
    }
    ends.thread.join();
    unit.stop();
    server.process.stop();
    unsetenv("PIPEWIRE_RUNTIME_DIR");
    std::error_code error;
    fs::remove_all(server.dir, error);
    return status;
}
