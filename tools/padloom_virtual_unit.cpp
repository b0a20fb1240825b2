// padloom-virtual-unit: a simulated Trigger Finger on the system's MIDI
// services, for trying Padloom without the controller and for end-to-end tests.
// It publishes one input and one output port under a name containing
// "Trigger Finger", answers like the unit, and stops cleanly on SIGTERM/SIGINT.
#include "midi/midi_assembler.h"
#if defined(PADLOOM_HAVE_JACK)
#include "midi/backends/jack/jack_backend.h"
#endif
#include "base/queue.h"
#include "doubles/virtual_unit.h"
#include "protocol/syx_file.h"
#include "version.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace padloom {
namespace {

struct Options {
    std::optional<RtMidi::Api> api;
    std::string name = "Trigger Finger (virtual)";
    std::string raw_midi; // a raw-MIDI device to speak through instead of ports of its own
    std::string load;
    std::string dump;
    std::string firmware = "1004";
    UnitFaults faults;
    // Stream faults: the unit is played while it answers.
    std::size_t note_stream_rate = 0; // messages per second, 0: none
    // Every answer goes out this much later, as from a slow unit or link.
    std::chrono::milliseconds reply_delay{0};
    // Says on standard output when each identity request came, for a
    // benchmark of how soon a program's first message arrives.
    bool stamp_identity_requests = false;
};

const char* const USAGE =
    "usage: padloom-virtual-unit [options]\n"
    "  -h, --help                 show this help and exit\n"
    "  --version                  show the version and exit\n"
    "  --api alsa|jack            MIDI services to publish on (default: ALSA, else JACK;\n"
    "                             PADLOOM_MIDI_API=alsa|jack chooses too)\n"
    "  --name NAME                client and port name (default \"Trigger Finger (virtual)\";\n"
    "                             on JACK the port \"in\" of NAME, \"out\" of \"NAME out\")\n"
    "  --raw-midi DEVICE          speak through a raw-MIDI device instead of ports of its own\n"
    "                             (snd-virmidi's /dev/snd/midiC1D0 is the port \"VirMIDI 1-0\")\n"
    "  --load FILE.syx            initial memory (default: 16 default presets)\n"
    "  --dump FILE.syx            memory written here after every preset written and on exit\n"
    "  --firmware REV             four revision characters (default 1004)\n"
    "  --silent                   answer nothing\n"
    "  --stop-after-blocks N      a dump stops after N blocks\n"
    "  --corrupt-block K          dump block K goes out once with a bad checksum\n"
    "  --repeat-block K           dump block K is sent twice\n"
    "  --reject-blocks N          reject the first N blocks received\n"
    "  --give-up-at-block K       answer received block K with 'gave up'\n"
    "  --unplug-after-blocks N    remove the ports after N blocks sent or received\n"
    "  --chatter                  a Note On and a Control Change before every answer\n"
    // Replies that do not answer the message just sent, and a dump without end.
    "  --stray-reply-at-block K   answer received block K first with an accept for another preset\n"
    "  --cut-reply-at-block K     answer received block K first with an accept cut before its F7\n"
    "  --late-reply-at-block K    answer received block K only after 2 s\n"
    "  --endless-block            a dump sends its first block again after every reply\n"
    "  --deaf-mid-dump            a dump request while a dump waits for its reply is not heard\n"
    // Messages lost on the link, counted among the device messages each way.
    "  --unheard-message N        the program's Nth device message never reaches the unit\n"
    "  --lost-answer N            the unit's Nth device message never reaches the program\n"
    "  --late-dump-block K        dump block K (resends counted) goes out only after 2 s\n"
    // Faults of the byte stream, and live playing.
    "  --cut-sysex                before every answer a SysEx cut short (no F7), then a note\n"
    "  --clock-in-sysex           every SysEx answer in two pieces with a clock byte between\n"
    "  --note-stream RATE         play Note Ons and Control Changes, RATE per second\n"
    "  --reply-delay MS           every answer goes out MS milliseconds late (at most 1000)\n"
    "  --stamp-identity-requests  print \"identity request at NS\" (the monotonic clock) for "
    "each\n";

// Longer than the program's reply limit of 1.5 s.
constexpr auto LATE_REPLY_DELAY = std::chrono::seconds(2);

// The whole text has to be a decimal number: "12" gives 12, while "12x" and an empty text give
// nullopt.
std::optional<std::size_t> count_value(const char* text) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0') return std::nullopt;
    return value;
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    if (const char* forced = std::getenv("PADLOOM_MIDI_API")) {
        if (std::strcmp(forced, "alsa") == 0) options.api = RtMidi::LINUX_ALSA;
        if (std::strcmp(forced, "jack") == 0) options.api = RtMidi::UNIX_JACK;
    }
    const std::pair<const char*, std::size_t UnitFaults::*> counts[] = {
        {"--stop-after-blocks", &UnitFaults::stop_after_blocks},
        {"--corrupt-block", &UnitFaults::corrupt_block},
        {"--repeat-block", &UnitFaults::repeat_block},
        {"--reject-blocks", &UnitFaults::reject_blocks},
        {"--give-up-at-block", &UnitFaults::give_up_at_block},
        {"--unplug-after-blocks", &UnitFaults::unplug_after_blocks},
        {"--stray-reply-at-block", &UnitFaults::stray_reply_at_block},
        {"--cut-reply-at-block", &UnitFaults::cut_reply_at_block},
        {"--late-reply-at-block", &UnitFaults::late_reply_at_block},
        {"--unheard-message", &UnitFaults::unheard_message},
        {"--lost-answer", &UnitFaults::lost_answer},
        {"--late-dump-block", &UnitFaults::late_dump_block},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--silent") {
            options.faults.silent = true;
            continue;
        }
        if (arg == "--stamp-identity-requests") {
            options.stamp_identity_requests = true;
            continue;
        }
        if (arg == "--chatter") {
            options.faults.chatter = true;
            continue;
        }
        if (arg == "--endless-block") {
            options.faults.endless_block = true;
            continue;
        }
        if (arg == "--deaf-mid-dump") {
            options.faults.deaf_mid_dump = true;
            continue;
        }
        if (arg == "--cut-sysex") {
            options.faults.cut_sysex = true;
            continue;
        }
        if (arg == "--clock-in-sysex") {
            options.faults.clock_in_sysex = true;
            continue;
        }
        if (value == nullptr) return std::nullopt;
        ++i;
        if (arg == "--api" && std::strcmp(value, "alsa") == 0) {
            options.api = RtMidi::LINUX_ALSA;
        } else if (arg == "--api" && std::strcmp(value, "jack") == 0) {
            options.api = RtMidi::UNIX_JACK;
        } else if (arg == "--name" && *value != '\0') {
            options.name = value;
        } else if (arg == "--raw-midi" && *value != '\0') {
            options.raw_midi = value;
        } else if (arg == "--load") {
            options.load = value;
        } else if (arg == "--dump") {
            options.dump = value;
        } else if (arg == "--firmware") {
            options.firmware = value;
        } else if (arg == "--note-stream") {
            auto rate = count_value(value);
            if (!rate || *rate == 0 || *rate > 10000) return std::nullopt;
            options.note_stream_rate = *rate;
        } else if (arg == "--reply-delay") {
            auto delay = count_value(value);
            if (!delay || *delay > 1000) return std::nullopt;
            options.reply_delay = std::chrono::milliseconds(*delay);
        } else {
            bool known = false;
            for (const auto& [flag, field] : counts) {
                if (arg != flag) continue;
                auto count = count_value(value);
                if (!count) return std::nullopt;
                options.faults.*field = *count;
                known = true;
            }
            if (!known) return std::nullopt;
        }
    }
    return options;
}

// Gives nullopt when the file cannot be opened, which run() treats as fatal before any port is
// published.
std::optional<PresetBank> load_bank(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    return parse_syx(bytes).presets;
}

// Written beside the target and renamed over it, so readers never see half a file.
bool dump_bank(const std::string& path, const PresetBank& bank) {
    // Without --dump there is nothing to write, and that counts as success, so callers need not
    // check for it.
    if (path.empty()) return true;
    const std::string temporary = path + ".tmp";
    const auto bytes = bank_to_syx(bank);
    {
        // The inner scope closes the file before the rename. A failed open or write shows up in
        // the flush, and then the target keeps its old contents.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Marks the end of the run in the same queue as the MIDI messages, so the main loop has one place
// to wait and finishes the message in hand before it stops.
struct Stop {};
using Input = std::variant<MidiBytes, Stop>;

// A warning while the ports are published is a client JACK refused (RtMidi
// says "JACK server not running?" and goes on without it), so it counts.
void report_error(RtMidiError::Type type, const std::string& message, void* failed) {
    if (type == RtMidiError::DEBUG_WARNING) return;
    std::cerr << "padloom-virtual-unit: " << message << '\n';
    *static_cast<bool*>(failed) = true;
}

// Runs on the MIDI service's thread, not on the main loop's. It copies the bytes and queues them,
// leaving the unit's state and the output port to the main loop.
void deliver(double, std::vector<unsigned char>* message, void* user) {
    if (message == nullptr) return;
    static_cast<Sender<Input>*>(user)->send(MidiBytes(message->begin(), message->end()));
}

// The published ports, or a raw-MIDI device; destroying them makes the unit
// vanish from the system (a raw device's port stays, but falls silent).
struct Ports {
    Sender<Input> to_main;
    bool failed = false;
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
    // On JACK: Padloom's own client, which sends again what a cycle the
    // server left before it ended had carried (PipeWire drops it).
    std::unique_ptr<MidiInput> jack_in;
    std::unique_ptr<MidiOutput> jack_out;
    int raw_out = -1;
    // Shared with the detached reader thread, which may look at it once more after this object is
    // gone.
    std::shared_ptr<std::atomic<bool>> raw_stop = std::make_shared<std::atomic<bool>>(false);

    ~Ports() {
        if (in) in->cancelCallback();
        raw_stop->store(true);
        if (raw_out >= 0) close(raw_out);
    }
    void send(const MidiBytes& message) {
        if (jack_out) {
            if (auto sent = jack_out->send(message); !sent)
                std::cerr << "padloom-virtual-unit: " << sent.error() << '\n';
            return;
        }
        if (out) {
            out->sendMessage(message.data(), message.size());
            return;
        }
        // The kernel's bridge cuts what it forwards into pieces of its own.
        for (std::size_t done = 0; done < message.size();) {
            const ssize_t n = write(raw_out, message.data() + done, message.size() - done);
            if (n <= 0 && errno != EINTR) return;
            if (n > 0) done += static_cast<std::size_t>(n);
        }
    }
    std::string api() const {
        if (jack_out) return "jack";
        return out ? RtMidi::getApiName(out->getCurrentApi()) : "rawmidi";
    }
};

// The device's bytes are put together into whole messages here, as a unit's
// firmware would; the reader closes its descriptor once told to stop.
std::unique_ptr<Ports> publish_raw(const std::string& device, Sender<Input> to_main) {
    auto ports = std::make_unique<Ports>();
    ports->to_main = std::move(to_main);
    // Input is non-blocking so the reader can never hang in read() and miss the stop flag; output
    // is a separate blocking descriptor that waits for room in the device.
    const int raw_in = open(device.c_str(), O_RDONLY | O_NONBLOCK);
    ports->raw_out = open(device.c_str(), O_WRONLY);
    if (raw_in < 0 || ports->raw_out < 0) {
        std::cerr << "padloom-virtual-unit: cannot open " << device << '\n';
        // Only the input descriptor is closed by hand, as no reader thread owns it yet. The output
        // one is closed by the destructor of ports.
        if (raw_in >= 0) close(raw_in);
        return nullptr;
    }
    // The thread gets its own copies of the sender and the flag and never touches the Ports
    // object, so it can finish after that object is destroyed.
    std::thread([raw_in, stop = ports->raw_stop, sender = ports->to_main] {
        // Lives outside the loop so that a message split over two reads can still be completed.
        MidiAssembler assembler;
        std::array<std::uint8_t, 512> chunk{};
        while (!stop->load()) {
            pollfd wait{raw_in, POLLIN, 0};
            // The 50 ms timeout bounds how long a silent device can delay the look at the stop
            // flag.
            if (poll(&wait, 1, 50) <= 0) continue;
            const ssize_t n = read(raw_in, chunk.data(), chunk.size());
            if (n <= 0) continue;
            assemble(assembler, std::span(chunk.data(), static_cast<std::size_t>(n)),
                     [&](std::span<const std::uint8_t> message) {
                         sender.send(MidiBytes(message.begin(), message.end()));
                     });
        }
        close(raw_in);
    }).detach();
    return ports;
}

std::unique_ptr<Ports> publish(RtMidi::Api api, const std::string& name, Sender<Input> to_main) {
    auto ports = std::make_unique<Ports>();
#if defined(PADLOOM_HAVE_JACK)
    if (api == RtMidi::UNIX_JACK) {
        auto published = publish_jack_ports(
            name, [sender = to_main](MidiBytes message) { sender.send(std::move(message)); });
        if (!published) {
            std::cerr << "padloom-virtual-unit: " << published.error() << '\n';
            return nullptr;
        }
        ports->to_main = std::move(to_main);
        ports->jack_in = std::move(published->input);
        ports->jack_out = std::move(published->output);
        ports->jack_in->take_delivery();
        return ports;
    }
#endif
    ports->to_main = std::move(to_main);
    try {
        ports->in = std::make_unique<RtMidiIn>(api, name);
        ports->in->setErrorCallback(report_error, &ports->failed);
        ports->in->ignoreTypes(false, false, false);
        ports->in->setCallback(deliver, &ports->to_main);
        ports->in->openVirtualPort(name);
        ports->out = std::make_unique<RtMidiOut>(api, name);
        ports->out->setErrorCallback(report_error, &ports->failed);
        ports->out->openVirtualPort(name);
    } catch (const RtMidiError& error) {
        std::cerr << "padloom-virtual-unit: " << error.getMessage() << '\n';
        return nullptr;
    }
    if (ports->failed) return nullptr;
    return ports;
}

// A loaded JACK server refuses a client now and then, as it refuses Padloom's;
// a unit that is plugged in is there whatever the load, so the unit tries
// again for a few seconds, as Padloom does.
std::unique_ptr<Ports> publish_on_jack(const std::string& name, const Sender<Input>& to_main) {
    for (const int pause_ms : {50, 100, 200, 400, 800, 1600}) {
        if (auto ports = publish(RtMidi::UNIX_JACK, name, to_main)) return ports;
        std::cerr << "padloom-virtual-unit: JACK refused the ports; trying again\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    }
    return publish(RtMidi::UNIX_JACK, name, to_main);
}

std::unique_ptr<Ports> publish_anywhere(const Options& options, const Sender<Input>& to_main) {
    if (!options.raw_midi.empty()) return publish_raw(options.raw_midi, to_main);
    if (options.api == RtMidi::UNIX_JACK) return publish_on_jack(options.name, to_main);
    if (options.api) return publish(*options.api, options.name, to_main);
    // Without the sequencer device RtMidi and ALSA would only print complaints.
    if (access("/dev/snd/seq", R_OK | W_OK) == 0) {
        if (auto ports = publish(RtMidi::LINUX_ALSA, options.name, to_main)) return ports;
    }
    return publish_on_jack(options.name, to_main);
}

// On JACK this thread takes the input's deliveries itself, so an answer is
// sent one thread hop after the message arrives, as from RtMidi's callback,
// and is out by the next cycle. A stop signal waits for the end of a slice.
tl::expected<Input, RecvError> take_from_jack(MidiInput& input, Receiver<Input>& inputs,
                                              std::chrono::microseconds limit) {
    constexpr std::chrono::milliseconds SLICE{20};
    if (auto waiting = inputs.try_recv(); waiting || waiting.error() != RecvError::Empty)
        return waiting;
    input.deliver_for(std::min(SLICE, std::chrono::ceil<std::chrono::milliseconds>(limit)));
    return inputs.try_recv();
}

int run(const Options& options) {
    VirtualUnit unit;
    unit.firmware = firmware_bytes(options.firmware);
    unit.faults = options.faults;
    if (!options.load.empty()) {
        auto bank = load_bank(options.load);
        if (!bank) {
            std::cerr << "padloom-virtual-unit: cannot read " << options.load << '\n';
            return 1;
        }
        unit.memory = *bank;
    }

    // Signals are taken by one thread with sigwait and arrive as a Stop in the queue.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    auto [to_main, inputs] = make_queue<Input>();
    std::thread([stop_signals, sender = to_main] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        sender.send(Stop{});
    }).detach();

    auto ports = publish_anywhere(options, to_main);
    if (!ports) {
        std::cerr << "padloom-virtual-unit: the MIDI ports could not be published\n";
        return 1;
    }
    std::cout << "ready " << ports->api() << std::endl;

    // Answers held back by --late-reply-at-block and --reply-delay, in time order,
    // and the note stream are both sent from this loop: RtMidi's ports are not for
    // two threads.
    using Clock = std::chrono::steady_clock;
    std::deque<std::pair<Clock::time_point, MidiBytes>> held_back;
    // In time order; answers due at the same time keep the order they were given in.
    auto hold_back = [&](Clock::time_point due, MidiBytes message) {
        const auto at = std::find_if(held_back.begin(), held_back.end(),
                                     [&](const auto& held) { return held.first > due; });
        held_back.emplace(at, due, std::move(message));
    };
    const auto stream_start = Clock::now();
    std::size_t streamed = 0;
    auto next_streamed = [&] {
        return stream_start +
               std::chrono::microseconds(streamed * 1000000 /
                                         std::max<std::size_t>(options.note_stream_rate, 1));
    };
    while (true) {
        if (options.note_stream_rate != 0 && ports) {
            for (; next_streamed() <= Clock::now(); ++streamed) {
                const MidiBytes message = stream_message(streamed);
                ports->send(message);
            }
        }
        auto wake = Clock::now() + std::chrono::hours(1);
        if (options.note_stream_rate != 0 && ports) wake = std::min(wake, next_streamed());
        if (!held_back.empty()) wake = std::min(wake, held_back.front().first);
        const auto until_wake =
            std::max(std::chrono::duration_cast<std::chrono::microseconds>(wake - Clock::now()),
                     std::chrono::microseconds(0));
        auto input = ports && ports->jack_in ? take_from_jack(*ports->jack_in, inputs, until_wake)
                                             : inputs.recv_for(until_wake);
        while (!held_back.empty() && held_back.front().first <= Clock::now()) {
            const MidiBytes& message = held_back.front().second;
            if (ports) ports->send(message);
            held_back.pop_front();
        }
        if (!input) continue;
        if (std::holds_alternative<Stop>(*input)) break;
        const MidiBytes& heard = std::get<MidiBytes>(*input);
        if (options.stamp_identity_requests && is_identity_request(heard)) {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::cout << "identity request at "
                      << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()
                      << std::endl;
        }
        UnitAnswer answer = unit_receive(unit, heard);
        for (auto& message : answer.messages) {
            if (options.reply_delay.count() > 0)
                hold_back(Clock::now() + options.reply_delay, std::move(message));
            else if (ports)
                ports->send(message);
        }
        for (auto& message : answer.late)
            hold_back(Clock::now() + LATE_REPLY_DELAY, std::move(message));
        if (answer.preset_stored && !dump_bank(options.dump, unit.memory))
            std::cerr << "padloom-virtual-unit: cannot write " << options.dump << '\n';
        if (unit.unplugged && ports) ports.reset();
    }
    ports.reset();
    if (!dump_bank(options.dump, unit.memory)) {
        std::cerr << "padloom-virtual-unit: cannot write " << options.dump << '\n';
        return 1;
    }
    return 0;
}

} // namespace
} // namespace padloom

int main(int argc, char** argv) {
    // Searched for ahead of the real parsing, so help and version work even beside arguments that
    // parse_options would refuse.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << padloom::USAGE << std::flush;
            // A failed write, such as to a full disk, becomes exit status 1.
            return std::cout ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "padloom-virtual-unit " << padloom::VERSION << std::endl;
            return std::cout ? 0 : 1;
        }
    }
    auto options = padloom::parse_options(argc, argv);
    if (!options) {
        std::cerr << padloom::USAGE;
        // Status 2 sets wrong usage apart from the status 1 of a failed run.
        return 2;
    }
    return padloom::run(*options);
}
