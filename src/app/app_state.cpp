#include "app/app_state.h"

#include "app/platform/file_chooser.h"
#include "app/platform/settings.h"
#include "app/style.h"

namespace padloom {

EditorApp app_with_queues(Sender<WorkerCommand> commands, Receiver<WorkerEvent> events,
                          const std::optional<std::string>& stored_c3_is_60) {
    EditorApp app;
    app.command_sender = std::move(commands);
    app.event_receiver = std::move(events);
    app.c3_is_60 = c3_is_60_from(stored_c3_is_60);
    setup_style();
    // Everything else starts at the record's defaults: 16 default presets,
    // "Looking for the Trigger Finger…" in the neutral tone, nothing selected.
    return app;
}

EditorApp new_app(RepaintFn repaint, const std::optional<std::string>& stored_c3_is_60) {
    WorkerEnds ends = spawn_worker(std::move(repaint));
    EditorApp app = app_with_queues(std::move(ends.command_sender), std::move(ends.event_receiver),
                                    stored_c3_is_60);
    app.worker = std::move(ends.thread);
    app.files = native_file_chooser();
    app.awaiting.push_back(PendingCommand::Connect); // the worker connects once by itself
    return app;
}

void stop_worker(EditorApp& app) {
    app.command_sender = Sender<WorkerCommand>();
    app.worker.join();
}

} // namespace padloom
