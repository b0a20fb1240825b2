/*
 * Runs a worker thread against an in-process unit and turns what both sides send into sequences a
 * test can wait for and compare. The worker's events are taken by next_event, on which
 * until_closing, until_line and settle are built. The unit's reports come on a queue of their own
 * and are gathered in seen_, from which the sent messages are counted. A callback that runs on the
 * worker thread after each event carries out what the test thread has arranged: playing a message
 * or closing the command queue.
 */
#include "worker_harness.h"

#include <algorithm>
#include <type_traits>

namespace padloom::testing {

ManualClock::ManualClock() {
    auto [sender, receiver] = make_queue<std::chrono::milliseconds>();
    moves_ = std::move(sender);
    pending_ = std::move(receiver);
}

// Call this once: it moves the receiving end out of pending_, so a second reader would have no
// moves to take. Each call of the returned function first adds up the moves queued since the last
// one; after advance(100ms) twice, the next reading is 200 ms later.
std::function<WorkerClock::time_point()> ManualClock::reader() {
    struct Reading {
        Receiver<std::chrono::milliseconds> moves;
        WorkerClock::time_point now{};
    };
    // std::function needs a callable that can be copied. Sharing the reading also makes all copies
    // tell the same time, where separate ones would split the moves among them.
    auto reading = std::make_shared<Reading>(Reading{std::move(pending_), {}});
    return [reading] {
        while (auto step = reading->moves.try_recv()) reading->now += *step;
        return reading->now;
    };
}

// Tests compare these lines literally, so a change of wording here breaks them.
std::string describe(const WorkerEvent& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::Connected>) return "Connected: " + e.port_name;
            if constexpr (std::is_same_v<E, event::NotFound>) return "NotFound";
            if constexpr (std::is_same_v<E, event::Firmware>) return "Firmware: " + e.version;
            if constexpr (std::is_same_v<E, event::Status>) return "Status: " + e.text;
            if constexpr (std::is_same_v<E, event::PresetsRead>) return "PresetsRead";
            if constexpr (std::is_same_v<E, event::ReadBeforeWrite>) return "ReadBeforeWrite";
            if constexpr (std::is_same_v<E, event::VerifyResult>) {
                std::string text = "VerifyResult [";
                // Appended piece by piece: GCC 12 at -O2 and above warns falsely
                // (-Wstringop-overflow) about `"literal" + std::string` here.
                for (std::size_t i = 0; i < e.differing.size(); ++i) {
                    // The space goes before every number but the first: 2 and 5 give "VerifyResult
                    // [2 5]", and no differences give "VerifyResult []".
                    if (i) text += ' ';
                    text += std::to_string(e.differing[i]);
                }
                return text + "]";
            }
            if constexpr (std::is_same_v<E, event::Error>) return "Error: " + e.text;
            if constexpr (std::is_same_v<E, event::NoteOn>)
                return "NoteOn " + std::to_string(e.note) + " ch " + std::to_string(e.channel);
            if constexpr (std::is_same_v<E, event::ControlChange>)
                return "ControlChange " + std::to_string(e.controller) + "=" +
                       std::to_string(e.value) + " ch " + std::to_string(e.channel);
            if constexpr (std::is_same_v<E, event::Log>) return "Log: " + e.text;
            if constexpr (std::is_same_v<E, event::Incoming>) {
                std::string text = "Incoming " + std::to_string(e.length) + ":";
                // The length can be larger than the number of bytes the event holds. It is printed
                // whole, while the loop stops at the bytes that are there.
                for (std::size_t i = 0; i < std::min(e.length, e.bytes.size()); ++i)
                    text += " " + std::to_string(e.bytes[i]);
                return text;
            }
            if constexpr (std::is_same_v<E, event::Progress>)
                return "Progress " + std::to_string(e.done) + " / " + std::to_string(e.total);
            if constexpr (std::is_same_v<E, event::Unplugged>) return "Unplugged: " + e.text;
        },
        event);
}

std::vector<std::string> describe(const std::vector<WorkerEvent>& events) {
    std::vector<std::string> lines;
    for (const auto& event : events) lines.push_back(describe(event));
    return lines;
}

// Status, ReadBeforeWrite and Unplugged are not among these, so until_closing collects them and
// goes on waiting.
bool is_closing(const WorkerEvent& event) {
    return std::holds_alternative<event::Connected>(event) ||
           std::holds_alternative<event::NotFound>(event) ||
           std::holds_alternative<event::Error>(event) ||
           std::holds_alternative<event::PresetsRead>(event) ||
           std::holds_alternative<event::VerifyResult>(event);
}

bool is_activity(const WorkerEvent& event) {
    return std::holds_alternative<event::Incoming>(event) ||
           std::holds_alternative<event::Progress>(event);
}

bool is_live(const WorkerEvent& event) {
    return std::holds_alternative<event::NoteOn>(event) ||
           std::holds_alternative<event::ControlChange>(event) ||
           std::holds_alternative<event::Firmware>(event);
}

std::vector<WorkerEvent> without_live(const std::vector<WorkerEvent>& events) {
    std::vector<WorkerEvent> kept;
    for (const auto& event : events)
        if (!is_live(event) && !is_activity(event)) kept.push_back(event);
    return kept;
}

std::vector<std::string> reading_lines() {
    std::vector<std::string> lines;
    for (int count = 10; count <= 160; count += 10)
        lines.push_back("Status: Reading\u2026 " + std::to_string(count) + " / 160");
    return lines;
}

std::vector<std::string> writing_lines(std::size_t preset_number) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i)
        lines.push_back("Status: Writing preset " + std::to_string(preset_number) + ": " +
                        std::to_string(i) + " / 10");
    return lines;
}

PresetBank distinct_bank() {
    PresetBank bank = default_bank();
    for (std::size_t i = 0; i < bank.size(); ++i) {
        auto n = static_cast<std::uint8_t>(i + 1);
        // The channel alone, 1 to 16, already makes the presets differ from one another.
        bank[i].channel = n;
        bank[i].velocity_mode = static_cast<std::uint8_t>(i % 4);
        for (std::size_t slot = 0; slot < CONTROL_COUNT; ++slot) {
            auto& record = bank[i].controls[slot];
            // Stays within 0 to 16: slot 5 of the preset at index 12 gives 17 % 17 = 0.
            record.channel = static_cast<std::uint8_t>((slot + i) % 17);
            // Slots below 28 take a running kind, at most 27 + 15 = 42. The slots from 28 on are
            // notes, and only they get a number, 36 to 51 depending on the preset.
            record.kind = static_cast<std::uint8_t>(slot < 28 ? slot + i : KIND_NOTE);
            record.high = static_cast<std::uint8_t>(100 + i);
            record.low = static_cast<std::uint8_t>(slot);
            record.number = static_cast<std::uint8_t>(slot >= 28 ? 36 + i : 0);
        }
    }
    return bank;
}

WorkerHarness::WorkerHarness(VirtualUnit unit, InProcessSetup setup, WorkerTimings timings) {
    auto in_process = make_in_process_unit(std::move(unit), std::move(setup));
    reports_ = std::move(in_process.reports);
    // The repaint request follows every event on the worker thread.
    auto [sender, receiver] = make_queue<std::pair<MessageCallback, MidiBytes>>();
    at_next_event_ = std::move(sender);
    // Shared so that the callback can be copied; the callback holds no pointer to the harness
    // itself.
    auto plays = std::make_shared<decltype(receiver)>(std::move(receiver));
    auto after_event = [plays, hook = close_hook_] {
        // The test is for equality, so the queue is closed at one event only. The pointer can
        // still be null here, as the worker may send events before the constructor has set it.
        if (++hook->events == hook->close_at) {
            if (Sender<WorkerCommand>* commands = hook->commands) *commands = {};
        }
        while (auto play = plays->try_recv()) play->first(std::move(play->second));
    };
    ends_ = spawn_worker(after_event, std::move(in_process.backend), timings);
    // Set last, because ends_ gets its final value only from spawn_worker. The address stays good
    // since the harness can be neither copied nor moved.
    close_hook_->commands = &ends_.command_sender;
}

// The unit's input is looked up now, on the calling thread, and travels with the message. The
// input must therefore have been opened already.
void WorkerHarness::play_at_next_event(MidiBytes message) {
    at_next_event_.send({unit_input(), std::move(message)});
}

void WorkerHarness::started_and_identified() {
    started();
    // The 5 seconds apply to each event, not to the whole wait.
    while (auto event = next_event(5s))
        if (std::holds_alternative<event::Firmware>(*event)) return;
    ADD_FAILURE() << "the unit did not say its firmware";
}

// Relies on events_taken_ matching the hook's own count: with 4 events taken, close_at becomes 5.
// Had a fifth been sent but not taken, the hook would already stand at 5 and never meet the number
// again. Events taken directly through events() are not counted and upset this in the same way.
void WorkerHarness::close_commands_at_next_event() {
    // The worker is quiet: it has sent exactly the events taken here so far.
    close_hook_->close_at = events_taken_ + 1;
}

// Replacing the sender closes the command queue, which tells the worker to end. Events still
// arriving are thrown away until the event queue reports Closed; a wait of one second without an
// event is no end, only a reason to look at the deadline again.
WorkerHarness::~WorkerHarness() {
    ends_.command_sender = Sender<WorkerCommand>{};
    // The worker drops its event sender as its thread ends.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        auto event = ends_.event_receiver.recv_for(1s);
        if (!event && event.error() == RecvError::Closed) return;
    }
    ADD_FAILURE() << "the worker did not end after its command queue closed";
}

void WorkerHarness::send(WorkerCommand command) {
    ends_.command_sender.send(std::move(command));
}

std::optional<WorkerEvent> WorkerHarness::next_event(std::chrono::milliseconds limit) {
    // Fixed before the loop, so that a stream of activity events cannot stretch the wait beyond
    // the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        auto event = ends_.event_receiver.recv_for(std::max(left, 0ms));
        // A time-out and a closed queue look the same to the caller.
        if (!event) return std::nullopt;
        // Counted before activity is set aside, since the hook on the worker thread counts every
        // kind too.
        ++events_taken_;
        if (is_activity(*event)) {
            if (keep_activity) activity.push_back(std::move(*event));
            continue;
        }
        return std::move(*event);
    }
}

std::vector<WorkerEvent> WorkerHarness::until_closing() {
    std::vector<WorkerEvent> events;
    while (auto event = next_event()) {
        events.push_back(std::move(*event));
        if (is_closing(events.back())) return events;
    }
    ADD_FAILURE() << "no closing event after: " << ::testing::PrintToString(describe(events));
    return events;
}

std::vector<WorkerEvent> WorkerHarness::until_line(const std::string& line) {
    std::vector<WorkerEvent> events;
    while (auto event = next_event()) {
        events.push_back(std::move(*event));
        if (describe(events.back()) == line) return events;
    }
    ADD_FAILURE() << "no \"" << line << "\" after: " << ::testing::PrintToString(describe(events));
    return events;
}

std::vector<std::string> WorkerHarness::progress_lines() const {
    std::vector<std::string> lines;
    for (const auto& event : activity)
        if (std::holds_alternative<event::Progress>(event)) lines.push_back(describe(event));
    return lines;
}

// The loop runs to the end on purpose: after a reconnect the last input opened is the one in use.
// Without any, the callback returned is empty.
MessageCallback WorkerHarness::unit_input() {
    MessageCallback play;
    for (auto& report : reports())
        if (auto* input = std::get_if<unit_report::InputOpened>(&report)) play = input->play;
    return play;
}

std::vector<WorkerEvent> WorkerHarness::settle(const MessageCallback& play) {
    std::vector<WorkerEvent> events;
    // Two different notes, so that the second wait cannot be met by the first note's event. A note
    // 1 on channel 1 played earlier and not yet taken would end the first wait too soon.
    for (std::uint8_t note : {1, 2}) {
        play(MidiBytes{0x90, note, 0x40});
        for (const auto& event : until_line("NoteOn " + std::to_string(note) + " ch 1"))
            if (!is_live(event)) events.push_back(event);
    }
    return events;
}

std::vector<WorkerEvent> WorkerHarness::started() {
    return until_closing();
}

// Hands out a copy of the whole history, so received() can move messages out of it and a later
// call still finds them.
std::vector<UnitReport> WorkerHarness::reports() {
    while (auto report = reports_.try_recv()) seen_.push_back(std::move(*report));
    return seen_;
}

std::vector<MidiBytes> WorkerHarness::received() {
    std::vector<MidiBytes> messages;
    for (auto& report : reports())
        if (auto* received = std::get_if<unit_report::Received>(&report))
            messages.push_back(std::move(received->message));
    return messages;
}

void WorkerHarness::wait_sent_blocks(std::size_t count) {
    wait_sent(count, [](const MidiBytes& message) { return is_parameter_block(message); });
}

void WorkerHarness::wait_sent_messages(std::size_t count) {
    wait_sent(count, [](const MidiBytes&) { return true; });
}

// The count covers everything since the start, not since the call. The history is counted before
// the deadline is checked, so messages that came in at the last moment still count.
void WorkerHarness::wait_sent(std::size_t count, bool (*counted)(const MidiBytes&)) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (true) {
        std::size_t sent = 0;
        for (const auto& message : received()) sent += counted(message);
        if (sent >= count) return;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "only " << sent << " of " << count << " messages were sent";
            return;
        }
        // Sleeps until a report comes, at most 100 ms. The report taken here has to go into seen_,
        // or reports() would never show it.
        if (auto report = reports_.recv_for(100ms)) seen_.push_back(std::move(*report));
    }
}

} // namespace padloom::testing
