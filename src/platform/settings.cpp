/*
 * Gathers the values to keep from the editor and the window, before each frame and again at
 * closing.
 */
#include "platform/settings.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace padloom {

void save_settings(const EditorApp& app, std::optional<WindowGeometry> window,
                   StoredSettings& settings) {
    // Starting from the old values keeps view_scale, which is not set here.
    StoredSettings now = settings;
    now.naming = naming_to_stored(app.naming);
    now.select_by_touch.emplace(1, app.select_by_touch ? '1' : '0');
    now.right_panel_width = app.right_panel_width;
    if (window) now.window = window;
    if (now == settings) return;
    settings = std::move(now);
    ImGui::MarkIniSettingsDirty();
}

} // namespace padloom
