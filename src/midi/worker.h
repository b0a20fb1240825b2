// The "tf-midi" worker thread: owns the MIDI connection and runs one command at a time.
#pragma once

#include "commands.h"
#include "events.h"
#include "queue.h"

#include <functional>

namespace padloom {

// Thread-safe request for a new GUI frame; called after every event.
using RepaintFn = std::function<void()>;

struct WorkerEnds {
    Sender<WorkerCommand> command_sender;
    Receiver<WorkerEvent> event_receiver;
};

// Starts the detached worker on the system's MIDI services. It connects at once.
WorkerEnds spawn_worker(RepaintFn repaint);

} // namespace padloom
