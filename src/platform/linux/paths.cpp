// Places as the XDG base directories and /proc name them.
#include "platform/paths.h"

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace padloom {

// Settings go under an absolute XDG_CONFIG_HOME, else under .config in the home directory; the
// executable's path comes from /proc. Failure gives nullopt.
std::optional<std::filesystem::path> settings_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "Padloom";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        // Points into getpwuid's static storage, which a later call may overwrite.
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home) / ".config" / "Padloom";
}

std::optional<std::filesystem::path> program_file() {
    std::error_code error;
    // With error passed, a failed read sets it instead of throwing.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return self;
}

} // namespace padloom
