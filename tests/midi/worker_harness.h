// Runs a real worker thread against the in-process virtual unit and collects
// its events, with short time limits so that fault cases finish quickly.
#pragma once

#include "midi/in_process_unit.h"
#include "midi/midi_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace padloom::testing {

using namespace std::chrono_literals;

inline WorkerTimings fast_timings() {
    WorkerTimings timings;
    timings.reply_limit = 100ms;
    timings.silence_limit = 150ms;
    timings.idle_slice = 2ms;
    timings.write_slice = 2ms;
    timings.read_slice = 2ms;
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
    Sender<WorkerCommand>& commands() { return ends_.command_sender; }
    Receiver<WorkerEvent>& events() { return ends_.event_receiver; }

  private:
    Receiver<UnitReport> reports_;
    WorkerEnds ends_;
};

} // namespace padloom::testing
