// The window's areas, each drawn by a free function into the current ImGui window.
#pragma once

#include "editor/editor_state.h"

#include <optional>

namespace padloom {

// Shell
void top_bar(EditorApp& app);
void toolbar(EditorApp& app);
void status_row(const EditorApp& app);
void preset_header(EditorApp& app);
void confirm_dialog(EditorApp& app);
void quit_dialog(EditorApp& app); // "Quit without writing?" while app.quit_asked
// On the status row, drawn over its layout: the activity light on the row from
// row_top to row_bottom, left of the firmware text when it starts at firmware_x;
// the transfer's progress bar under the status line.
void activity_light(EditorApp& app, float row_top, float row_bottom,
                    std::optional<float> firmware_x);
void progress_bar(const EditorApp& app, float status_bottom);

// Preset editor
void preset_list_panel(EditorApp& app);
// The box a slot's name is typed into, while app.slot_rename is set.
void slot_name_box(EditorApp& app, float width);
void surface_view(EditorApp& app);
void settings_row(EditorApp& app);
void inspector_panel(EditorApp& app); // inspector, then quick edits, then log
void quick_edits(EditorApp& app);
void log_panel(const EditorApp& app);

// Beside the inspector, each on its own tab.
void library_panel(EditorApp& app);
// What a library preset row carries when dragged onto a preset row: its entry id.
inline constexpr const char* LIBRARY_PRESET_DRAG = "library preset";
void compare_panel(EditorApp& app);

} // namespace padloom
