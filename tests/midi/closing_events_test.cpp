// The worker's closing events name the command they close, and the connects it
// makes of its own accord, when the MIDI service says the unit came back, name
// none: the window must not take their outcome for a command it is waiting on.
#include "worker_harness.h"

#include <gmock/gmock.h>

#include <memory>
#include <mutex>

namespace padloom::testing {
namespace {

using ::testing::ElementsAre;

struct ServiceState {
    std::mutex mutex;
    NewsCallback tell; // under mutex
    bool clients_fail = false;
};

class QuietWatch : public ServiceWatch {};

// The in-process unit's layer with a watch whose news the test tells, and
// clients that can be made to fail.
class WatchedBackend : public MidiBackend {
  public:
    WatchedBackend(std::shared_ptr<MidiBackend> inner, std::shared_ptr<ServiceState> state)
        : inner_(std::move(inner)), state_(std::move(state)) {}
    std::unique_ptr<ServiceWatch> watch(NewsCallback on_news) override {
        std::lock_guard lock(state_->mutex);
        state_->tell = std::move(on_news);
        return std::make_unique<QuietWatch>();
    }
    tl::expected<std::unique_ptr<MidiClients>, std::string> create_clients() override {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->clients_fail) return tl::unexpected(std::string(CLIENT_FAILED));
        }
        return inner_->create_clients();
    }
    void set_notice_callback(NoticeCallback notice) override {
        inner_->set_notice_callback(std::move(notice));
    }

  private:
    std::shared_ptr<MidiBackend> inner_;
    std::shared_ptr<ServiceState> state_;
};

std::string closing(const WorkerEvent& event) {
    // In the order of CommandKind's values.
    static constexpr const char* NAMES[] = {"closes nothing", "closes Connect", "closes Read",
                                            "closes Write"};
    const auto name = [](CommandKind kind) { return NAMES[static_cast<std::size_t>(kind)]; };
    return std::visit(
        [&](const auto& e) -> std::string {
            if constexpr (requires { e.closes; })
                return describe(WorkerEvent{e}) + ", " + name(e.closes);
            else
                return describe(WorkerEvent{e});
        },
        event);
}

class ClosingEvents : public ::testing::Test {
  protected:
    ClosingEvents() {
        VirtualUnit unit;
        unit.memory = distinct_bank();
        InProcessUnit fake = make_in_process_unit(unit);
        reports_ = std::move(fake.reports);
        ends_ = spawn_worker(nullptr, std::make_shared<WatchedBackend>(fake.backend, state_),
                             fast_timings());
    }
    ~ClosingEvents() override {
        ends_.command_sender = Sender<WorkerCommand>{};
        while (true) {
            auto event = ends_.event_receiver.recv_for(10s);
            if (!event) break;
        }
    }

    void tell(bool unit_listed) {
        ServiceNews news;
        if (unit_listed) {
            news.sources = {"Trigger Finger"};
            news.destinations = {"Trigger Finger"};
        }
        std::lock_guard lock(state_->mutex);
        ASSERT_TRUE(state_->tell) << "the worker watches no service";
        state_->tell(std::move(news));
    }

    // Events up to the one whose line starts with `until`, live ones and activity left out.
    std::vector<std::string> lines_until(const std::string& until) {
        std::vector<std::string> lines;
        while (auto event = ends_.event_receiver.recv_for(10s)) {
            if (is_live(*event) || is_activity(*event) ||
                std::holds_alternative<event::Status>(*event) ||
                std::holds_alternative<event::Log>(*event))
                continue;
            lines.push_back(closing(*event));
            if (lines.back().rfind(until, 0) == 0) return lines;
        }
        ADD_FAILURE() << "no \"" << until << "\"";
        return lines;
    }

    std::shared_ptr<ServiceState> state_ = std::make_shared<ServiceState>();
    Receiver<UnitReport> reports_;
    WorkerEnds ends_;
};

TEST_F(ClosingEvents, NameTheirCommandAndAConnectOfTheWorkersOwnNamesNone) {
    EXPECT_THAT(lines_until("Connected"), ElementsAre("Connected: Trigger Finger, closes Connect"));

    // Unplugged, then back while the clients cannot be made: the worker's own
    // connect fails.
    tell(false);
    EXPECT_THAT(lines_until("Unplugged"), ElementsAre("Unplugged: The unit was unplugged"));
    {
        std::lock_guard lock(state_->mutex);
        state_->clients_fail = true;
    }
    tell(true);
    EXPECT_THAT(lines_until("Error"),
                ElementsAre(std::string("Error: ") + CLIENT_FAILED + ", closes nothing"));
    {
        std::lock_guard lock(state_->mutex);
        state_->clients_fail = false;
    }
    tell(false);
    tell(true);
    EXPECT_THAT(lines_until("Connected"), ElementsAre("Connected: Trigger Finger, closes nothing"));

    ends_.command_sender.send(command::ReadAll{});
    EXPECT_THAT(lines_until("PresetsRead"), ElementsAre("PresetsRead"));
    ends_.command_sender.send(command::Write{{{16, default_preset()}}});
    EXPECT_THAT(lines_until("Error"),
                ElementsAre("Error: Write failed: preset index 16 is out of range, closes Write"));
    ends_.command_sender.send(command::Connect{});
    EXPECT_THAT(lines_until("Connected"), ElementsAre("Connected: Trigger Finger, closes Connect"));

    // Unplugged while idle: a read then fails for want of the unit, and says so.
    tell(false);
    EXPECT_THAT(lines_until("Unplugged"), ElementsAre("Unplugged: The unit was unplugged"));
    ends_.command_sender.send(command::ReadAll{});
    EXPECT_THAT(lines_until("Error"),
                ElementsAre("Error: Read failed: the unit was unplugged, closes Read"));
}

} // namespace
} // namespace padloom::testing
