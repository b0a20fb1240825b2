/*
 * Carries a few program settings in and out of ImGui's settings text. Once
 * register_settings_handler has run, load_settings_file has ImGui parse the file, and read_open
 * and read_line fill the registered StoredSettings. In the other direction, save_settings updates
 * that same struct and marks it dirty, and write_settings_file has ImGui call write_all and puts
 * the text on disk. Registration must come before loading, since ImGui skips sections that have no
 * handler.
 */
#include "app/platform/settings.h"

#include "app/platform/atomic_file.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace padloom {

namespace {

constexpr std::string_view SECTION_TYPE = "Padloom";
constexpr std::string_view SECTION_NAME = "Settings";
constexpr int MAX_WINDOW_SIDE = 32768;

StoredSettings& settings_of(ImGuiSettingsHandler* handler) {
    return *static_cast<StoredSettings*>(handler->UserData);
}

// ImGui passes the pointer returned here to read_line for the section's lines; null makes it skip
// them.
void* read_open(ImGuiContext*, ImGuiSettingsHandler* handler, const char* name) {
    return std::string_view(name) == SECTION_NAME ? handler->UserData : nullptr;
}

std::optional<WindowGeometry> parse_geometry(const char* text) {
    WindowGeometry g;
    char tail = 0;
    // The extra %c catches trailing text: "10,20,800,600" converts four items and passes,
    // "10,20,800,600x" converts five and "10,20,800" three, so both are refused.
    if (std::sscanf(text, "%d,%d,%d,%d%c", &g.x, &g.y, &g.width, &g.height, &tail) != 4)
        return std::nullopt;
    // The position may be negative, as on a screen left of the main one, but is held to the same
    // limit as the size.
    if (g.width <= 0 || g.height <= 0 || g.width > MAX_WINDOW_SIDE || g.height > MAX_WINDOW_SIDE ||
        std::abs(g.x) > MAX_WINDOW_SIDE || std::abs(g.y) > MAX_WINDOW_SIDE)
        return std::nullopt;
    return g;
}

std::optional<float> parse_width(const char* text) {
    char* end = nullptr;
    const float width = std::strtof(text, &end);
    // An empty value leaves end at text, and "250px" leaves it at the "p". strtof also accepts
    // "inf" and "nan", hence the finite check.
    if (end == text || *end != '\0' || !std::isfinite(width) || width < 0.0f || width > 1e5f)
        return std::nullopt;
    return width;
}

// Lines without "=" and unknown keys are ignored. A value that fails to parse clears its field, so
// the setting counts as not stored; if a key is repeated, the last line wins.
void read_line(ImGuiContext*, ImGuiSettingsHandler* handler, void*, const char* line) {
    StoredSettings& settings = settings_of(handler);
    const char* equals = std::strchr(line, '=');
    if (!equals) return;
    const std::string_view key(line, static_cast<std::size_t>(equals - line));
    const char* value = equals + 1;
    if (key == "c3_is_60")
        settings.c3_is_60 = std::string(value);
    else if (key == "select_by_touch")
        settings.select_by_touch = std::string(value);
    else if (key == "window")
        settings.window = parse_geometry(value);
    else if (key == "right_panel_width")
        settings.right_panel_width = parse_width(value);
}

void write_all(ImGuiContext*, ImGuiSettingsHandler* handler, ImGuiTextBuffer* out) {
    const StoredSettings& settings = settings_of(handler);
    out->appendf("[%s][%s]\n", SECTION_TYPE.data(), SECTION_NAME.data());
    // The text is written back as it was read. A line break inside it would end the entry early
    // and let the rest be parsed as a line of its own, so such a value is left out.
    if (settings.c3_is_60 && settings.c3_is_60->find_first_of("\r\n") == std::string::npos)
        out->appendf("c3_is_60=%s\n", settings.c3_is_60->c_str());
    if (settings.select_by_touch &&
        settings.select_by_touch->find_first_of("\r\n") == std::string::npos)
        out->appendf("select_by_touch=%s\n", settings.select_by_touch->c_str());
    if (settings.window)
        out->appendf("window=%d,%d,%d,%d\n", settings.window->x, settings.window->y,
                     settings.window->width, settings.window->height);
    if (settings.right_panel_width)
        out->appendf("right_panel_width=%.1f\n", static_cast<double>(*settings.right_panel_width));
    out->append("\n");
}

} // namespace

bool c3_is_60_from(const std::optional<std::string>& stored) {
    return !stored || *stored == "1";
}

bool select_by_touch_from(const std::optional<std::string>& stored) {
    return stored && *stored == "1";
}

std::optional<std::filesystem::path> settings_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as if it were unset, so the folder never depends on
    // the working directory.
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "Padloom";
    const char* home = std::getenv("HOME");
    // Without an absolute HOME, the home directory comes from the user's password database entry.
    if (!home || home[0] != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home) / ".config" / "Padloom";
}

void register_settings_handler(StoredSettings& settings) {
    ImGuiSettingsHandler handler;
    handler.TypeName = SECTION_TYPE.data();
    // ImGui finds a section's handler by this hash, so it must be computed from the same text as
    // TypeName.
    handler.TypeHash = ImHashStr(SECTION_TYPE.data());
    handler.ReadOpenFn = read_open;
    handler.ReadLineFn = read_line;
    handler.WriteAllFn = write_all;
    handler.UserData = &settings;
    ImGui::GetCurrentContext()->SettingsHandlers.push_back(handler);
}

void load_settings_file(const std::filesystem::path& file) {
    const auto bytes = read_whole_file(file);
    if (!bytes) {
        // A first start has no file; anything else is worth a note.
        if (std::filesystem::exists(file))
            std::fprintf(stderr, "padloom: settings not read (%s); using the defaults\n",
                         bytes.error().c_str());
        // Loading empty text still marks ImGui's settings as loaded, so the first frame does not
        // go on to read its own ini file.
        ImGui::LoadIniSettingsFromMemory("", 0);
        return;
    }
    ImGui::LoadIniSettingsFromMemory(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

bool write_settings_file(const std::filesystem::path& file) {
    std::error_code error;
    // The error code overload keeps a failure from throwing; whether saving worked is judged by
    // replace_file's result.
    std::filesystem::create_directories(file.parent_path(), error);
    std::size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    const auto written = replace_file(
        file, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text), size));
    // Cleared before the result is checked, so a failed save is not retried every frame but waits
    // until the settings are marked dirty again.
    ImGui::GetIO().WantSaveIniSettings = false;
    if (!written) {
        std::fprintf(stderr, "padloom: settings not saved to %s: %s\n", file.c_str(),
                     written.error().c_str());
        return false;
    }
    return true;
}

void save_settings(const EditorApp& app, std::optional<WindowGeometry> window,
                   StoredSettings& settings) {
    StoredSettings now = settings;
    now.c3_is_60.emplace(1, app.c3_is_60 ? '1' : '0');
    now.select_by_touch.emplace(1, app.select_by_touch ? '1' : '0');
    now.right_panel_width = app.right_panel_width;
    // Without a geometry, the one stored earlier is kept.
    if (window) now.window = window;
    // The flags are compared as text, so a stored "yes" counts as changed against "1" or "0" and
    // is rewritten. Equal settings return here and cause no save.
    if (now == settings) return;
    settings = std::move(now);
    ImGui::MarkIniSettingsDirty();
}

} // namespace padloom
