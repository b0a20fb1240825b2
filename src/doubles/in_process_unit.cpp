// Fake MIDI layer around the virtual unit, which runs on a thread of its own;
// the test side sees only the report queue.
#include "in_process_unit.h"

#include "midi/prepared_answers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>

namespace padloom {
namespace {

using UnitClock = std::chrono::steady_clock;

// What reaches the unit's thread, in the order the worker did it.
struct FromProgram {
    MidiBytes message;
    UnitClock::time_point sent_at;
};
struct InputAttached {
    MessageCallback to_program;
    std::size_t generation = 0;
};
struct InputDetached {
    std::size_t generation = 0;
};
using UnitInbox = std::variant<FromProgram, InputAttached, InputDetached>;

// How many of the messages sent to the unit it has taken and answered, for a
// sender that waits for that (answered_before_the_sender_runs).
struct Answered {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t sent = 0;     // under mutex
    std::size_t answered = 0; // under mutex

    void one_sent() {
        std::lock_guard lock(mutex);
        ++sent;
    }
    void one_answered() {
        {
            std::lock_guard lock(mutex);
            ++answered;
        }
        changed.notify_all();
    }
    // Bounded: a unit that is gone or stuck holds no test for ever.
    void wait_for_all_sent() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return answered >= sent; });
    }
};

// A message from the unit on its way to the program.
struct Delivery {
    UnitClock::time_point due;
    std::size_t order = 0; // ties keep the order the unit sent them in
    MidiBytes message;
    bool operator<(const Delivery& other) const {
        return std::tie(due, order) < std::tie(other.due, other.order);
    }
};

struct UnitThread {
    VirtualUnit unit;
    InProcessSetup setup;
    Receiver<UnitInbox> inbox;
    Sender<UnitReport> reports;
    Sender<bool> unplugged; // told once, when the unit's ports vanish
    std::shared_ptr<Answered> answered;

    MessageCallback to_program; // the open input on the unit's source, if any
    std::size_t attached = 0;
    std::vector<Delivery> pending; // sorted
    std::size_t sent = 0;

    void schedule(std::vector<MidiBytes>& messages, UnitClock::time_point due) {
        if (setup.link_keeps_order && !pending.empty()) due = std::max(due, pending.back().due);
        for (auto& message : messages) pending.push_back({due, sent++, std::move(message)});
        std::sort(pending.begin(), pending.end());
    }

    void take(FromProgram& received) {
        const bool was_unplugged = unit.unplugged;
        UnitAnswer answer = unit_receive(unit, received.message);
        if (answer.preset_stored) reports.send(unit_report::PresetStored{unit.memory});
        schedule(answer.messages, received.sent_at + setup.reply_delay);
        schedule(answer.late, received.sent_at + setup.late_delay);
        if (unit.unplugged && !was_unplugged) unplugged.send(true);
        if (setup.answered_before_the_sender_runs) {
            deliver_due();
            answered->one_answered();
        }
    }

    void deliver_due() {
        const auto now = UnitClock::now();
        auto due = pending.begin();
        for (; due != pending.end() && due->due <= now; ++due)
            if (to_program) to_program(std::move(due->message));
        pending.erase(pending.begin(), due);
    }

    // Ends when the worker's side is gone; what is still on its way is dropped.
    void run() {
        while (true) {
            deliver_due();
            auto next = pending.empty() ? inbox.recv_for(std::chrono::hours(1))
                                        : inbox.recv_for(pending.front().due - UnitClock::now());
            if (!next) {
                if (next.error() == RecvError::Closed) return;
                continue;
            }
            std::visit(
                [&](auto& item) {
                    using I = std::decay_t<decltype(item)>;
                    if constexpr (std::is_same_v<I, FromProgram>) {
                        take(item);
                    } else if constexpr (std::is_same_v<I, InputAttached>) {
                        to_program = std::move(item.to_program);
                        attached = item.generation;
                    } else if (item.generation == attached) {
                        to_program = nullptr;
                    }
                },
                *next);
        }
    }
};

// The worker's end of the unit: everything here runs on the thread that drives
// the backend.
struct UnitSide {
    InProcessSetup setup;
    Sender<UnitReport> reports;
    Sender<UnitInbox> to_unit;
    Receiver<bool> unplug_news; // under mutex
    bool unplugged = false;     // under mutex
    std::size_t input_generation = 0;
    std::shared_ptr<Answered> answered = std::make_shared<Answered>();
    std::thread thread;
    // With answers ahead the unit's thread sends too, and plays beside the test's thread.
    std::mutex mutex;

    ~UnitSide() {
        to_unit = Sender<UnitInbox>{};
        if (thread.joinable()) thread.join();
    }
    bool gone() {
        std::lock_guard lock(mutex);
        while (unplug_news.try_recv()) unplugged = true;
        return unplugged;
    }
};

std::vector<PortName> visible_names(UnitSide& side, const std::vector<FakePort>& ports) {
    std::vector<PortName> names;
    for (const auto& port : ports) {
        if (port.is_unit && side.gone()) continue; // its ports are gone
        names.push_back(port.name);
    }
    return names;
}

// The first visible port of that name, as the system looks it up when opening.
const FakePort* visible_port(UnitSide& side, const std::vector<FakePort>& ports,
                             const std::string& name) {
    for (const auto& port : ports) {
        if (port.is_unit && side.gone()) continue;
        if (port.name == name) return &port;
    }
    return nullptr;
}

class FakeInput final : public MidiInput {
  public:
    FakeInput(std::shared_ptr<UnitSide> side, std::size_t generation,
              std::shared_ptr<PreparedAnswers> answers)
        : side_(std::move(side)), generation_(generation), answers_(std::move(answers)) {}
    ~FakeInput() override { side_->to_unit.send(InputDetached{generation_}); }
    PreparedAnswers* prepared_answers() override { return answers_.get(); }

  private:
    std::shared_ptr<UnitSide> side_;
    std::size_t generation_;
    std::shared_ptr<PreparedAnswers> answers_; // may be null
};

class FakeOutput final : public MidiOutput {
  public:
    FakeOutput(std::shared_ptr<UnitSide> side, bool to_unit,
               std::shared_ptr<PreparedAnswers> answers)
        : side_(std::move(side)), to_unit_(to_unit), answers_(std::move(answers)) {
        if (answers_)
            answers_->attach_output(
                [this](std::span<const std::uint8_t> message) { return send_now(message); });
    }
    ~FakeOutput() override {
        if (answers_) answers_->detach_output();
    }

    tl::expected<void, std::string> send(std::span<const std::uint8_t> message) override {
        auto sent = answers_ ? answers_->send(message) : send_now(message);
        // Outside the prepared answers' lock: the input needs it for the answers.
        if (side_->setup.answered_before_the_sender_runs) side_->answered->wait_for_all_sent();
        return sent;
    }

    std::optional<std::chrono::nanoseconds> service_time() const override {
        if (!side_->setup.service_time) return std::nullopt;
        return std::chrono::nanoseconds(side_->setup.service_time->load());
    }
    bool may_lose_messages() const override { return side_->setup.loses_messages; }

  private:
    tl::expected<void, std::string> send_now(std::span<const std::uint8_t> message) {
        if (!to_unit_) return {};
        if (side_->gone()) // the system refuses: the port is gone
            return tl::unexpected(std::string("the unit is not connected"));
        MidiBytes bytes(message.begin(), message.end());
        const bool ahead = std::this_thread::get_id() == side_->thread.get_id();
        side_->reports.send(unit_report::Received{bytes, ahead});
        if (side_->setup.answered_before_the_sender_runs) side_->answered->one_sent();
        side_->to_unit.send(FromProgram{std::move(bytes), UnitClock::now()});
        return {};
    }

    std::shared_ptr<UnitSide> side_;
    bool to_unit_;
    std::shared_ptr<PreparedAnswers> answers_; // may be null
};

// The unit's thread and the test's both play to the program: one at a time,
// so that messages are counted in the order they are queued.
MessageCallback through_answers(std::shared_ptr<PreparedAnswers> answers,
                                MessageCallback on_message) {
    auto looked_at = looked_at_first(std::move(answers), std::move(on_message));
    auto one_at_a_time = std::make_shared<std::mutex>();
    return [looked_at = std::move(looked_at), one_at_a_time](MidiBytes message) {
        std::lock_guard lock(*one_at_a_time);
        looked_at(std::move(message));
    };
}

class FakeClients final : public MidiClients {
  public:
    explicit FakeClients(std::shared_ptr<UnitSide> side)
        : side_(std::move(side)), destinations_(side_->setup.destinations) {
        if (side_->setup.answers_ahead) answers_ = std::make_shared<PreparedAnswers>();
    }

    std::vector<PortName> source_names() override {
        return visible_names(*side_, side_->setup.sources);
    }
    std::vector<PortName> destination_names() override {
        return visible_names(*side_, destinations_);
    }

    tl::expected<std::unique_ptr<MidiInput>, std::string>
    open_input(const std::string& source, MessageCallback on_message) override {
        if (side_->setup.input_fails) return tl::unexpected(*side_->setup.input_fails);
        const FakePort* port = visible_port(*side_, side_->setup.sources, source);
        if (port == nullptr) return tl::unexpected(std::string(INPUT_CONNECT_FAILED));
        const bool from_unit = port->is_unit;
        const std::size_t generation = ++side_->input_generation;
        if (answers_) on_message = through_answers(answers_, std::move(on_message));
        if (from_unit) side_->to_unit.send(InputAttached{on_message, generation});
        side_->reports.send(unit_report::InputOpened{source, std::move(on_message)});
        const auto& appearing = side_->setup.destinations_appearing_on_input;
        destinations_.insert(destinations_.begin(), appearing.begin(), appearing.end());
        return std::make_unique<FakeInput>(side_, generation, answers_);
    }

    tl::expected<std::unique_ptr<MidiOutput>, std::string>
    open_output(const std::string& destination) override {
        if (side_->setup.output_fails) return tl::unexpected(*side_->setup.output_fails);
        const FakePort* port = visible_port(*side_, destinations_, destination);
        if (port == nullptr) return tl::unexpected(std::string(OUTPUT_CREATE_FAILED));
        const bool to_unit = port->is_unit;
        side_->reports.send(unit_report::OutputOpened{destination});
        return std::make_unique<FakeOutput>(side_, to_unit, answers_);
    }

  private:
    std::shared_ptr<UnitSide> side_;
    std::vector<FakePort> destinations_;       // as listed now
    std::shared_ptr<PreparedAnswers> answers_; // with answers_ahead
};

class FakeBackend final : public MidiBackend {
  public:
    explicit FakeBackend(std::shared_ptr<UnitSide> side) : side_(std::move(side)) {}
    tl::expected<std::unique_ptr<MidiClients>, std::string> create_clients() override {
        if (side_->setup.clients_fail) return tl::unexpected(std::string(CLIENT_FAILED));
        return std::make_unique<FakeClients>(side_);
    }

  private:
    std::shared_ptr<UnitSide> side_;
};

} // namespace

InProcessUnit make_in_process_unit(VirtualUnit unit, InProcessSetup setup) {
    auto [report_sender, report_receiver] = make_queue<UnitReport>();
    auto [inbox_sender, inbox_receiver] = make_queue<UnitInbox>();
    auto [unplug_sender, unplug_receiver] = make_queue<bool>();
    auto side = std::make_shared<UnitSide>();
    side->setup = setup;
    side->reports = report_sender;
    side->to_unit = std::move(inbox_sender);
    side->unplug_news = std::move(unplug_receiver);
    UnitThread unit_thread;
    unit_thread.unit = std::move(unit);
    unit_thread.setup = std::move(setup);
    unit_thread.inbox = std::move(inbox_receiver);
    unit_thread.reports = std::move(report_sender);
    unit_thread.unplugged = std::move(unplug_sender);
    unit_thread.answered = side->answered;
    side->thread =
        std::thread([unit_thread = std::move(unit_thread)]() mutable { unit_thread.run(); });
    return {std::make_shared<FakeBackend>(std::move(side)), std::move(report_receiver)};
}

} // namespace padloom
