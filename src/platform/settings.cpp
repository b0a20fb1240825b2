/*
 * Locates the user's configuration folder and copies the application's current choices into the
 * stored settings, asking for a save only when a value changed.
 */
#include "platform/settings.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace padloom {

std::optional<std::filesystem::path> settings_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "Padloom";
    const char* home = std::getenv("HOME");
    // An unset or relative HOME falls back to the password database, whose entry must be absolute
    // too.
    if (!home || home[0] != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home) / ".config" / "Padloom";
}

void save_settings(const EditorApp& app, std::optional<WindowGeometry> window,
                   StoredSettings& settings) {
    // Working on a copy keeps what is not set here, such as view_scale, and lets one comparison
    // detect a change.
    StoredSettings now = settings;
    now.c3_is_60.emplace(1, app.c3_is_60 ? '1' : '0');
    now.select_by_touch.emplace(1, app.select_by_touch ? '1' : '0');
    now.right_panel_width = app.right_panel_width;
    if (window) now.window = window;
    if (now == settings) return;
    settings = std::move(now);
    ImGui::MarkIniSettingsDirty();
}

} // namespace padloom
