// The "tf-midi" worker thread, as the window and the commands hold it: starting
// it, its command and event queues' ends, and its thread. It owns the MIDI
// connection and runs one command at a time (worker_inside.h for how).
#pragma once

#include "base/queue.h"
#include "commands.h"
#include "events.h"

#include <functional>
#include <thread>

namespace padloom {

// Thread-safe request for a new GUI frame; called after every event.
using RepaintFn = std::function<void()>;

// The worker's thread. It ends once the command queue is closed and the command
// under way has stopped; join() waits for that. Left unjoined, it runs on by itself.
class WorkerThread {
  public:
    WorkerThread() = default;
    explicit WorkerThread(std::thread thread) : thread_(std::move(thread)) {}
    WorkerThread(WorkerThread&&) noexcept = default;
    WorkerThread& operator=(WorkerThread&& other) noexcept {
        if (thread_.joinable()) thread_.detach();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~WorkerThread() {
        if (thread_.joinable()) thread_.detach();
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

struct WorkerEnds {
    Sender<WorkerCommand> command_sender;
    Receiver<WorkerEvent> event_receiver;
    WorkerThread thread;
};

// What the worker follows of the MIDI service's news.
enum class Watching {
    // The window: a unit that comes (back) connects by itself.
    Always,
    // A command: only the unit it connected to going away, or the service
    // stopping, told where the service allows by the connection's own client.
    WhileConnected,
};

// Starts the worker on the system's MIDI services. It connects at once.
WorkerEnds spawn_worker(RepaintFn repaint, Watching watching = Watching::Always);

} // namespace padloom
