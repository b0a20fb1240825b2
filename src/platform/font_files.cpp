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

} // namespace

FontFiles system_font_files() {
    // A configuration of our own, released after the look-up, leaves fontconfig's
    // shared state to the toolkits that use it later (GTK's dialogs).
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    FontFiles files;
    files.regular = match_font(config, "sans-serif:weight=regular");
    files.strong = match_font(config, "sans-serif:weight=bold");
    files.mono = match_font(config, "monospace:weight=regular");
    FcConfigDestroy(config);
    return files;
}

} // namespace padloom
