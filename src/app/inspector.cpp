// Placeholder until the preset editor lands.
#include "panels.h"

namespace padloom {

void inspector_panel(EditorApp&) {}

} // namespace padloom
