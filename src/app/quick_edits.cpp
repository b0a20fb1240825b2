// Placeholder until the preset editor lands.
#include "panels.h"

namespace padloom {

void quick_edits(EditorApp&) {}

} // namespace padloom
