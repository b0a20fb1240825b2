// Building the application state at start-up.
#pragma once

#include "app/editor_app.h"
#include "midi/worker.h"

#include <optional>
#include <string>

namespace padloom {

// Starts the MIDI worker with `repaint` (called from the worker thread), reads
// the stored note naming, applies the style to the current ImGui context and
// uses the desktop's file dialogs. No command is sent.
EditorApp new_app(RepaintFn repaint, const std::optional<std::string>& stored_c3_is_60);

// At exit: closes the command queue, so that a write stops after the preset on
// its way and a read at once, then waits for the worker's thread to end.
void stop_worker(EditorApp& app);

// The same state around given queue ends, without a worker or file dialogs.
EditorApp app_with_queues(Sender<WorkerCommand> commands, Receiver<WorkerEvent> events,
                          const std::optional<std::string>& stored_c3_is_60);

} // namespace padloom
