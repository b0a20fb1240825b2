// What the worker's events do to the editor: the bank, the unit's copy, the
// marks, busy, the status line, the log and the live values.
#pragma once

#include "editor/editor_state.h"
#include "editor/reports.h"

namespace padloom {

void apply_event(EditorApp& app, WorkerEvent event);
// Between frames: every event that has arrived, then a file dialog's answer;
// a channel hint that is no longer true goes.
void apply_waiting_events(EditorApp& app);

} // namespace padloom
