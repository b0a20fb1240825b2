#include "worker_harness.h"

#include "../support/thread_wakeups.h"

#include <gmock/gmock.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace padloom::testing {
namespace {

using ::testing::ElementsAre;

TEST(Worker, CommandsSentBackToBackRunInOrderWithoutInterleaving) {
    VirtualUnit unit;
    unit.faults.chatter = true;
    WorkerHarness harness(unit);
    harness.send(command::ReadAll{});
    harness.send(command::Write{{{3, default_preset()}}});
    harness.send(command::Connect{});
    harness.send(command::ReadAll{});
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 5; ++i) {
        auto run = without_live(harness.until_closing());
        // Exactly one closing event per command: its last.
        for (std::size_t j = 0; j + 1 < run.size(); ++j) EXPECT_FALSE(is_closing(run[j]));
        runs.push_back(describe(run));
    }
    EXPECT_THAT(runs[0], ElementsAre("Connected: Trigger Finger"));
    EXPECT_EQ(runs[1].size(), 17u);
    EXPECT_EQ(runs[1].back(), "PresetsRead");
    EXPECT_EQ(runs[2].front(), "Status: Writing preset 4: 1 / 10");
    EXPECT_EQ(runs[2].back(), "VerifyResult []");
    EXPECT_THAT(runs[3], ElementsAre("Connected: Trigger Finger"));
    EXPECT_EQ(runs[4].back(), "PresetsRead");
    while (auto event = harness.next_event(100ms)) EXPECT_TRUE(is_live(*event)) << describe(*event);
}

TEST(Worker, AFailedReadLeavesTheWorkerResponsive) {
    VirtualUnit unit;
    unit.faults.stop_after_blocks = 3;
    WorkerHarness harness(unit);
    harness.started();
    harness.send(command::ReadAll{});
    EXPECT_EQ(describe(without_live(harness.until_closing()).back()),
              "Error: Read failed: timed out after 3 of 160 messages");
    harness.send(command::Connect{});
    EXPECT_THAT(describe(without_live(harness.until_closing())),
                ElementsAre("Connected: Trigger Finger"));
}

TEST(Worker, AsksForARepaintAfterEveryEvent) {
    auto [repaint_sender, repaints] = make_queue<int>();
    auto in_process = make_in_process_unit({});
    auto ends =
        spawn_worker([s = repaint_sender] { s.send(1); }, in_process.backend, fast_timings());
    ends.command_sender.send(command::ReadAll{});
    std::size_t events = 0;
    bool read = false;
    while (!read) {
        auto event = ends.event_receiver.recv_for(10s);
        ASSERT_TRUE(event);
        ++events;
        read = std::holds_alternative<event::PresetsRead>(*event);
        // The repaint follows the event it belongs to.
        ASSERT_TRUE(repaints.recv_for(10s)) << describe(*event);
    }
    EXPECT_GE(events, 18u); // Connected, 16 progress lines, PresetsRead, maybe Firmware
    ends.command_sender = Sender<WorkerCommand>{};
    while (ends.event_receiver.recv_for(10s)) {
    }
}

std::vector<std::string> thread_names() {
    std::vector<std::string> names;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return names;
    while (dirent* entry = readdir(tasks)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name)) names.push_back(name);
    }
    closedir(tasks);
    return names;
}

bool has_worker_thread() {
    auto names = thread_names();
    return std::find(names.begin(), names.end(), "tf-midi") != names.end();
}

// Listing /proc/self/task can skip a thread while another one exits, so each
// check is repeated until it holds or its deadline passes.
bool eventually(bool wanted) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (has_worker_thread() != wanted) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Worker, RunsOnAThreadNamedTfMidiThatEndsWhenCommandsClose) {
    {
        WorkerHarness harness;
        harness.started();
        EXPECT_TRUE(eventually(true));
    } // the harness has seen the event queue close; the thread ends right after
    EXPECT_TRUE(eventually(false));
}

// A request lost on the way (a server that has not yet carried the new
// connection) is sent once more; a unit that never answers is not asked again.
TEST(Worker, AnUnansweredIdentityRequestIsSentOnceMore) {
    for (const std::size_t lost : {1u, 5u}) {
        VirtualUnit unit;
        unit.faults.unheard_identity_requests = lost;
        WorkerHarness harness(unit);
        harness.started();
        auto asked_again = harness.next_event(5s);
        ASSERT_TRUE(asked_again.has_value());
        EXPECT_EQ(describe(*asked_again),
                  "Log: No answer to the identity request; asking once more");
        auto after = harness.next_event(lost == 1 ? 5s : 1500ms); // a third would come after 1 s
        if (lost == 1) {
            ASSERT_TRUE(after.has_value());
            EXPECT_EQ(describe(*after), "Firmware: 1.0.0.4");
        } else {
            EXPECT_FALSE(after.has_value()) << describe(*after);
            std::size_t requests = 0;
            for (const MidiBytes& message : harness.received())
                if (message.size() == 6 && message[3] == 0x06 && message[4] == 0x01) ++requests;
            EXPECT_EQ(requests, 2u);
        }
    }
}

// The window closed: what it queued is not started, and the thread ends.
TEST(Worker, EndsWithoutStartingWhatAClosedWindowQueued) {
    auto in_process = make_in_process_unit(VirtualUnit{});
    auto ends = spawn_worker(nullptr, in_process.backend, fast_timings());
    ends.command_sender.send(command::ReadAll{});
    ends.command_sender.send(command::Write{{{0, default_preset()}}});
    ends.command_sender = Sender<WorkerCommand>{};
    std::vector<WorkerEvent> events;
    while (true) {
        auto event = ends.event_receiver.recv_for(10s);
        if (!event) {
            EXPECT_EQ(event.error(), RecvError::Closed);
            break;
        }
        events.push_back(std::move(*event));
    }
    ends.thread.join();
    // The read may have been taken before the window closed (the worker runs on
    // its own thread); then it stops at once. Nothing queued behind it starts.
    for (const std::string& line : describe(without_live(events))) {
        EXPECT_NE(line.rfind("PresetsRead", 0), 0u) << line;
        EXPECT_NE(line.rfind("VerifyResult", 0), 0u) << line;
        EXPECT_EQ(line.find("Writ"), std::string::npos) << line;
    }
}

// A read under way stops at once, not after its time limit.
TEST(Worker, AClosedWindowStopsAReadAtOnce) {
    VirtualUnit unit;
    unit.faults.stop_after_blocks = 4; // then silent for longer than the test waits
    WorkerHarness harness(unit, {}, WorkerTimings{});
    harness.started_and_identified();
    harness.close_commands_at_next_event(); // the read's first block
    const auto start = std::chrono::steady_clock::now();
    harness.send(command::ReadAll{});
    auto events = harness.until_closing();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(describe(events.back()), "Error: Read failed: Padloom is closing");
}

// The one check on the real time limit: a unit that never answers a dump.
TEST(Worker, SilentUnitFailsTheReadAfterTheRealSilenceLimit) {
    VirtualUnit unit;
    unit.faults.silent = true;
    WorkerHarness harness(unit, {}, WorkerTimings{});
    harness.started();
    const auto start = std::chrono::steady_clock::now();
    harness.send(command::ReadAll{});
    auto events = harness.until_closing();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_THAT(describe(events),
                ElementsAre("Error: Read failed: timed out after 0 of 160 messages"));
    EXPECT_GE(took, 2500ms);
    EXPECT_LT(took, 4s);
}

struct IdleCase {
    const char* name;
    bool connected;
};

class IdleWorker : public ::testing::TestWithParam<IdleCase> {};

// An idle worker wakes only for a command or a received message, not on a
// timer: over half a second of quiet it does not wake at all.
TEST_P(IdleWorker, SleepsUntilSomethingArrives) {
    InProcessSetup setup;
    if (!GetParam().connected) setup.sources.clear();
    WorkerHarness harness({}, setup);
    harness.started();
    if (GetParam().connected) {
        const MessageCallback play = harness.unit_input();
        ASSERT_TRUE(play);
        harness.settle(play); // the identity reply has been taken
    }
    std::this_thread::sleep_for(50ms); // let it reach its wait
    const auto before = test_support::voluntary_switches("tf-midi");
    ASSERT_FALSE(before.empty());
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(test_support::wakeups_between(before, test_support::voluntary_switches("tf-midi")),
              1);

    harness.send(command::ReadAll{}); // and it still wakes for a command
    EXPECT_TRUE(is_closing(without_live(harness.until_closing()).back()));
}

INSTANTIATE_TEST_SUITE_P(States, IdleWorker,
                         ::testing::Values(IdleCase{"Connected", true},
                                           IdleCase{"NotConnected", false}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace padloom::testing
