// The system's fonts baked at the sizes the window draws.
#include "headless_gui.h"
#include "platform/fonts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <imgui.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace padloom {
namespace {

// A frame with a line in `font`, so a font the toolkit cannot draw shows up.
void draw_a_frame_in(ImFont* font) {
    ImGui::NewFrame();
    ImGui::PushFont(font);
    ImGui::TextUnformatted("Drumkit presets\u2026 \u00B7 \u2013");
    ImGui::PopFont();
    ImGui::EndFrame();
}

// Fontconfig with a configuration that lists no font folder, while it lives.
class ScratchFontconfig {
  public:
    ScratchFontconfig()
        : file_(std::filesystem::temp_directory_path() /
                ("padloom-nofonts-" + std::to_string(::getpid()) + ".conf")) {
        std::ofstream(file_) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        if (const char* old = std::getenv("FONTCONFIG_FILE")) old_ = old;
        ::setenv("FONTCONFIG_FILE", file_.c_str(), 1);
    }
    ~ScratchFontconfig() {
        if (old_)
            ::setenv("FONTCONFIG_FILE", old_->c_str(), 1);
        else
            ::unsetenv("FONTCONFIG_FILE");
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    ScratchFontconfig(const ScratchFontconfig&) = delete;
    ScratchFontconfig& operator=(const ScratchFontconfig&) = delete;

  private:
    std::filesystem::path file_;
    std::optional<std::string> old_;
};

class FontsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        atlas = ImGui::GetIO().Fonts;
        loaded = load_fonts(*atlas);
    }
    HeadlessGui gui;
    ImFontAtlas* atlas = nullptr;
    bool loaded = false;
};

TEST_F(FontsTest, BakesEveryFaceAtTheSizesInUse) {
    if (!loaded) GTEST_SKIP() << "no system fonts on this machine";
    ASSERT_TRUE(atlas->IsBuilt());
    struct Case {
        FontFace face;
        float asked, baked;
    };
    const Case cases[] = {
        {FontFace::Regular, 13.5f, 13.5f}, {FontFace::Regular, 11.0f, 11.0f},
        {FontFace::Regular, 8.4f, 8.5f},   {FontFace::Regular, 17.2f, 17.0f},
        {FontFace::Strong, 22.0f, 22.0f},  {FontFace::Strong, 19.0f, 19.0f},
        {FontFace::Mono, 13.0f, 13.0f},    {FontFace::Mono, 10.0f, 10.0f},
        {FontFace::Regular, 40.0f, 22.0f}, {FontFace::Regular, 2.0f, 8.0f},
    };
    for (const Case& c : cases) {
        const ImFont* font = font_at(c.face, c.asked);
        ASSERT_TRUE(font);
        EXPECT_FLOAT_EQ(font->FontSize, c.baked) << static_cast<int>(c.face) << " " << c.asked;
    }
    EXPECT_NE(font_at(FontFace::Regular, 13.5f), font_at(FontFace::Strong, 13.5f));
    EXPECT_NE(font_at(FontFace::Regular, 13.0f), font_at(FontFace::Mono, 13.0f));
    EXPECT_EQ(ImGui::GetIO().FontDefault, font_at(FontFace::Regular, 13.5f));
}

TEST_F(FontsTest, HasTheTypographicCharacters) {
    if (!loaded) GTEST_SKIP() << "no system fonts on this machine";
    for (FontFace face : {FontFace::Regular, FontFace::Strong, FontFace::Mono})
        for (ImWchar c : {ImWchar(0x2026), ImWchar(0x2013), ImWchar(0x00B7)})
            EXPECT_TRUE(font_at(face, 12.0f)->FindGlyphNoFallback(c))
                << static_cast<int>(face) << " U+" << std::hex << c;
}

// The sizes share one copy of each font file; none may stay behind once the
// glyphs are in the texture.
TEST_F(FontsTest, KeepsNoFontFilesAfterBaking) {
    if (!loaded) GTEST_SKIP() << "no system fonts on this machine";
    std::size_t kept = 0;
    for (const ImFontConfig& config : atlas->ConfigData)
        kept += static_cast<std::size_t>(config.FontDataSize);
    EXPECT_EQ(kept, 0u);
    draw_a_frame_in(font_at(FontFace::Strong, 19.0f));
}

// The window opens with a few sizes baked ahead of the window; the whole set
// replaces them between frames, and lookups then find the exact sizes.
TEST(FontsInTwoSteps, OpeningSizesServeUntilTheWholeSetReplacesThem) {
    HeadlessGui gui;
    BakedFonts opening = bake_fonts(1.0f, FontSizes::Opening);
    if (!opening.system_fonts) GTEST_SKIP() << "no system fonts on this machine";
    BakedFonts all = bake_fonts(1.0f, FontSizes::All);
    ASSERT_TRUE(all.system_fonts);
    EXPECT_LT(opening.table.size() * 3, all.table.size()) << "a fraction of the work";
    for (const BakedFont& font : opening.table) {
        const bool in_all =
            std::any_of(all.table.begin(), all.table.end(), [&](const BakedFont& b) {
                return b.face == font.face && b.size == font.size;
            });
        EXPECT_TRUE(in_all) << static_cast<int>(font.face) << " " << font.size;
    }

    // The context keeps (and at its end frees) its own atlas: it gets it back.
    struct Restore {
        ImFontAtlas* own = ImGui::GetIO().Fonts;
        ~Restore() { ImGui::GetIO().Fonts = own; }
    } restore;
    ImGui::GetIO().Fonts = opening.atlas.get();
    use_fonts(opening);
    EXPECT_FLOAT_EQ(font_at(FontFace::Regular, 13.5f)->FontSize, 13.5f);
    EXPECT_FLOAT_EQ(font_at(FontFace::Regular, 9.5f)->FontSize, 10.5f) << "the nearest stands in";
    EXPECT_EQ(font_at(FontFace::Regular, 9.5f)->ContainerAtlas, opening.atlas.get());

    ImGui::GetIO().Fonts = all.atlas.get();
    use_fonts(all);
    opening = {}; // the opening atlas is gone; nothing may point into it
    EXPECT_FLOAT_EQ(font_at(FontFace::Regular, 9.5f)->FontSize, 9.5f);
    EXPECT_EQ(font_at(FontFace::Mono, 12.0f)->ContainerAtlas, all.atlas.get());
    EXPECT_EQ(ImGui::GetIO().FontDefault, font_at(FontFace::Regular, 13.5f));
    draw_a_frame_in(font_at(FontFace::Strong, 19.0f));
}

TEST(FontsWithoutBaking, BuiltInFontHasTheTypographicCharacters) {
    ImFontAtlas atlas;
    const ImFont* font = add_fallback_font(atlas);
    ASSERT_TRUE(font && atlas.IsBuilt());
    for (ImWchar c : {ImWchar(0x2026), ImWchar(0x2013), ImWchar(0x00B7)}) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
        ASSERT_TRUE(glyph) << "U+" << std::hex << c;
        EXPECT_GT(glyph->AdvanceX, 0.0f);
    }
    // The hand-drawn ellipsis has ink: its three dots are opaque in the texture.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    const ImFontGlyph* dots = font->FindGlyphNoFallback(0x2026);
    int ink = 0;
    for (int y = static_cast<int>(dots->V0 * height); y < static_cast<int>(dots->V1 * height); ++y)
        for (int x = static_cast<int>(dots->U0 * width); x < static_cast<int>(dots->U1 * width);
             ++x)
            ink += pixels[4 * (y * width + x) + 3] == 255;
    EXPECT_EQ(ink, 3);
}

TEST(FontsWithoutBaking, FallBackToTheContextsFont) {
    HeadlessGui gui;
    ImGui::NewFrame();
    EXPECT_EQ(font_at(FontFace::Strong, 19.0f), ImGui::GetFont());
    ImGui::EndFrame();
}

// A rebake (a View-scale change) that finds no system font falls back to the
// built-in one: the default font must then be one of the atlas's own, not one
// of the fonts the rebake just freed.
TEST(FontsRebake, FallingBackLeavesNoDefaultFontBehind) {
    HeadlessGui gui;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    if (!load_fonts(atlas, 1.0f)) GTEST_SKIP() << "no system fonts on this machine";
    ASSERT_NE(ImGui::GetIO().FontDefault, nullptr);

    const ScratchFontconfig empty;
    EXPECT_FALSE(load_fonts(atlas, 2.0f));
    const ImFont* fallback = ImGui::GetIO().FontDefault;
    EXPECT_TRUE(fallback == nullptr || atlas.Fonts.contains(const_cast<ImFont*>(fallback)))
        << "the default font points at a freed font";
    draw_a_frame_in(font_at(FontFace::Regular, 13.5f));
}

} // namespace
} // namespace padloom
