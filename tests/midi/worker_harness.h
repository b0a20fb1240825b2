// Runs a real worker thread against the in-process virtual unit and collects
// its events, with short time limits so that fault cases finish quickly.
#pragma once

#include "doubles/in_process_unit.h"
#include "midi/worker_inside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace padloom::testing {

using namespace std::chrono_literals;

// Long enough for the unit's thread to answer on a loaded machine, short enough
// for time-outs to pass quickly.
inline WorkerTimings fast_timings() {
    WorkerTimings timings;
    timings.reply_limit = 400ms;
    timings.silence_limit = 600ms;
    timings.progress_limit = 2s;
    timings.write_slice = 2ms;
    timings.read_slice = 2ms;
    timings.ask_again_after = 100ms;
    return timings;
}

// A clock for the worker's time limits that stands still until the test moves
// it on. Moves reach the worker thread on a queue; the reading lives there.
class ManualClock {
  public:
    ManualClock();
    // For WorkerTimings::now.
    std::function<WorkerClock::time_point()> reader();
    void advance(std::chrono::milliseconds step) { moves_.send(step); }

  private:
    Sender<std::chrono::milliseconds> moves_;
    Receiver<std::chrono::milliseconds> pending_;
};

// fast_timings, measured on `clock`.
inline WorkerTimings fast_timings_on(ManualClock& clock) {
    WorkerTimings timings = fast_timings();
    timings.now = clock.reader();
    return timings;
}

// One line per event, so that whole sequences compare readably.
std::string describe(const WorkerEvent& event);
std::vector<std::string> describe(const std::vector<WorkerEvent>& events);

bool is_closing(const WorkerEvent& event);
bool is_live(const WorkerEvent& event);     // NoteOn, ControlChange, Firmware
bool is_activity(const WorkerEvent& event); // Incoming, Progress
// Leaves out the live events and the activity events.
std::vector<WorkerEvent> without_live(const std::vector<WorkerEvent>& events);

// Lines "Reading… 10 / 160" up to "Reading… 160 / 160".
std::vector<std::string> reading_lines();
std::vector<std::string> writing_lines(std::size_t preset_number);

// A bank in which every preset differs from the default and from the others.
PresetBank distinct_bank();

class WorkerHarness {
  public:
    explicit WorkerHarness(VirtualUnit unit = {}, InProcessSetup setup = {},
                           WorkerTimings timings = fast_timings());
    ~WorkerHarness(); // drops the command sender and waits for the thread to end
    WorkerHarness(const WorkerHarness&) = delete;
    WorkerHarness& operator=(const WorkerHarness&) = delete;

    void send(WorkerCommand command);
    // The next event other than Incoming and Progress, which most tests leave aside;
    // with keep_activity those are collected in `activity` on the way.
    std::optional<WorkerEvent> next_event(std::chrono::milliseconds limit = 10s);
    bool keep_activity = false;
    // The Progress lines among them.
    std::vector<std::string> progress_lines() const;
    std::vector<WorkerEvent> activity;
    // Events up to and including the next closing event; fails the test on a time-out.
    std::vector<WorkerEvent> until_closing();
    // Events up to and including the first whose line is `line`; fails the test on a time-out.
    std::vector<WorkerEvent> until_line(const std::string& line);
    // The start-up connect's events.
    std::vector<WorkerEvent> started();
    // Hands messages to the worker as the unit would; call before reports() or received().
    MessageCallback unit_input();
    // Plays two Note On messages as the unit, each after the worker reported the one
    // before, and returns the events other than NoteOn, ControlChange and Firmware up
    // to then. The worker has by then taken everything played before and looked at
    // its clock after every move made before.
    std::vector<WorkerEvent> settle(const MessageCallback& play);
    // Reports of the unit so far.
    std::vector<UnitReport> reports();
    // Messages the program sent to the unit so far.
    std::vector<MidiBytes> received();
    // Plays `message` as the unit from the worker thread, right after the worker's
    // next event: that is, before the worker does anything else.
    void play_at_next_event(MidiBytes message);
    // Connects and waits for the unit's firmware: after that the worker is
    // quiet until it is given a command.
    void started_and_identified();
    // Closes the command queue from the worker thread, right after the first
    // event the worker sends from now on, as the window does when it closes.
    // Call while the worker is quiet (after started_and_identified).
    void close_commands_at_next_event();
    // Waits until the program has sent `count` parameter blocks in all; fails the
    // test on a time-out. Whatever the unit's input hands over after this is taken
    // by the worker's wait for a reply, not dropped as waiting before the send.
    void wait_sent_blocks(std::size_t count);
    // Waits until the program has sent `count` messages in all.
    void wait_sent_messages(std::size_t count);
    Sender<WorkerCommand>& commands() { return ends_.command_sender; }
    Receiver<WorkerEvent>& events() { return ends_.event_receiver; }

  private:
    Receiver<UnitReport> reports_;
    std::vector<UnitReport> seen_;
    Sender<std::pair<MessageCallback, MidiBytes>> at_next_event_;
    void wait_sent(std::size_t count, bool (*counted)(const MidiBytes&));
    // Counted on the worker thread after each event; at close_at it closes the commands.
    struct CloseHook {
        std::atomic<std::size_t> events{0};
        std::atomic<std::size_t> close_at{SIZE_MAX};
        std::atomic<Sender<WorkerCommand>*> commands{nullptr};
    };
    std::shared_ptr<CloseHook> close_hook_ = std::make_shared<CloseHook>();
    std::size_t events_taken_ = 0; // by this thread, of every kind
    WorkerEnds ends_;
};

} // namespace padloom::testing
