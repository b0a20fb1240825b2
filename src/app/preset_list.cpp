// Placeholder until the preset editor lands.
#include "panels.h"

namespace padloom {

void preset_list_panel(EditorApp&) {}

} // namespace padloom
