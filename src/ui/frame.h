// The per-frame update: apply every waiting worker event, then lay out the window.
#pragma once

#include "editor/editor_state.h"

namespace padloom {

void update(EditorApp& app);

} // namespace padloom
