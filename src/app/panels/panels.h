// The window's areas, each drawn by a free function into the current ImGui window.
#pragma once

#include "app/editor_app.h"

namespace padloom {

// Shell
void top_bar(EditorApp& app);
void toolbar(EditorApp& app, bool connected);
void status_row(const EditorApp& app);
void preset_header(const EditorApp& app);
void confirm_dialog(EditorApp& app);
void quit_dialog(EditorApp& app); // "Quit without writing?" while app.quit_asked

// Preset editor
void preset_list_panel(EditorApp& app);
void surface_view(EditorApp& app);
void settings_row(EditorApp& app);
void inspector_panel(EditorApp& app); // inspector, then quick edits, then log
void quick_edits(EditorApp& app);
void log_panel(const EditorApp& app);

} // namespace padloom
