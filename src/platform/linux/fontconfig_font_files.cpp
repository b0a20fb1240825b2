// The system's fonts as fontconfig names them.
#include "platform/font_files.h"

#include <fontconfig/fontconfig.h>

namespace padloom {

namespace {

std::optional<std::string> match_font(FcConfig* config, const char* pattern_text) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
    if (!pattern) return std::nullopt;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    std::optional<std::string> path;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
        path = reinterpret_cast<const char*>(file);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

// In the order of FontFace.
constexpr std::array<const char*, 3> FACE_PATTERNS{
    "sans-serif:weight=regular",
    "sans-serif:weight=bold",
    "monospace:weight=regular",
};

} // namespace

tl::expected<FontFiles, std::string> system_font_files() {
    // A configuration of our own, released after the look-up, leaves fontconfig's
    // shared state to the toolkits that use it later (GTK's dialogs).
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return tl::unexpected(std::string("fontconfig could not be initialised"));
    FontFiles files;
    for (std::size_t i = 0; i < FACE_PATTERNS.size(); ++i)
        files[i] = match_font(config, FACE_PATTERNS[i]);
    FcConfigDestroy(config);
    return files;
}

} // namespace padloom
