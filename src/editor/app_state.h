// Building the editor's state around the worker's queues, and ending it.
#pragma once

#include "editor/editor_app.h"

#include <optional>
#include <string>

namespace padloom {

// The same state around given queue ends, without a worker or file dialogs.
EditorApp app_with_queues(Sender<WorkerCommand> commands, Receiver<WorkerEvent> events,
                          const std::optional<std::string>& stored_c3_is_60);

// At exit: closes the command queue, so that a write stops after the preset on
// its way and a read at once, then waits for the worker's thread to end.
void stop_worker(EditorApp& app);

// The stored settings' texts: true without a stored value; otherwise true
// exactly when the text is "1".
bool c3_is_60_from(const std::optional<std::string>& stored);
// False without a stored value; otherwise true exactly when the text is "1".
bool select_by_touch_from(const std::optional<std::string>& stored);

} // namespace padloom
