// What the program keeps between runs: the note naming, the window's place and
// size, and the right panel's width. They live in a section of ImGui's settings
// text, in the user's configuration folder for Padloom.
#pragma once

#include "app/editor_app.h"

#include <filesystem>
#include <optional>
#include <string>

namespace padloom {

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

struct StoredSettings {
    std::optional<std::string> c3_is_60;        // exactly as stored
    std::optional<std::string> select_by_touch; // exactly as stored
    std::optional<WindowGeometry> window;
    std::optional<float> right_panel_width;
    bool operator==(const StoredSettings&) const = default;
};

// True without a stored value; otherwise true exactly when the text is "1".
bool c3_is_60_from(const std::optional<std::string>& stored);
// False without a stored value; otherwise true exactly when the text is "1".
bool select_by_touch_from(const std::optional<std::string>& stored);

// $XDG_CONFIG_HOME/Padloom or ~/.config/Padloom; none when neither can be found.
std::optional<std::filesystem::path> settings_folder();
inline constexpr const char* SETTINGS_FILE_NAME = "imgui.ini";

// Registers the "[Padloom][Settings]" section with the current ImGui context;
// reading fills `settings`, writing saves it. `settings` must outlive the context.
void register_settings_handler(StoredSettings& settings);

// Reads the settings text into the current context; a missing, unreadable or
// damaged file leaves the defaults.
void load_settings_file(const std::filesystem::path& file);
// Writes the whole settings text; false (with a note on standard error) on failure.
bool write_settings_file(const std::filesystem::path& file);

// Records the application's stored values ("1" or "0" for the naming and for
// select by touch) and the window's place; marks the settings for the next
// periodic save when anything changed.
void save_settings(const EditorApp& app, std::optional<WindowGeometry> window,
                   StoredSettings& settings);

} // namespace padloom
