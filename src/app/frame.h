// The per-frame update: apply every waiting worker event, then lay out the window.
#pragma once

#include "app/editor_app.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace padloom {

void update(EditorApp& app);
void apply_event(EditorApp& app, WorkerEvent event);
void push_log(EditorApp& app, std::string text);
std::string preset_list_text(const std::vector<std::size_t>& indices);

} // namespace padloom
