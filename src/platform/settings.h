// What the program keeps between runs: the note naming, the window's place and
// size, the right panel's width and the view scale. They live in a small text
// file of its own in the user's configuration folder for Padloom; the toolkit
// never reads or writes it.
#pragma once

#include "editor/editor_state.h"
#include "editor/stored_choices.h"
#include "platform/paths.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace padloom {

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WindowGeometry&) const = default;
};

struct StoredSettings {
    std::optional<std::string> naming;          // exactly as stored
    std::optional<std::string> select_by_touch; // exactly as stored
    std::optional<WindowGeometry> window;
    std::optional<float> right_panel_width;
    std::optional<float> view_scale; // 0.75..2.0
    bool operator==(const StoredSettings&) const = default;
};

// In settings_folder() (platform/paths.h).
inline constexpr const char* SETTINGS_FILE_NAME = "imgui.ini";

// --- The file (settings_file.cpp) -------------------------------------------
// One "[Padloom][Settings]" section of key=value lines. Reading takes only the
// keys it knows, each value checked on its own; every other line or section
// (such as the toolkit's own, written by earlier versions) is ignored, and is
// gone after the next save. Reading is one pass over at most
// MAX_SETTINGS_BYTES, so no file can stall the start.
inline constexpr std::size_t MAX_SETTINGS_BYTES = std::size_t{4} << 20;

StoredSettings parse_settings(std::string_view text);
std::string settings_text(const StoredSettings& settings);

// A missing file gives the defaults silently; an unreadable, oversized or
// foreign one gives them with a note on standard error. Never waits on a pipe.
StoredSettings load_settings_file(const std::filesystem::path& file);
// Replaces the file whole; false (with a note on standard error) on failure.
bool write_settings_file(const std::filesystem::path& file, const StoredSettings& settings);

// --- Between frames (settings.cpp) -----------------------------------------
// Records the application's stored values ("1" or "0" for the naming) and the
// window's place; marks the settings for the next periodic save when anything changed.
void save_settings(const EditorApp& app, std::optional<WindowGeometry> window,
                   StoredSettings& settings);

} // namespace padloom
