// The unit from a script: the window's worker and transactions, driven one
// command at a time by a caller that waits for each result. The command line
// reads and writes through this; nothing here draws.
#pragma once

#include "midi/worker_thread.h"
#include "protocol/note_names.h"
#include "protocol/preset.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

enum class UnitFailure {
    NotFound, // no port of that name
    Failed,   // the command ran and did not succeed
    Differs,  // a write whose read-back differs
};

struct UnitProblem {
    UnitFailure kind = UnitFailure::Failed;
    std::string text; // worded as the window words it
    // What the worker logged on the way, then a differing write's fields, one per line.
    std::vector<std::string> details;
};

// Blocks done of all the command's blocks.
using ProgressFn = std::function<void(std::size_t done, std::size_t total)>;

class UnitSession {
  public:
    // Starts the worker, which connects at once, and waits for the outcome.
    static tl::expected<UnitSession, UnitProblem> open(std::chrono::milliseconds limit);
    UnitSession(UnitSession&&) = default;
    UnitSession& operator=(UnitSession&&) = default;
    // Closes the command queue and waits for the worker's thread to end.
    ~UnitSession();
    // Closes the command queue without waiting: the worker closes the
    // connection meanwhile, and the destructor waits for it. No command after it.
    void close();

    const std::string& port() const { return port_; }

    tl::expected<PresetBank, UnitProblem> read_all(const ProgressFn& progress);
    // Writes the listed presets of `bank`, every message confirmed, then reads
    // everything back and compares; the unit's read-back on success. With
    // `before`, the unit is read first and `before` given its bank before
    // anything is written; a failed read writes nothing.
    tl::expected<PresetBank, UnitProblem>
    write(const PresetBank& bank, const std::vector<std::size_t>& indices, NoteNaming naming,
          const ProgressFn& progress,
          const std::function<void(const PresetBank&)>& before = nullptr);

  private:
    explicit UnitSession(WorkerEnds ends) : ends_(std::move(ends)) {}
    WorkerEnds ends_;
    std::string port_;
    std::vector<std::string> log_; // the worker's log lines of this session
};

// A session's worker did not end when it closed (its MIDI service stopped
// answering): the process must end without running its static destructors,
// which the worker's library may still be using.
bool a_worker_was_left_running();

} // namespace padloom
