// The editor's state around the worker's queues, and the ending of the
// worker's and the library's threads within a time limit.
#pragma once

#include "editor/editor_state.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace padloom {

// The same state around given queue ends, without a worker or file dialogs.
EditorApp app_with_queues(Sender<WorkerCommand> commands, Receiver<WorkerEvent> events,
                          const std::optional<std::string>& stored_naming);

// At exit: closes the command queue, so that a write stops after the preset on
// its way and a read at once, then waits for the worker's thread to end, for
// at most `limit`: a MIDI service that stopped answering (a JACK server whose
// engine stalls) can hold the closing of its client for ever. False when the
// thread is still running then; it is left to end with the process.
inline constexpr std::chrono::milliseconds STOP_WORKER_LIMIT{5000};
bool stop_worker(EditorApp& app, std::chrono::milliseconds limit = STOP_WORKER_LIMIT);

// Waits at most `limit` for the thread to end; false (and the thread left
// running on its own) when it has not.
bool join_within(WorkerThread& thread, std::chrono::milliseconds limit);
bool join_within(std::jthread& thread, std::chrono::milliseconds limit);

// At exit, once the window has drawn its last frame: closes the library's
// queue, so that it keeps what is still queued (slot names, history) while the
// worker stops, then waits for each thread within its limit. The library's
// limit covers its last wait for another Padloom's lock and one change that
// waited for it already. A thread that has not ended is left running: the
// program must then end without running its destructors (std::_Exit).
inline constexpr std::chrono::milliseconds STOP_LIBRARY_LIMIT{12000};
struct ThreadsEnded {
    bool worker = true;
    bool library = true;
};
ThreadsEnded end_threads(EditorApp& app, std::chrono::milliseconds worker_limit = STOP_WORKER_LIMIT,
                         std::chrono::milliseconds library_limit = STOP_LIBRARY_LIMIT);

} // namespace padloom
