// Keys that work anywhere in the window: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y
// redo, Ctrl+S saves, Ctrl+O loads, Ctrl+R reads when reading is possible.
// A text field being typed in keeps these keys (its own undo among them).
#pragma once

#include "editor/editor_app.h"

namespace padloom {

// The window backend reports letter keys by the ASCII codes of their capitals.
inline constexpr int KEY_R = 'R';
inline constexpr int KEY_O = 'O';
inline constexpr int KEY_S = 'S';
inline constexpr int KEY_Y = 'Y';
inline constexpr int KEY_Z = 'Z';

void keyboard_shortcuts(EditorApp& app);

} // namespace padloom
