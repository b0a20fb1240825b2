#include "editor/app_state.h"

namespace padloom {

EditorApp app_with_queues(Sender<WorkerCommand> commands, Receiver<WorkerEvent> events,
                          const std::optional<std::string>& stored_c3_is_60) {
    EditorApp app;
    app.command_sender = std::move(commands);
    app.event_receiver = std::move(events);
    app.c3_is_60 = c3_is_60_from(stored_c3_is_60);
    // Everything else starts at the record's defaults: 16 default presets,
    // "Looking for the Trigger Finger…" in the neutral tone, nothing selected.
    return app;
}

void stop_worker(EditorApp& app) {
    app.command_sender = Sender<WorkerCommand>();
    app.worker.join();
}

bool c3_is_60_from(const std::optional<std::string>& stored) {
    return !stored || *stored == "1";
}

bool select_by_touch_from(const std::optional<std::string>& stored) {
    return stored && *stored == "1";
}

} // namespace padloom
