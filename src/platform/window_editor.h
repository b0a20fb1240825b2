// The editor as the window starts it: the MIDI worker, the style and the
// desktop's file dialogs around the editor's state.
#pragma once

#include "editor/editor_threads.h"
#include "midi/worker_thread.h"

#include <optional>
#include <string>

namespace padloom {

// Starts the MIDI worker with `repaint` (called from the worker thread), reads
// the stored note naming, applies the style to the current ImGui context and
// uses the desktop's file dialogs. No command is sent.
EditorApp start_window_editor(RepaintFn repaint, const std::optional<std::string>& stored_naming);

} // namespace padloom
