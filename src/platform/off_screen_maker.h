// The window's maker of the printed sheet and the note names, from the
// printing module, with the fonts the window draws with.
#pragma once

#include "editor/off_screen.h"

namespace padloom {

OffScreenMaker off_screen_maker();

} // namespace padloom
