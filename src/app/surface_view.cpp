// Placeholder until the preset editor lands.
#include "panels.h"

namespace padloom {

void surface_view(EditorApp&) {}

} // namespace padloom
