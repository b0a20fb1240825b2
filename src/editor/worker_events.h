// What the worker's events do to the editor: the bank, the unit's copy, the
// marks, busy, the status line, the log and the live values.
#pragma once

#include "editor/editor_state.h"
#include "editor/reports.h"

#include <cstddef>
#include <string>
#include <vector>

namespace padloom {

void apply_event(EditorApp& app, WorkerEvent event);
// Between frames: every event that has arrived, then a file dialog's answer;
// a channel hint that is no longer true goes.
void apply_waiting_events(EditorApp& app);

// "preset 1, preset 3"
std::string preset_list_text(const std::vector<std::size_t>& indices);
// "preset 3" or "presets 1–16", "presets 2, 5, 9–12": short enough for the status line.
std::string presets_in_few_words(std::vector<std::size_t> indices);
// The unit plays a written preset once it is selected on the unit again.
std::string reselect_advice(std::size_t written);

} // namespace padloom
