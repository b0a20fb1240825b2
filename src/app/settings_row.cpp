// Placeholder until the preset editor lands.
#include "panels.h"

namespace padloom {

void settings_row(EditorApp&) {}

} // namespace padloom
