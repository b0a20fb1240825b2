#include "editor/editor_threads.h"

#include "editor/stored_choices.h"

#include <future>
#include <memory>
#include <thread>

namespace padloom {

EditorApp app_with_queues(Sender<WorkerCommand> commands, Receiver<WorkerEvent> events,
                          const std::optional<std::string>& stored_naming) {
    EditorApp app;
    app.command_sender = std::move(commands);
    app.event_receiver = std::move(events);
    app.naming = naming_from_stored(stored_naming);
    // Everything else starts at the record's defaults: 16 default presets,
    // "Looking for the Trigger Finger…" in the neutral tone, nothing selected.
    return app;
}

bool stop_worker(EditorApp& app, std::chrono::milliseconds limit) {
    app.command_sender = Sender<WorkerCommand>();
    return join_within(app.worker, limit);
}

namespace {

// A thread cannot be joined with a time limit: a second one joins it and
// says when it has.
template <class Thread> bool join_on_a_thread(Thread& thread, std::chrono::milliseconds limit) {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> joined = ended->get_future();
    std::thread joiner([worker = std::move(thread), ended]() mutable {
        worker.join();
        ended->set_value();
    });
    if (joined.wait_for(limit) == std::future_status::ready) {
        joiner.join();
        return true;
    }
    joiner.detach();
    return false;
}

} // namespace

bool join_within(WorkerThread& thread, std::chrono::milliseconds limit) {
    return join_on_a_thread(thread, limit);
}

bool join_within(std::jthread& thread, std::chrono::milliseconds limit) {
    if (!thread.joinable()) return true;
    return join_on_a_thread(thread, limit);
}

ThreadsEnded end_threads(EditorApp& app, std::chrono::milliseconds worker_limit,
                         std::chrono::milliseconds library_limit) {
    // Closed first: the library keeps what waits while the worker stops.
    app.library.ends.requests = Sender<LibraryRequest>();
    ThreadsEnded ended;
    ended.worker = stop_worker(app, worker_limit);
    ended.library = join_within(app.library.ends.thread, library_limit);
    return ended;
}

} // namespace padloom
