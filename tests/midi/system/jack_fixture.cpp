/*
 * Gives each test a MIDI service of its own choosing, a virtual unit to talk to, and ways to
 * follow a worker's events. SetUp picks the service and passes the choice on through environment
 * variables, so it has to run before a unit or worker starts. A test then starts the unit, spawns
 * a worker, waits in connected() and collects events up to a closing one. Shutdown runs the other
 * way: the worker ends inside the test, then TearDown stops the unit, then the server, and removes
 * the folder that held their logs.
 */
#include "jack_fixture.h"

#include "jack_server.h"
#include "midi/backends/jack/jack_service.h"

#include <gmock/gmock.h>

#include <jack/jack.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>

namespace padloom::testing {

namespace fs = std::filesystem;

using test_support::Process;
using test_support::run_command;
using test_support::wait_until;

// A log that does not exist yet reads as empty text, so callers may poll before the process has
// written anything. Of a 2500-byte log the first 500 bytes are dropped.
std::string tail_of(const fs::path& log) {
    std::ifstream file(log);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The 15 s start afresh with each event, so unwanted traffic prolongs the wait. Skipped events are
// consumed and no later call sees them.
std::optional<WorkerEvent> next_of_kind(Receiver<WorkerEvent>& events,
                                        bool (*wanted)(const WorkerEvent&)) {
    while (true) {
        auto event = events.recv_for(std::chrono::seconds(15));
        if (!event) return std::nullopt;
        if (wanted(*event)) return std::move(*event);
    }
}

// On silence this returns what has come so far, perhaps nothing, so callers check for empty and
// then look at the last event's kind.
std::vector<WorkerEvent> until_closing(Receiver<WorkerEvent>& events) {
    std::vector<WorkerEvent> collected;
    while (auto event = events.recv_for(std::chrono::seconds(15))) {
        collected.push_back(std::move(*event));
        if (is_closing(collected.back())) break;
    }
    return collected;
}

std::string service_name(const ::testing::TestParamInfo<std::string>& info) {
    return info.param;
}

// Once for the tests of every file.
INSTANTIATE_TEST_SUITE_P(Services, MidiService, ::testing::Values("jack", "alsa", "pipewire"),
                         service_name);

namespace {

bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
    return false;
}

} // namespace

void MidiServer::SetUp() {
    std::random_device random;
    server_ = "padloom-test-" + std::to_string(getpid()) + "-" + std::to_string(random() % 100000);
    dir_ = fs::temp_directory_path() / server_;
    // For PipeWire this says "jack", since api() treats it as a JACK.
    setenv("PADLOOM_MIDI_API", api().c_str(), 1);
    if (service_ == "pipewire") {
        for (const char* program : {"pipewire", "wireplumber", "dbus-run-session"})
            if (!installed(program))
                GTEST_SKIP()
                    << program
                    << " is not installed (scripts/install-deps.sh test installs PipeWire)";
        // A skip here comes before the folder and the session exist; TearDown still runs and must
        // cope with neither.
        if (!served_by_pipewire())
            GTEST_SKIP() << "this program has JACK's own libjack, not PipeWire's; the "
                            "pipewire_jack test runs these under pw-jack";
        fs::create_directories(dir_ / "run");
        // A runtime folder is meant to be open to its owner alone.
        fs::permissions(dir_ / "run", fs::perms::owner_all);
        start_pipewire();
        return;
    }
    if (service_ == "alsa") {
        // The kernel provides this service, so there is no process to start, only access to check.
        if (access("/dev/snd/seq", R_OK | W_OK) != 0)
            GTEST_SKIP() << "no ALSA sequencer here; tests/alsa-vm/run-in-vm.sh has one";
        fs::create_directories(dir_);
        return;
    }
    fs::create_directories(dir_);
    setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
    start_server();
}

void MidiServer::start_server() {
    std::optional<Process> jackd = test_support::start_jack_server(server_, dir_ / "jackd.log");
    // ASSERT leaves only this function, but the fatal failure also keeps googletest from running
    // the test body.
    ASSERT_TRUE(jackd) << "jackd did not start:\n" << tail_of(dir_ / "jackd.log");
    jackd_ = std::move(*jackd);
}

// PipeWire starts its session manager once its socket is there; the bus is
// the session's own, and everything goes with the process group when stopped.
constexpr const char* PIPEWIRE_SESSION =
    "pipewire & "
    "for i in $(seq 500); do [ -S \"$PIPEWIRE_RUNTIME_DIR/pipewire-0\" ] && break; sleep 0.02; "
    "done; "
    "wireplumber & wait";

void MidiServer::start_pipewire() {
    const std::string run = (dir_ / "run").string();
    // Padloom's libjack and the virtual unit find this PipeWire by its folder.
    unsetenv("JACK_DEFAULT_SERVER");
    setenv("PIPEWIRE_RUNTIME_DIR", run.c_str(), 1);
    // The session gets the folder under both names, while this process sets only
    // PIPEWIRE_RUNTIME_DIR for itself.
    jackd_ = Process::start({"dbus-run-session", "--", "sh", "-c", PIPEWIRE_SESSION},
                            {"XDG_RUNTIME_DIR=" + run, "PIPEWIRE_RUNTIME_DIR=" + run},
                            dir_ / "pipewire.log");
    // The wait also ends when the session dies, which saves the full 10 s. A true result therefore
    // does not yet mean success, and running() is asked again below.
    const bool serving =
        wait_until([&] { return !jackd_.running() || run_command({"jack_lsp"}) == 0; },
                   std::chrono::seconds(10));
    ASSERT_TRUE(serving && jackd_.running()) << "PipeWire did not start:\n"
                                             << tail_of(dir_ / "pipewire.log");
}

void MidiServer::TearDown() {
    unit_.stop();
    // What the server said is most of what there is to know about a failure under load.
    if (HasFailure()) {
        for (const char* name : {"unit.log", "jackd.log", "pipewire.log"})
            if (fs::exists(dir_ / name))
                std::cout << "-- " << name << ":\n" << tail_of(dir_ / name) << '\n';
    }
    // The environment outlives the fixture: a port name left here would steer the next test in
    // this process, and connected() would expect it too.
    unsetenv("PADLOOM_PORT");
    unsetenv("PADLOOM_PIPEWIRE_PERIOD");
    if (service_ == "pipewire") {
        unsetenv("PIPEWIRE_RUNTIME_DIR");
        // After a skipped SetUp there is no session to stop, and that must not count as a failure.
        if (jackd_.pid() > 0) {
            EXPECT_TRUE(jackd_.stop().has_value()) << "PipeWire did not stop";
        }
    }
    if (service_ == "jack") {
        EXPECT_TRUE(jackd_.stop().has_value()) << "jackd did not stop";
    }
    // A server's own files may still be going away as it ends.
    std::error_code error;
    // With an error code remove_all reports failure as -1 instead of throwing. One more try
    // follows, and its result is ignored.
    if (fs::remove_all(dir_, error) == static_cast<std::uintmax_t>(-1)) fs::remove_all(dir_, error);
}

bool MidiServer::start_unit(std::vector<std::string> options) {
    // The program and its service go in front, so {"--dump", file} becomes the unit's path, --api,
    // alsa, --dump, file.
    options.insert(options.begin(), {VIRTUAL_UNIT_PATH, "--api", api()});
    unit_ = Process::start(options, {}, dir_ / "unit.log");
    // Readiness is read from the log, so a "ready" line left by an earlier unit in the same folder
    // would count; remove unit.log before starting a second one.
    const bool ready = wait_until(
        [&] { return tail_of(dir_ / "unit.log").find("ready " + api()) != std::string::npos; },
        std::chrono::seconds(10));
    EXPECT_TRUE(ready) << "the virtual unit did not start:\n" << tail_of(dir_ / "unit.log");
    return ready;
}

bool MidiServer::start_unit_speaking_in_pieces(std::vector<std::string> options) {
    if (service_ != "alsa") return start_unit(std::move(options));
    // snd-virmidi's first device; its sequencer port is "VirMIDI card-device".
    std::optional<fs::path> device;
    // Directory order is unspecified, so the smallest path is kept. SetUp has already found
    // /dev/snd/seq, so the folder exists.
    for (const auto& entry : fs::directory_iterator("/dev/snd"))
        if (entry.path().filename().string().rfind("midiC", 0) == 0 &&
            (!device || entry.path() < *device))
            device = entry.path();
    EXPECT_TRUE(device) << "no raw-MIDI device (snd-virmidi) here";
    if (!device) return false;
    unsigned card = 0;
    unsigned number = 0;
    // midiC1D0 gives card 1 and device 0, hence the port name "VirMIDI 1-0".
    std::sscanf(device->filename().c_str(), "midiC%uD%u", &card, &number);
    // Must be set before the worker is spawned; connected() compares the port's name with the same
    // variable.
    setenv("PADLOOM_PORT",
           ("VirMIDI " + std::to_string(card) + "-" + std::to_string(number)).c_str(), 1);
    options.insert(options.begin(), {VIRTUAL_UNIT_PATH, "--raw-midi", device->string()});
    unit_ = Process::start(options, {}, dir_ / "unit.log");
    const bool ready = wait_until(
        [&] { return tail_of(dir_ / "unit.log").find("ready rawmidi") != std::string::npos; },
        std::chrono::seconds(10));
    EXPECT_TRUE(ready) << "the virtual unit did not start:\n" << tail_of(dir_ / "unit.log");
    return ready;
}

// The worker's start-up on the real MIDI layer, up to the unit's firmware.
bool connected(WorkerEnds& ends) {
    auto first = ends.event_receiver.recv_for(std::chrono::seconds(15));
    // A busy server may refuse the first tries; each is logged before Connected.
    while (first && std::holds_alternative<event::Log>(*first))
        first = ends.event_receiver.recv_for(std::chrono::seconds(15));
    // The first event other than a log line decides: anything but Connected is a failure.
    if (!first || !std::holds_alternative<event::Connected>(*first)) {
        ADD_FAILURE() << "no connection: " << (first ? describe(*first) : "no event");
        return false;
    }
    const char* chosen = std::getenv("PADLOOM_PORT");
    EXPECT_THAT(std::get<event::Connected>(*first).port_name,
                ::testing::HasSubstr(chosen != nullptr ? chosen : "Trigger Finger"));
    // Everything up to the firmware is consumed here, so a test's next read starts after the
    // identity reply.
    auto firmware = next_of_kind(ends.event_receiver, [](const WorkerEvent& e) {
        return std::holds_alternative<event::Firmware>(e);
    });
    // A wrong port name or firmware marks the test failed but still returns true, which means only
    // that Connected arrived.
    EXPECT_TRUE(firmware && describe(*firmware) == "Firmware: 1.0.0.4");
    return true;
}

void end_worker(WorkerEnds& ends) {
    // This has to precede the loop: the worker ends because its command channel closes, and the
    // join below would otherwise wait on it.
    ends.command_sender = Sender<WorkerCommand>{};
    while (ends.event_receiver.recv_for(std::chrono::seconds(15))) {
    } // closed once the worker has closed its ports
    // Its thread may still be ending (libjack's per-thread data goes last); a
    // thread left running while the test stops the server and the process exits
    // would meet libjack's globals half torn down.
    ends.thread.join();
}

} // namespace padloom::testing
