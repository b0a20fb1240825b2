// Keys that work anywhere in the window: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y
// redo, Ctrl+S saves, Ctrl+O loads, Ctrl+R reads when reading is possible;
// Escape closes an open list, or else clears the selection.
// A text field being typed in keeps these keys (its own undo and Escape among them).
#pragma once

#include "editor/editor_state.h"

namespace padloom {

// The window backend reports letter keys by the ASCII codes of their capitals.
inline constexpr int KEY_R = 'R';
inline constexpr int KEY_O = 'O';
inline constexpr int KEY_S = 'S';
inline constexpr int KEY_Y = 'Y';
inline constexpr int KEY_Z = 'Z';

enum class EscapeMeans { Nothing, CloseList, ClearSelection };

// What Escape does outside its own handlers: a field being typed into puts its
// value back and an open question answers Cancel, each by itself, and the
// selection stays; an open list closes first; otherwise the selection goes.
EscapeMeans escape_means(const EditorApp& app, bool typing, bool list_open);

// Nothing selected: the inspector shows its hint; the window asks the same of
// a click on the surface beside every control.
void clear_selection(EditorApp& app);

void keyboard_shortcuts(EditorApp& app);

} // namespace padloom
