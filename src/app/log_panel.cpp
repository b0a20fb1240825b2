// Placeholder until the preset editor lands.
#include "panels.h"

namespace padloom {

void log_panel(const EditorApp&) {}

} // namespace padloom
