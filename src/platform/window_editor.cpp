/*
 * Builds the editor's state around a running MIDI worker, whose queue ends and thread it takes
 * over.
 */
#include "platform/window_editor.h"

#include "platform/file_dialogs.h"
#include "platform/off_screen_maker.h"
#include "ui/style.h"

namespace padloom {

EditorApp start_window_editor(RepaintFn repaint, const std::optional<std::string>& stored_naming) {
    WorkerEnds ends = spawn_worker(std::move(repaint));
    EditorApp app = app_with_queues(std::move(ends.command_sender), std::move(ends.event_receiver),
                                    stored_naming);
    // Needs a current ImGui context, so start_toolkit must have run before.
    setup_style();
    app.worker = std::move(ends.thread);
    // open_editor later replaces this with a chooser tied to the window.
    app.files = native_file_chooser();
    app.make_off_screen = off_screen_maker();
    app.awaiting.push_back(PendingCommand::Connect); // the worker connects once by itself
    return app;
}

} // namespace padloom
