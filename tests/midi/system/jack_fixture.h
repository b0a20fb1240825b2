// A MIDI service for one test (a private JACK server or the ALSA sequencer),
// the standalone virtual unit on it, and helpers to follow a worker on the real MIDI layer.
// Every process is stopped by PID.
#pragma once

#include "../worker_harness.h"

#include "process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace padloom::testing {

std::string tail_of(const std::filesystem::path& log);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// The next event that `wanted` accepts, skipping others; absent after 15 s of silence.
std::optional<WorkerEvent> next_of_kind(Receiver<WorkerEvent>& events,
                                        bool (*wanted)(const WorkerEvent&));
// Events up to and including the next closing one.
std::vector<WorkerEvent> until_closing(Receiver<WorkerEvent>& events);

// The worker's start-up on the real MIDI layer, up to the unit's firmware; the
// port is the unit's, or the one PADLOOM_PORT chose.
bool connected(WorkerEnds& ends);
// Drops the command sender and waits until the worker has closed its ports and
// its thread has ended. Once ended, again is nothing.
void end_worker(WorkerEnds& ends);

// A worker that is ended however the test leaves its scope, an ASSERT's early
// return too, and so before the test stops its server: a worker thread left
// running meets libjack's globals half torn down when the process exits.
struct RunningWorker : WorkerEnds {
    RunningWorker(WorkerEnds ends) : WorkerEnds(std::move(ends)) {}
    RunningWorker(const RunningWorker&) = delete;
    RunningWorker& operator=(const RunningWorker&) = delete;
    ~RunningWorker() { end_worker(*this); }
};

// One MIDI service for one test, named uniquely so tests can run in parallel:
// "jack", a private JACK server on the dummy driver; "alsa", the machine's
// ALSA sequencer (there is one in the test machine of tests/alsa-vm; the tests
// are skipped where there is none); or "pipewire", a private PipeWire with its
// session manager, served to Padloom through PipeWire's own libjack (the tests
// are skipped unless this program runs under pw-jack, as the pipewire_jack test does).
class MidiServer : public ::testing::Test {
  protected:
    explicit MidiServer(std::string service) : service_(std::move(service)) {}
    void SetUp() override;
    void TearDown() override;

    // jackd under this test's server name, once it answers.
    void start_server();
    // PipeWire and WirePlumber on their own session bus and runtime folder, once
    // a JACK client is served.
    void start_pipewire();
    // The service the virtual unit and Padloom's layer are asked for: PipeWire is a JACK.
    std::string api() const { return service_ == "alsa" ? "alsa" : "jack"; }
    // The standalone unit with `options`, once it says it is ready.
    bool start_unit(std::vector<std::string> options);
    // The same, for a unit whose SysEx reaches Padloom in pieces. On the ALSA
    // sequencer only the kernel's raw-MIDI bridge passes pieces on (a sequencer
    // client's output sends whole messages only), so there the unit speaks
    // through snd-virmidi's device and Padloom is pointed at its port.
    bool start_unit_speaking_in_pieces(std::vector<std::string> options);

    std::string service_;
    std::string server_;
    std::filesystem::path dir_;
    test_support::Process jackd_; // or PipeWire's session
    test_support::Process unit_;
};

class JackServer : public MidiServer {
  protected:
    JackServer() : MidiServer("jack") {}
};

class PipeWireServer : public MidiServer {
  protected:
    PipeWireServer() : MidiServer("pipewire") {}
};

// The tests every service passes alike.
class MidiService : public MidiServer, public ::testing::WithParamInterface<std::string> {
  protected:
    MidiService() : MidiServer(GetParam()) {}
};

std::string service_name(const ::testing::TestParamInfo<std::string>& info);

} // namespace padloom::testing
