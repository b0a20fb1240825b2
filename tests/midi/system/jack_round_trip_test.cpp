// End to end over a private JACK server on the dummy driver: the standalone
// virtual unit publishes its ports, the worker finds it through RtMidi's JACK
// side, reads all presets, writes two and verifies them, and the unit's own
// record of its memory is checked afterwards. Every process is stopped by PID.
#include "../worker_harness.h"

#include "process.h"

#include "protocol/syx_file.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <thread>

namespace padloom::testing {
namespace {

namespace fs = std::filesystem;

using test_support::Process;
using test_support::run_command;
using test_support::wait_until;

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

std::optional<WorkerEvent> next_of_kind(Receiver<WorkerEvent>& events,
                                        bool (*wanted)(const WorkerEvent&)) {
    while (true) {
        auto event = events.recv_for(std::chrono::seconds(15));
        if (!event) return std::nullopt;
        if (wanted(*event)) return std::move(*event);
    }
}

std::vector<WorkerEvent> until_closing(Receiver<WorkerEvent>& events) {
    std::vector<WorkerEvent> collected;
    while (auto event = events.recv_for(std::chrono::seconds(15))) {
        collected.push_back(std::move(*event));
        if (is_closing(collected.back())) break;
    }
    return collected;
}

// A private JACK server for one test, named uniquely so tests can run in parallel.
class JackServer : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        server_ =
            "padloom-test-" + std::to_string(getpid()) + "-" + std::to_string(random() % 100000);
        dir_ = fs::temp_directory_path() / server_;
        fs::create_directories(dir_);
        setenv("JACK_DEFAULT_SERVER", server_.c_str(), 1);
        setenv("PADLOOM_MIDI_API", "jack", 1);
        jackd_ = Process::start({"jackd", "-S", "--no-realtime", "-n", server_, "-d", "dummy", "-r",
                                 "48000", "-p", "64"},
                                {}, dir_ / "jackd.log");
        ASSERT_TRUE(run_command({"jack_wait", "-w", "-t", "10", "-s", server_}) == 0 &&
                    jackd_.running())
            << "jackd did not start:\n"
            << tail_of(dir_ / "jackd.log");
    }

    void TearDown() override {
        unit_.stop();
        EXPECT_TRUE(jackd_.stop().has_value()) << "jackd did not stop";
        fs::remove_all(dir_);
    }

    // The standalone unit with `options`, once it says it is ready.
    bool start_unit(std::vector<std::string> options) {
        options.insert(options.begin(), {VIRTUAL_UNIT_PATH, "--api", "jack"});
        unit_ = Process::start(options, {}, dir_ / "unit.log");
        const bool ready = wait_until(
            [&] { return tail_of(dir_ / "unit.log").find("ready jack") != std::string::npos; },
            std::chrono::seconds(10));
        EXPECT_TRUE(ready) << "the virtual unit did not start:\n" << tail_of(dir_ / "unit.log");
        return ready;
    }

    std::string server_;
    fs::path dir_;
    Process jackd_;
    Process unit_;
};

// The worker's start-up on the real MIDI layer, up to the unit's firmware.
bool connected(WorkerEnds& ends) {
    auto first = ends.event_receiver.recv_for(std::chrono::seconds(15));
    if (!first || !std::holds_alternative<event::Connected>(*first)) {
        ADD_FAILURE() << "no connection: " << (first ? describe(*first) : "no event");
        return false;
    }
    EXPECT_THAT(std::get<event::Connected>(*first).port_name,
                ::testing::HasSubstr("Trigger Finger"));
    auto firmware = next_of_kind(ends.event_receiver, [](const WorkerEvent& e) {
        return std::holds_alternative<event::Firmware>(e);
    });
    EXPECT_TRUE(firmware && describe(*firmware) == "Firmware: 1.0.0.4");
    return true;
}

void end_worker(WorkerEnds& ends) {
    ends.command_sender = Sender<WorkerCommand>{};
    while (ends.event_receiver.recv_for(std::chrono::seconds(15))) {
    } // closed once the worker has closed its ports and ended
}

TEST_F(JackServer, FindsReadsWritesAndVerifiesTheVirtualUnit) {
    const PresetBank initial = distinct_bank();
    write_file(dir_ / "initial.syx", bank_to_syx(initial));
    ASSERT_TRUE(start_unit(
        {"--load", (dir_ / "initial.syx").string(), "--dump", (dir_ / "unit.syx").string()}));
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ends.command_sender.send(command::ReadAll{});
    auto read = without_live(until_closing(ends.event_receiver));
    ASSERT_FALSE(read.empty());
    ASSERT_TRUE(std::holds_alternative<event::PresetsRead>(read.back())) << describe(read.back());
    EXPECT_EQ(read.size(), 17u);
    EXPECT_EQ(std::get<event::PresetsRead>(read.back()).presets, initial);

    PresetBank expected = initial;
    expected[2] = default_preset();
    expected[2].controls[note_slot(0)].number = 48;
    expected[11].transpose = -5;
    expected[11].controls[knob_slot(7)].kind = 0x33;
    const auto start = std::chrono::steady_clock::now();
    ends.command_sender.send(command::Write{{{2, expected[2]}, {11, expected[11]}}});
    auto written = without_live(until_closing(ends.event_receiver));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(written.empty());
    ASSERT_EQ(describe(written.back()), "VerifyResult []");
    EXPECT_EQ(std::get<event::VerifyResult>(written.back()).presets, expected);
    // 20 written messages and 160 read back, each waiting for the other side's answer.
    const double per_message =
        std::chrono::duration<double, std::milli>(took).count() / (20.0 + 160.0);
    std::cout << "JACK dummy driver, 64 frames at 48 kHz: " << per_message
              << " ms per confirmed message (write of 2 presets and verification read)\n";
    RecordProperty("ms_per_confirmed_message", std::to_string(per_message));

    end_worker(ends);
    EXPECT_EQ(unit_.stop(), 0) << tail_of(dir_ / "unit.log");
    EXPECT_EQ(parse_syx(read_file(dir_ / "unit.syx")).presets, expected);
}

// The unit's ports vanish in the middle of a write: the write fails for lack of
// a reply and a new connect no longer finds the unit.
TEST_F(JackServer, UnitUnpluggedMidTransfer) {
    ASSERT_TRUE(start_unit({"--unplug-after-blocks", "5"}));
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ends.command_sender.send(command::Write{{{0, default_preset()}}});
    auto written = describe(without_live(until_closing(ends.event_receiver)));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written[written.size() - 2], "Status: Writing preset 1: 5 / 10");
    EXPECT_EQ(written.back(), "Error: Write failed on preset 1: no reply from the unit");

    ends.command_sender.send(command::Connect{});
    auto reconnect = describe(without_live(until_closing(ends.event_receiver)));
    EXPECT_THAT(reconnect, ::testing::ElementsAre("NotFound"));
    end_worker(ends);
}

// Replies that do not answer the message just sent, and a unit that never
// finishes a dump, on the real MIDI layer.

// The unit answers the first block with an accept for preset 2 and then rejects
// it. The block carries pad 1's pressure-layer channel, which the read-back
// leaves out: only the unit's own record shows whether it was sent again.
TEST_F(JackServer, AStrayAcceptIsNotTakenForTheVerdict) {
    ASSERT_TRUE(start_unit({"--stray-reply-at-block", "1", "--reject-blocks", "1", "--dump",
                            (dir_ / "unit.syx").string()}));
    auto ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    Preset preset = default_preset();
    preset.controls[0].channel = 7;
    ends.command_sender.send(command::Write{{{0, preset}}});
    auto written = describe(without_live(until_closing(ends.event_receiver)));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back(), "VerifyResult []");

    end_worker(ends);
    EXPECT_EQ(unit_.stop(), 0) << tail_of(dir_ / "unit.log");
    EXPECT_EQ(parse_syx(read_file(dir_ / "unit.syx")).presets[0], preset);
}

// A unit that keeps sending blocks never falls silent; the read still ends,
// here after a shortened limit for the whole read.
TEST_F(JackServer, ADumpWithoutEndStillEndsTheRead) {
    ASSERT_TRUE(start_unit({"--endless-block"}));
    WorkerTimings timings;
    timings.read_limit = std::chrono::seconds(3);
    auto ends = spawn_worker(nullptr, make_rtmidi_backend(), timings);
    ASSERT_TRUE(connected(ends));

    const auto start = std::chrono::steady_clock::now();
    ends.command_sender.send(command::ReadAll{});
    auto read = describe(without_live(until_closing(ends.event_receiver)));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.back(), "Error: Read failed: timed out after 1 of 160 messages");
    EXPECT_GE(took, std::chrono::seconds(3));
    EXPECT_LT(took, std::chrono::seconds(6));
    end_worker(ends);
}

} // namespace
} // namespace padloom::testing
