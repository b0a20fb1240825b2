// late-jack-client: what a JACK server does with MIDI written or read in a
// cycle that one client overran. Client A (one client with an input and an
// output, as Padloom) sends numbered SysEx to an echo made of two clients (an
// input and an output, as RtMidi), one message at a time; every tenth time
// the chosen client's process callback is held up by LATE periods before it
// touches its ports, and each message that never came back is counted on the
// leg it was lost on. Run it against a running server, or under pw-jack:
//
//   late-jack-client [MESSAGES [a|echo-in|echo-out|none [LATE]]]
//
// Seen with PipeWire 0.3.65 at 1024 frames: a writer (a) held up 1.0-1.2
// periods lost its message every time (30 of 30), and the server's frame time
// had moved on during each of those callbacks; held up 0.9 periods it lost
// none and the frame time never moved. A reader (echo-in) held up 2.5 periods
// lost it every time (12 of 12). jackd 1.9.21 -S lost none, and its frame time
// never moves during a callback.
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t SIZE = 5; // F0 7D high low F7
constexpr int MOST = 16384;     // numbers two 7-bit bytes carry

struct Client {
    jack_client_t* client = nullptr;
    jack_port_t* in = nullptr;
    jack_port_t* out = nullptr;
    jack_ringbuffer_t* to_send = nullptr;
    std::atomic<bool> late_next{false};
    std::atomic<bool> frame_time_moved{false}; // in the last late callback
};

Client a, echo_in, echo_out;
jack_ringbuffer_t* heard = nullptr; // echo-in's process thread to the echo thread
sem_t a_heard, echo_heard;
std::atomic<int> a_last{-1};
std::array<std::atomic<bool>, MOST> echo_saw{};
std::chrono::microseconds late{0};

int number_of(const jack_midi_data_t* bytes, std::size_t size) {
    if (size != SIZE || bytes[0] != 0xF0 || bytes[1] != 0x7D) return -1;
    return (bytes[2] << 7) | bytes[3];
}

// Busy, as a callback that takes too long, not asleep.
void maybe_late(Client& c) {
    if (!c.late_next.exchange(false)) return;
    const jack_nframes_t before = jack_last_frame_time(c.client);
    const auto until = std::chrono::steady_clock::now() + late;
    while (std::chrono::steady_clock::now() < until) {
    }
    c.frame_time_moved = jack_last_frame_time(c.client) != before;
}

void send_waiting(Client& c, jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(c.out, frames);
    jack_midi_clear_buffer(buffer);
    std::array<char, SIZE> message{};
    while (jack_ringbuffer_read_space(c.to_send) >= SIZE) {
        jack_ringbuffer_read(c.to_send, message.data(), SIZE);
        if (auto* slot = jack_midi_event_reserve(buffer, 0, SIZE))
            std::memcpy(slot, message.data(), SIZE);
    }
}

template <class Each> void each_heard(Client& c, jack_nframes_t frames, Each&& each) {
    void* buffer = jack_port_get_buffer(c.in, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0) each(event);
    }
}

int a_process(jack_nframes_t frames, void*) {
    maybe_late(a);
    each_heard(a, frames, [](const jack_midi_event_t& e) {
        const int n = number_of(e.buffer, e.size);
        if (n < 0) return;
        a_last = n;
        sem_post(&a_heard);
    });
    send_waiting(a, frames);
    return 0;
}

int echo_in_process(jack_nframes_t frames, void*) {
    maybe_late(echo_in);
    each_heard(echo_in, frames, [](const jack_midi_event_t& e) {
        const int n = number_of(e.buffer, e.size);
        if (n < 0 || jack_ringbuffer_write_space(heard) < SIZE) return;
        echo_saw[static_cast<std::size_t>(n)] = true;
        jack_ringbuffer_write(heard, reinterpret_cast<const char*>(e.buffer), SIZE);
        sem_post(&echo_heard);
    });
    return 0;
}

int echo_out_process(jack_nframes_t frames, void*) {
    maybe_late(echo_out);
    send_waiting(echo_out, frames);
    return 0;
}

bool open_client(Client& c, const char* name, JackProcessCallback process, bool in, bool out) {
    c.client = jack_client_open(name, JackNoStartServer, nullptr);
    if (c.client == nullptr) return false;
    if (in) c.in = jack_port_register(c.client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (out) {
        c.out = jack_port_register(c.client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        c.to_send = jack_ringbuffer_create(4096);
    }
    return jack_set_process_callback(c.client, process, nullptr) == 0 &&
           jack_activate(c.client) == 0;
}

bool wait_for(sem_t& semaphore, std::chrono::milliseconds limit) {
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    const long long nanoseconds = deadline.tv_nsec + limit.count() * 1000000LL;
    deadline.tv_sec += static_cast<time_t>(nanoseconds / 1000000000LL);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    while (sem_timedwait(&semaphore, &deadline) != 0)
        if (errno != EINTR) return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::string who = argc > 2 ? argv[2] : "a";
    const double late_periods = argc > 3 ? std::atof(argv[3]) : 1.5;
    Client* held_up = who == "a"          ? &a
                      : who == "echo-in"  ? &echo_in
                      : who == "echo-out" ? &echo_out
                                          : nullptr;
    if (messages <= 0 || messages >= MOST || (held_up == nullptr && who != "none")) {
        std::fprintf(stderr,
                     "usage: late-jack-client [MESSAGES [a|echo-in|echo-out|none [LATE]]]\n");
        return 2;
    }
    sem_init(&a_heard, 0, 0);
    sem_init(&echo_heard, 0, 0);
    heard = jack_ringbuffer_create(4096);
    if (!open_client(a, "late-a", a_process, true, true) ||
        !open_client(echo_in, "late-echo-in", echo_in_process, true, false) ||
        !open_client(echo_out, "late-echo-out", echo_out_process, false, true)) {
        std::fprintf(stderr, "late-jack-client: no JACK server took the clients\n");
        return 1;
    }
    const jack_nframes_t period = jack_get_buffer_size(a.client);
    late = std::chrono::microseconds(
        static_cast<long long>(late_periods * 1e6 * period / jack_get_sample_rate(a.client)));
    jack_connect(a.client, jack_port_name(a.out), jack_port_name(echo_in.in));
    jack_connect(a.client, jack_port_name(echo_out.out), jack_port_name(a.in));
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        std::array<char, SIZE> message{};
        while (!stop) {
            if (!wait_for(echo_heard, std::chrono::milliseconds(100))) continue;
            if (jack_ringbuffer_read_space(heard) < SIZE) continue;
            jack_ringbuffer_read(heard, message.data(), SIZE);
            jack_ringbuffer_write(echo_out.to_send, message.data(), SIZE);
        }
    });
    // Let the connections take effect.
    const std::array<unsigned char, SIZE> probe{0xF0, 0x7D, 0x7F, 0x7F, 0xF7};
    for (int tries = 0; a_last != MOST - 1; ++tries) {
        if (tries == 50) {
            std::fprintf(stderr, "late-jack-client: the echo never answered\n");
            return 1;
        }
        jack_ringbuffer_write(a.to_send, reinterpret_cast<const char*>(probe.data()), SIZE);
        wait_for(a_heard, std::chrono::milliseconds(200));
    }
    int held = 0, lost_there = 0, lost_back = 0, moved_and_lost = 0, moved = 0;
    for (int n = 0; n < messages; ++n) {
        const std::array<unsigned char, SIZE> message{0xF0, 0x7D,
                                                      static_cast<unsigned char>(n >> 7),
                                                      static_cast<unsigned char>(n & 0x7F), 0xF7};
        const bool hold = held_up != nullptr && n % 10 == 5;
        if (hold) {
            held_up->frame_time_moved = false;
            held_up->late_next = true;
            ++held;
        }
        jack_ringbuffer_write(a.to_send, reinterpret_cast<const char*>(message.data()), SIZE);
        bool back = false;
        while (!back && wait_for(a_heard, std::chrono::milliseconds(1000))) back = a_last == n;
        if (hold && held_up->frame_time_moved) ++moved;
        if (back) continue;
        ++(echo_saw[static_cast<std::size_t>(n)] ? lost_back : lost_there);
        if (hold && held_up->frame_time_moved) ++moved_and_lost;
    }
    std::printf("%s, %u frames: %s held up %.2f periods %d times; of %d messages %d lost on "
                "the way to the echo, %d on the way back; the frame time moved during %d of "
                "the late callbacks, %d of them lost\n",
                jack_get_version_string(), period, who.c_str(), late_periods, held, messages,
                lost_there, lost_back, moved, moved_and_lost);
    stop = true;
    echo.join();
    for (Client* c : {&a, &echo_in, &echo_out}) jack_client_close(c->client);
    return 0;
}
