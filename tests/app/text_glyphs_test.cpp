// Every character any text of the program uses is baked into its fonts, the
// system's and the toolkit's built-in one alike: none is drawn as "?". The texts
// are taken from the sources themselves, so a new one cannot be forgotten.
#include "headless_gui.h"
#include "platform/fonts.h"
#include "ui/style.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace padloom {
namespace {

// The code after each line's "//" comment is dropped; what is left may hold
// "\uXXXX" escapes and UTF-8 written out.
std::set<char32_t> characters_in(const std::string& source) {
    std::set<char32_t> found;
    std::istringstream lines(source);
    for (std::string line; std::getline(lines, line);) {
        bool in_string = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (!in_string && c == '/' && i + 1 < line.size() && line[i + 1] == '/') break;
            if (c == '"' && (i == 0 || line[i - 1] != '\\')) in_string = !in_string;
            if (!in_string) continue;
            if (c == '\\' && i + 5 < line.size() && line[i + 1] == 'u') {
                found.insert(static_cast<char32_t>(std::stoul(line.substr(i + 2, 4), nullptr, 16)));
            } else if ((static_cast<unsigned char>(c) & 0xE0) == 0xC0 && i + 1 < line.size()) {
                found.insert(((c & 0x1F) << 6) | (line[i + 1] & 0x3F));
            } else if ((static_cast<unsigned char>(c) & 0xF0) == 0xE0 && i + 2 < line.size()) {
                found.insert(((c & 0x0F) << 12) | ((line[i + 1] & 0x3F) << 6) |
                             (line[i + 2] & 0x3F));
            }
        }
    }
    return found;
}

// Each character beyond ASCII, with a file that uses it.
std::map<char32_t, std::string> program_characters() {
    std::map<char32_t, std::string> all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PADLOOM_SOURCE_DIR)) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        for (char32_t c : characters_in(text))
            if (c >= 0x80) all.emplace(c, entry.path().filename().string());
    }
    return all;
}

TEST(TextGlyphs, TheSourcesAreRead) {
    const std::map<char32_t, std::string> all = program_characters();
    EXPECT_TRUE(all.count(0x2026)) << "the ellipsis of \"Write all\u2026\"";
    EXPECT_TRUE(all.count(0x2192)) << "the arrow of the undo step names";
}

TEST(TextGlyphs, TheBuiltInFontHasEveryCharacter) {
    ImFontAtlas atlas;
    const ImFont* font = add_fallback_font(atlas);
    ASSERT_TRUE(font);
    for (const auto& [c, file] : program_characters())
        EXPECT_TRUE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)))
            << "U+" << std::hex << static_cast<unsigned>(c) << " of " << file;
}

TEST(TextGlyphs, TheSystemFontsHaveEveryCharacter) {
    HeadlessGui gui;
    if (!load_fonts(*ImGui::GetIO().Fonts)) GTEST_SKIP() << "no system fonts on this machine";
    for (FontFace face : {FontFace::Regular, FontFace::Strong, FontFace::Mono})
        for (const auto& [c, file] : program_characters())
            EXPECT_TRUE(font_at(face, TEXT_BODY)->FindGlyphNoFallback(static_cast<ImWchar>(c)))
                << static_cast<int>(face) << " U+" << std::hex << static_cast<unsigned>(c) << " of "
                << file;
}

} // namespace
} // namespace padloom
