// Starting a write: the one way the application sends presets to the unit.
#pragma once

#include "app/editor_app.h"

#include <cstddef>
#include <vector>

namespace padloom {

// Sends copies of the listed presets, in list order, and remembers them in
// pending_write / pending_copies; sets busy. A closed queue drops the command.
// Refuses, changing nothing, while busy: false then.
bool send_write(EditorApp& app, const std::vector<std::size_t>& indices);

} // namespace padloom
