// The unit and the server going away while Padloom is idle, noticed from the
// JACK server's own notifications at once, not when a command times out; and
// Padloom connecting again by itself when they are back.
#include "jack_fixture.h"

#include "midi/backends/jack/jack_clients.h"

#include <gmock/gmock.h>

#include <iostream>

namespace padloom::testing {
namespace {

bool is_unplugged(const WorkerEvent& e) {
    return std::holds_alternative<event::Unplugged>(e);
}
bool is_connected(const WorkerEvent& e) {
    return std::holds_alternative<event::Connected>(e);
}
bool is_firmware(const WorkerEvent& e) {
    return std::holds_alternative<event::Firmware>(e);
}

// Connected again without a Connect command, and the unit answers.
void expect_connected_by_itself(WorkerEnds& ends) {
    auto again = next_of_kind(ends.event_receiver, is_connected);
    ASSERT_TRUE(again) << "not connected again";
    EXPECT_THAT(std::get<event::Connected>(*again).port_name,
                ::testing::HasSubstr("Trigger Finger"));
    auto firmware = next_of_kind(ends.event_receiver, is_firmware);
    ASSERT_TRUE(firmware);
    EXPECT_EQ(describe(*firmware), "Firmware: 1.0.0.4");
}

TEST_F(JackServer, AUnitThatGoesIsReportedAndOneThatComesIsConnected) {
    ASSERT_TRUE(start_unit({}));
    RunningWorker ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(unit_.stop(), 0) << tail_of(dir_ / "unit.log");
    auto gone = next_of_kind(ends.event_receiver, is_unplugged);
    ASSERT_TRUE(gone) << "the unplug went unnoticed";
    std::cout << "unplug noticed "
              << std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           stopped)
                     .count()
              << " ms after the unit was stopped\n";
    EXPECT_EQ(describe(*gone), "Unplugged: The unit was unplugged");

    // A command sent meanwhile says why there is no connection.
    ends.command_sender.send(command::ReadAll{});
    const auto refused = without_live(until_closing(ends.event_receiver));
    ASSERT_FALSE(refused.empty()) << "no answer to a read after the unplug";
    EXPECT_EQ(describe(refused.back()), "Error: Read failed: the unit was unplugged");

    ASSERT_TRUE(start_unit({}));
    expect_connected_by_itself(ends);
    ends.command_sender.send(command::ReadAll{});
    const auto read = without_live(until_closing(ends.event_receiver));
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(std::holds_alternative<event::PresetsRead>(read.back())) << describe(read.back());
    end_worker(ends);
}

TEST_F(JackServer, AServerThatStopsIsReportedAndPadloomReconnectsWhenItReturns) {
    ASSERT_TRUE(start_unit({}));
    RunningWorker ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));

    ASSERT_TRUE(jackd_.stop().has_value()) << "jackd did not stop";
    auto gone = next_of_kind(ends.event_receiver, is_unplugged);
    ASSERT_TRUE(gone) << "the server's stop went unnoticed";
    EXPECT_EQ(describe(*gone), "Unplugged: The MIDI service stopped");
    unit_.stop(); // its server went away under it

    start_server();
    ASSERT_TRUE(start_unit({}));
    expect_connected_by_itself(ends);
    end_worker(ends);
}

// The watch's client may not be open when the server stops (its first open is
// still under way, or the server came back and it has not reopened yet); the
// connection's own client hears of the stop too.
TEST_F(JackServer, AServerThatStopsIsReportedWithoutTheWatch) {
    struct WithoutWatch final : MidiBackend {
        std::shared_ptr<MidiBackend> inner = make_system_backend();
        tl::expected<std::unique_ptr<MidiClients>, std::string> create_clients() override {
            return inner->create_clients();
        }
    };
    ASSERT_TRUE(start_unit({}));
    RunningWorker ends = spawn_worker(nullptr, std::make_shared<WithoutWatch>(), WorkerTimings{});
    ASSERT_TRUE(connected(ends));

    ASSERT_TRUE(jackd_.stop().has_value()) << "jackd did not stop";
    auto gone = next_of_kind(ends.event_receiver, is_unplugged);
    ASSERT_TRUE(gone) << "the server's stop went unnoticed";
    EXPECT_EQ(describe(*gone), "Unplugged: The MIDI service stopped");
    ends.command_sender.send(command::ReadAll{});
    const auto refused = without_live(until_closing(ends.event_receiver));
    ASSERT_FALSE(refused.empty()) << "no answer to a read after the server stopped";
    EXPECT_EQ(describe(refused.back()), "Error: Read failed: the MIDI service stopped");
    end_worker(ends);
}

// Whether the server has a client of that name, as a client of the test's own sees.
bool server_has_client(const char* name) {
    auto probe = open_jack_client("Padloom probe", std::chrono::milliseconds(0));
    if (!probe) return false;
    char* uuid = jack_get_uuid_for_client_name(*probe, name);
    if (uuid != nullptr) jack_free(uuid);
    close_jack_client(*probe);
    return uuid != nullptr;
}

// A command's worker, which has no use for a unit that comes later, keeps no
// client for a watch: the connection's own client tells it that its unit or
// the server went.
WorkerEnds command_worker_without_watch_client() {
    WorkerEnds ends = spawn_worker(nullptr, Watching::WhileConnected);
    EXPECT_TRUE(connected(ends));
    EXPECT_TRUE(server_has_client("Padloom"));
    EXPECT_FALSE(server_has_client("Padloom watch"));
    return ends;
}

TEST_F(JackServer, ACommandsWorkerHearsItsUnitGoFromItsOwnClient) {
    ASSERT_TRUE(start_unit({}));
    RunningWorker ends = command_worker_without_watch_client();
    EXPECT_EQ(unit_.stop(), 0) << tail_of(dir_ / "unit.log");
    auto gone = next_of_kind(ends.event_receiver, is_unplugged);
    ASSERT_TRUE(gone) << "the unplug went unnoticed";
    EXPECT_EQ(describe(*gone), "Unplugged: The unit was unplugged");
}

TEST_F(JackServer, ACommandsWorkerHearsTheServerStopFromItsOwnClient) {
    ASSERT_TRUE(start_unit({}));
    RunningWorker ends = command_worker_without_watch_client();
    ASSERT_TRUE(jackd_.stop().has_value()) << "jackd did not stop";
    auto gone = next_of_kind(ends.event_receiver, is_unplugged);
    ASSERT_TRUE(gone) << "the server's stop went unnoticed";
    EXPECT_EQ(describe(*gone), "Unplugged: The MIDI service stopped");
    unit_.stop(); // its server went away under it
}

// Once a client of this process has lost its server, libjack's next open
// closes and deletes every client the process still has, which their owners
// then use or close again. A client opened after a server stop therefore waits
// until the old server's clients are closed: refused while one stays open,
// opened once it is closed.
TEST_F(JackServer, NoClientOpensWhileOneOfAStoppedServerIsStillOpen) {
    auto backend = make_system_backend();
    auto [news_sender, news] = make_queue<ServiceNews>();
    auto watch = backend->watch([s = std::move(news_sender)](ServiceNews n) { s.send(n); });
    ASSERT_TRUE(watch);
    // The watch's client opens on its own thread: the stop is noticed once it is there.
    ASSERT_TRUE(news.recv_for(std::chrono::seconds(15))) << "the watch did not start";
    auto old_clients = backend->create_clients();
    ASSERT_TRUE(old_clients) << old_clients.error();

    ASSERT_TRUE(jackd_.stop().has_value()) << "jackd did not stop";
    bool stopped = false;
    while (auto n = news.recv_for(std::chrono::seconds(15)))
        if (!n->running) {
            stopped = true;
            break;
        }
    ASSERT_TRUE(stopped) << "the server's stop went unnoticed";
    start_server();

    const auto refused = backend->create_clients();
    ASSERT_FALSE(refused) << "opened beside a client of the stopped server";
    EXPECT_EQ(refused.error(), CLIENT_FAILED);
    old_clients->reset();
    auto new_clients = backend->create_clients();
    EXPECT_TRUE(new_clients) << new_clients.error();
}

} // namespace
} // namespace padloom::testing
