// The connection ended by itself (the unit's ports went away, or the MIDI
// service stopped): the window stops offering what needs the unit.
#pragma once

#include "editor/editor_state.h"

namespace padloom {

void apply_unplugged(EditorApp& app, event::Unplugged unplugged);

} // namespace padloom
