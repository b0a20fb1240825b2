// Padloom's read all against the standalone virtual unit on the ALSA sequencer,
// beside two minimal RtMidi clients and one of the sequencer's own API doing
// the same in the same run: the sequencer hands every message over at once, so
// there is no period to count in, only the other side. Meant for the small
// machine of tests/alsa-vm, which has a sequencer:
//
//   tests/alsa-vm/run-in-vm.sh build/test build/test/bench/bench_sequencer_floor [ROUNDS]
//
// (default 5 rounds, taking turns; the median of the rounds is shown), then
// Padloom's write all + verify, which no minimal client does, on its own. The
// unit sends every block to each client connected to its port, and each wakes
// for it: only the client whose read is timed hears the unit meanwhile, so
// that none is timed paying for another's listening.
#include "all_presets.h"
#include "worker_runs.h"

#include "midi/worker_inside.h"
#include "protocol/preset.h"
#include "protocol/sysex.h"

#include "process.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// One bit per block: commands 2 to 11 make ten for each preset, so 160 fits a PRESET_COUNT of 16.
// With another count a full bitset would no longer mean a finished read.
constexpr std::size_t BLOCKS = 160;

using bench::median;
using bench::ms_since;

// The minimal clients: the quickest has RtMidi's input thread answer every
// block at once; the usual kind hands each to a thread of its own, which answers.
struct Minimal {
    bool in_callback = true;
    RtMidiIn in{RtMidi::LINUX_ALSA, "minimal reader"};
    RtMidiOut out{RtMidi::LINUX_ALSA, "minimal reader"};
    std::mutex mutex;
    // Signals two things: a preset was put in waiting, or reading turned false. The waiting side
    // checks both under mutex.
    std::condition_variable arrived;
    std::vector<std::uint8_t> waiting; // the usual kind's blocks' presets, under mutex
    std::bitset<BLOCKS> seen;          // under mutex
    bool reading = false;              // under mutex
};

// Both callers hold m.mutex, as does run_minimal when it sends the request, so the input thread
// and the reading thread do not send through m.out at the same time.
void answer(Minimal& m, std::uint8_t preset) {
    const auto accept = accept_reply(preset);
    m.out.sendMessage(accept.data(), accept.size());
}

// Runs on RtMidi's input thread, with the Minimal given to setCallback as user. The message checks
// come before bytes 6 and 7 are read.
void minimal_heard(double, std::vector<unsigned char>* message, void* user) {
    auto& m = *static_cast<Minimal*>(user);
    if (message == nullptr || !is_device_message(*message) || !is_parameter_block(*message)) return;
    const std::uint8_t preset = (*message)[7];
    const std::uint8_t command = (*message)[6];
    std::lock_guard lock(m.mutex);
    if (!m.reading) return; // Padloom's read: the unit talks to every listener
    if (m.in_callback) {
        answer(m, preset);
    } else {
        // Only the preset is handed over, since the reply is built from nothing else. The sending
        // happens in run_minimal, once its wait wakes.
        m.waiting.push_back(preset);
        m.arrived.notify_one();
    }
    // Preset 3 with command 4 sets bit 2 * 10 + 2 = 22, and preset 16 with command 11 sets the
    // last, 159. A block outside the ranges is answered but not counted, and a repeated one sets
    // the same bit again.
    if (preset >= 1 && preset <= PRESET_COUNT && command >= 2 && command <= 11)
        m.seen.set((preset - 1u) * 10 + (command - 2u));
    // Clearing reading both ends run_minimal's wait and makes later blocks be dropped until the
    // next read. The usual kind still has the last preset in waiting at this point.
    if (m.seen.all()) {
        m.reading = false;
        m.arrived.notify_one();
    }
}

// Returns the first port whose name contains the wanted text, case included. RtMidi numbers ports
// by their place in the current list, so the result is for use at once and not for keeping.
std::optional<unsigned> port_of(RtMidi& side, const std::string& wanted) {
    for (unsigned i = 0; i < side.getPortCount(); ++i)
        if (side.getPortName(i).find(wanted) != std::string::npos) return i;
    return std::nullopt;
}

bool open_minimal(Minimal& m) {
    const auto destination = port_of(m.out, "Trigger Finger");
    if (!destination) return false;
    // RtMidi drops SysEx by default, and the whole transfer is SysEx. The first flag lets it in,
    // while timing and active sensing stay ignored.
    m.in.ignoreTypes(false, true, true);
    m.in.setCallback(minimal_heard, &m);
    // Only the output is opened here and it stays open for all rounds. The input is opened and
    // closed around each timed read by minimal_hears.
    m.out.openPort(*destination);
    return true;
}

bool minimal_hears(Minimal& m, bool hears) {
    if (!hears) {
        m.in.closePort();
        return true;
    }
    const auto source = port_of(m.in, "Trigger Finger");
    if (!source) return false;
    m.in.openPort(*source);
    return true;
}

// Every port of every client on the sequencer, with its client's name.
template <class Visit> void for_each_port(snd_seq_t* seq, Visit&& visit) {
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query returns the next client after the number set here, so -1 starts before client 0.
    // The port number is set back to -1 for each client for the same reason.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const std::string client_name = snd_seq_client_info_get_name(client);
        // The visitor gets the same port record each time, overwritten by the next query and gone
        // when this function returns. The visitors here copy the address out of it.
        snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) visit(client_name, port);
    }
}

// Padloom's input, connected to the unit's port and parted from it again by a
// client of the bench's own, as aconnect does: Padloom keeps its connection.
class PadloomHearing {
  public:
    PadloomHearing() {
        // A failed open leaves seq_ null, which found() reports as false. hears() makes no such
        // check, so found() has to succeed first.
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) seq_ = nullptr;
    }
    ~PadloomHearing() {
        if (seq_ != nullptr) snd_seq_close(seq_);
    }
    bool found() {
        if (seq_ == nullptr) return false;
        bool unit = false;
        bool padloom = false;
        for_each_port(seq_, [&](const std::string& client_name, snd_seq_port_info_t* port) {
            const std::string name = snd_seq_port_info_get_name(port);
            const unsigned caps = snd_seq_port_info_get_capability(port);
            // The READ capability marks a port that others can read from, so this is the side on
            // which the unit sends. The first match is kept.
            if (!unit && name.find("Trigger Finger") != std::string::npos &&
                (caps & SND_SEQ_PORT_CAP_READ) != 0) {
                unit_ = *snd_seq_port_info_get_addr(port);
                unit = true;
            }
            if (client_name == "Padloom" && name == "tf-in") {
                padloom_ = *snd_seq_port_info_get_addr(port);
                padloom = true;
            }
        });
        return unit && padloom;
    }
    // Makes or removes the subscription between two ports that belong to other clients, using the
    // addresses found() stored. ALSA refuses to make one that exists or remove one that does not,
    // so the calls must alternate, beginning with false while Padloom's own connection stands.
    bool hears(bool hears) {
        snd_seq_port_subscribe_t* subscription = nullptr;
        snd_seq_port_subscribe_alloca(&subscription);
        snd_seq_port_subscribe_set_sender(subscription, &unit_);
        snd_seq_port_subscribe_set_dest(subscription, &padloom_);
        return (hears ? snd_seq_subscribe_port(seq_, subscription)
                      : snd_seq_unsubscribe_port(seq_, subscription)) == 0;
    }

  private:
    snd_seq_t* seq_ = nullptr;
    snd_seq_addr_t unit_{};
    snd_seq_addr_t padloom_{};
};

// A client of the sequencer's own API, without RtMidi: it blocks in a read of
// the next event and answers from that loop. What an editor that left RtMidi
// on the sequencer could be measured against.
class SequencerClient {
  public:
    SequencerClient() {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            seq_ = nullptr;
            return;
        }
        snd_seq_set_client_name(seq_, "minimal sequencer client");
        port_ = snd_seq_create_simple_port(
            seq_, "minimal",
            SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }
    ~SequencerClient() {
        if (seq_ != nullptr) snd_seq_close(seq_);
    }
    // Looks for the unit's sending and receiving ports separately, as they may be two ports or
    // one. It also makes the outgoing connection, which then stays for all rounds, while the
    // incoming one is left to hears().
    bool found() {
        if (seq_ == nullptr || port_ < 0) return false;
        bool from = false;
        bool to = false;
        for_each_port(seq_, [&](const std::string&, snd_seq_port_info_t* port) {
            if (std::string(snd_seq_port_info_get_name(port)).find("Trigger Finger") ==
                std::string::npos)
                return;
            const unsigned caps = snd_seq_port_info_get_capability(port);
            if (!from && (caps & SND_SEQ_PORT_CAP_READ) != 0) {
                unit_out_ = *snd_seq_port_info_get_addr(port);
                from = true;
            }
            if (!to && (caps & SND_SEQ_PORT_CAP_WRITE) != 0) {
                unit_in_ = *snd_seq_port_info_get_addr(port);
                to = true;
            }
        });
        return from && to && snd_seq_connect_to(seq_, port_, unit_in_.client, unit_in_.port) == 0;
    }
    bool hears(bool hears) {
        return (hears
                    ? snd_seq_connect_from(seq_, port_, unit_out_.client, unit_out_.port)
                    : snd_seq_disconnect_from(seq_, port_, unit_out_.client, unit_out_.port)) == 0;
    }
    // Sends the dump request, then answers each block as it arrives until all bits are set. It has
    // no value if a send fails or the input reports an error, such as an overrun. hears(true) must
    // come first, or no block reaches this port.
    std::optional<double> read_all() {
        const auto start = Clock::now();
        if (!send(DUMP_REQUEST)) return std::nullopt;
        std::bitset<BLOCKS> seen;
        while (!seen.all()) {
            snd_seq_event_t* event = nullptr;
            if (snd_seq_event_input(seq_, &event) < 0) return std::nullopt;
            if (event->type != SND_SEQ_EVENT_SYSEX) continue;
            // The span points into the sequencer library's input buffer, which the next read may
            // overwrite, so the message is used up within this pass of the loop.
            const std::span<const std::uint8_t> message(
                static_cast<const std::uint8_t*>(event->data.ext.ptr), event->data.ext.len);
            if (!is_device_message(message) || !is_parameter_block(message)) continue;
            const std::uint8_t preset = message[7];
            const std::uint8_t command = message[6];
            if (!send(accept_reply(preset))) return std::nullopt;
            if (preset >= 1 && preset <= PRESET_COUNT && command >= 2 && command <= 11)
                seen.set((preset - 1u) * 10 + (command - 2u));
        }
        return ms_since(start);
    }

  private:
    // Addresses the event to the port's subscribers, which found() made the unit's input, and
    // sends it without a queue. The event holds just a pointer to the bytes; the direct output
    // passes them on before it returns, so a temporary reply is enough.
    bool send(std::span<const std::uint8_t> message) {
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_source(&event, port_);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_ev_set_sysex(&event, message.size(), const_cast<std::uint8_t*>(message.data()));
        return snd_seq_event_output_direct(seq_, &event) >= 0;
    }

    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
    snd_seq_addr_t unit_out_{};
    snd_seq_addr_t unit_in_{};
};

std::optional<double> run_minimal(Minimal& m) {
    // Held from before the request goes out, so the first block cannot be handled until the wait
    // below releases the mutex. The state of the last read is reset under the same lock.
    std::unique_lock lock(m.mutex);
    m.seen.reset();
    m.reading = true;
    const auto start = Clock::now();
    m.out.sendMessage(DUMP_REQUEST.data(), DUMP_REQUEST.size());
    // The second condition matters for the usual kind: reading turns false when the last block is
    // heard, but its answer may still be waiting to be sent.
    while (m.reading || !m.waiting.empty()) {
        // The 10 s run anew with each wait. The usual kind is woken for blocks as they come, while
        // the quickest is woken only at the end, so for it they limit the whole read.
        if (!m.arrived.wait_for(lock, 10s, [&] { return !m.waiting.empty() || !m.reading; }))
            return std::nullopt;
        // The exchange takes the whole batch and leaves waiting empty, so each preset heard is
        // answered once.
        for (const std::uint8_t preset : std::exchange(m.waiting, {})) answer(m, preset);
    }
    return ms_since(start);
}

} // namespace
} // namespace padloom

int main(int argc, char** argv) {
    using namespace padloom;
    // Text that is not a number becomes 0 and is raised to 1, as is a negative count, so at least
    // one round runs.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) {
        std::cerr << "no ALSA sequencer here; run it in tests/alsa-vm/run-in-vm.sh\n";
        // 77 is the exit status by which common test runners know a skipped test, as distinct from
        // the 1 of a failure.
        return 77;
    }
    setenv("PADLOOM_MIDI_API", "alsa", 1);
    const fs::path dir = fs::temp_directory_path() / ("padloom-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    test_support::Process unit =
        test_support::Process::start({VIRTUAL_UNIT_PATH, "--api", "alsa"}, {}, dir / "unit.log");
    // The result is not acted on until the clients are set up, so a unit that never gets ready
    // goes through the same shutdown as a finished run.
    const bool ready = test_support::wait_until(
        [&] {
            return test_support::read_file(dir / "unit.log").find("ready alsa") !=
                   std::string::npos;
        },
        10s);
    int status = 1;
    {
        auto ends = spawn_worker(nullptr);
        Minimal quickest;
        Minimal usual;
        // Set before open_minimal installs the callback, which reads this flag on RtMidi's thread.
        usual.in_callback = false;
        PadloomHearing padloom;
        SequencerClient sequencer;
        // The order counts: Padloom has to have met the unit before padloom.found() looks for its
        // port and the rounds begin by parting the two.
        if (!ready || !bench::met_the_unit(ends) || !open_minimal(quickest) ||
            !open_minimal(usual) || !padloom.found() || !sequencer.found()) {
            std::cerr << "the unit, Padloom or the minimal client could not start\n";
        } else {
            std::vector<double> times[4];
            const char* names[4] = {"Padloom", "minimal client, answering thread",
                                    "minimal client, answering in the callback",
                                    "sequencer's own API, no RtMidi"};
            bool failed = false;
            for (int round = 0; round < rounds && !failed; ++round) {
                std::optional<double> taken[4];
                taken[0] = bench::time_until<event::PresetsRead>(ends, command::ReadAll{});
                // Each connection is undone before the next client's is made, and Padloom's is
                // restored at the end of the round, because the next round and the writes need it.
                failed = !padloom.hears(false) || !minimal_hears(usual, true);
                taken[1] = run_minimal(usual);
                failed = failed || !minimal_hears(usual, false) || !minimal_hears(quickest, true);
                taken[2] = run_minimal(quickest);
                failed = failed || !minimal_hears(quickest, false) || !sequencer.hears(true);
                taken[3] = sequencer.read_all();
                failed = failed || !sequencer.hears(false) || !padloom.hears(true);
                if (failed) std::cerr << "round " << round + 1 << ": a connection failed\n";
                for (int who = 0; who < 4; ++who) {
                    if (!taken[who])
                        std::cerr << "round " << round + 1 << ": the read of " << names[who]
                                  << " failed\n";
                    failed = failed || !taken[who];
                    if (taken[who]) times[who].push_back(*taken[who]);
                }
            }
            std::vector<double> writes;
            for (int round = 0; round < rounds && !failed; ++round) {
                // The presets are built as an argument, before time_until is entered, so building
                // them is not part of the measured time.
                const auto taken =
                    bench::time_until<event::VerifyResult>(ends, command::Write{all_presets()});
                if (!taken) std::cerr << "round " << round + 1 << ": Padloom's write failed\n";
                failed = !taken;
                if (taken) writes.push_back(*taken);
            }
            if (failed) {
                std::cerr << "a read or a write failed\n";
            } else {
                std::printf("the ALSA sequencer, read all of %zu messages, median of %d rounds\n",
                            BLOCKS, rounds);
                for (int who = 0; who < 4; ++who) {
                    // A median of 80 ms over 160 messages gives 1000 * 80 / 160 = 500 us per
                    // message. Entries 1 and 2 of times are the usual and the quickest client, so
                    // each shows 1.00 in its own column.
                    const double ms = median(times[who]);
                    std::printf("%-42s %7.0f ms  %7.1f us per message  %5.2f x the usual, %5.2f x "
                                "the quickest\n",
                                names[who], ms, 1000.0 * ms / BLOCKS, ms / median(times[1]),
                                ms / median(times[2]));
                }
                const double ms = median(writes);
                const std::size_t messages = 2 * BLOCKS;
                std::printf(
                    "Padloom, write all + verify, %zu messages: %7.0f ms  %7.1f us per message\n",
                    messages, ms, 1000.0 * ms / messages);
                status = 0;
            }
        }
        // Replacing the sender drops the one the worker was being commanded through. The events
        // still coming are then taken until none is left, and only after that is the thread
        // joined.
        ends.command_sender = Sender<WorkerCommand>{};
        while (ends.event_receiver.recv_for(10s)) {
        }
        ends.thread.join();
    }
    // Stopped after the block above has closed the clients, so none of them loses the unit while
    // still open.
    unit.stop();
    std::error_code error;
    // With an error code given, a failed removal does not throw, and the status of the run stands.
    fs::remove_all(dir, error);
    return status;
}
