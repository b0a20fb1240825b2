#include "platform/fonts.h"

#include "platform/font_files.h"
#include "ui/font_table.h"
#include "ui/style.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <imgui.h>
#include <imgui_freetype.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace padloom {

namespace {

// Latin-1 (with the middle dot and the times sign), the dashes, quotes and the
// ellipsis, the arrows of the undo steps' names, and the flat and sharp signs a
// note may be typed with. A test reads every text of the program against these.
constexpr ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201D, 0x2026,
                                    0x2026, 0x2190, 0x2193, 0x266D, 0x266F, 0};

// Every size drawn anywhere: small labels and knob texts 8..12 in half steps,
// body 13.5, pad notes 14..21, headings 19 and 22. The window opens with the
// fixed sizes of its texts and two pad-note sizes; the few texts that fit
// themselves to their room borrow the nearest of those until the rest are in.
std::vector<float> sizes_for(FontFace face, FontSizes which) {
    if (which == FontSizes::Opening) {
        switch (face) {
        case FontFace::Regular:
            return {10.5f, 11.0f, 12.0f, TEXT_BODY, 16.0f, 18.0f, 19.0f, 22.0f};
        case FontFace::Strong:
            return {TEXT_BODY, 19.0f, 22.0f};
        case FontFace::Mono:
            return {10.0f, 13.0f};
        }
    }
    std::vector<float> sizes;
    for (float s = 8.0f; s <= 12.0f; s += 0.5f) sizes.push_back(s);
    sizes.push_back(13.0f);
    sizes.push_back(TEXT_BODY);
    if (face == FontFace::Mono) return sizes;
    for (float s = 14.0f; s <= 22.0f; s += 1.0f) sizes.push_back(s);
    return sizes;
}

using Baked = BakedFont;

// The font file's bytes, only when FreeType can open them (ImGui would assert otherwise).
std::optional<std::vector<unsigned char>> read_usable_font(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    // A font file is well under this; anything larger is not one.
    if (size <= 0 || size > (std::streamoff{64} << 20)) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::nullopt;
    FT_Face face = nullptr;
    const bool usable = FT_New_Memory_Face(library, bytes.data(),
                                           static_cast<FT_Long>(bytes.size()), 0, &face) == 0 &&
                        FT_IS_SCALABLE(face);
    if (face) FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!usable) return std::nullopt;
    return bytes;
}

// In the order of FontFiles.
constexpr std::array<FontFace, 3> FACES{FontFace::Regular, FontFace::Strong, FontFace::Mono};

// The fonts share `bytes`, which must outlive the atlas's build.
void bake_face(ImFontAtlas& atlas, FontFace face, std::vector<unsigned char>& bytes,
               unsigned builder_flags, float pixel_scale, FontSizes which,
               std::vector<Baked>& table) {
    for (float size : sizes_for(face, which)) {
        ImFontConfig config;
        config.FontBuilderFlags = builder_flags;
        std::snprintf(config.Name, sizeof config.Name, "face%d %.1f", static_cast<int>(face),
                      static_cast<double>(size));
        // Rasterised at the screen's pixel size; drawn at `size` points, which the
        // renderer's projection maps back onto those pixels.
        ImFont* font = atlas.AddFontFromMemoryTTF(bytes.data(), static_cast<int>(bytes.size()),
                                                  size * pixel_scale, &config, GLYPH_RANGES);
        // Taken as owned, the data is not copied (a copy per size costs milliseconds
        // each at start-up); it is disowned at once, so the atlas never frees it.
        atlas.ConfigData.back().FontDataOwnedByAtlas = false;
        if (font) table.push_back({face, size, font});
    }
}

// A glyph the built-in font lacks, drawn into the atlas as dots on a grid.
struct HandGlyph {
    ImWchar code;
    int width;
    std::array<const char*, 13> rows; // '#' is ink; rows of the 13-pixel line
};

constexpr std::array<HandGlyph, 5> HAND_GLYPHS{{
    {0x2026, 9, {"", "", "", "", "", "", "", "", "", "", "#  #  # ", "", ""}},
    {0x2013, 7, {"", "", "", "", "", "", "###### ", "", "", "", "", "", ""}},
    {0x2192,
     8,
     {"", "", "", "", "    #   ", "     #  ", "####### ", "     #  ", "    #   ", "", "", "", ""}},
    {0x266F,
     7,
     {"", "", "  # #  ", "  # ## ", "  ###  ", " ## #  ", "  # ## ", "  ###  ", " ## #  ",
      "  # #  ", "", "", ""}},
    {0x266D,
     6,
     {"", " #    ", " #    ", " #    ", " #    ", " # ## ", " ##  #", " #  # ", " # #  ", " ##   ",
      "", "", ""}},
}};

bool fall_back(ImFontAtlas& atlas, const char* reason, float pixel_scale,
               std::vector<Baked>& table) {
    std::fprintf(stderr, "padloom: %s; using the toolkit's built-in font\n", reason);
    atlas.Clear();
    table.clear();
    atlas.FontBuilderIO = nullptr;
    add_fallback_font(atlas, pixel_scale);
    return false;
}

// Touches no ImGui context, so it may run on any thread.
bool bake_into(ImFontAtlas& atlas, float pixel_scale, FontSizes which, std::vector<Baked>& table) {
    atlas.Clear();
    table.clear();
    const tl::expected<FontFiles, std::string> paths = system_font_files();
    if (!paths) return fall_back(atlas, paths.error().c_str(), pixel_scale, table);

    // The files' bytes, shared by all sizes of a face, live until the glyphs are baked.
    std::array<std::vector<unsigned char>, FACES.size()> files;
    for (std::size_t i = 0; i < FACES.size(); ++i) {
        const FontFace face = FACES[i];
        std::optional<std::vector<unsigned char>> bytes;
        if ((*paths)[i]) bytes = read_usable_font(*(*paths)[i]);
        unsigned flags = 0;
        std::vector<unsigned char>* data = nullptr;
        if (bytes) {
            files[i] = std::move(*bytes);
            data = &files[i];
        } else if (i > 0 && !files[0].empty()) {
            // No bold or monospace file: the regular face stands in, emboldened for Strong.
            data = &files[0];
            if (face == FontFace::Strong) flags = ImGuiFreeTypeBuilderFlags_Bold;
        }
        if (!data) return fall_back(atlas, "no usable system font found", pixel_scale, table);
        bake_face(atlas, face, *data, flags, pixel_scale, which, table);
    }

    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    if (!atlas.Build())
        return fall_back(atlas, "the system fonts could not be baked", pixel_scale, table);
    // The glyphs are baked: the font files are not needed again.
    atlas.ClearInputData();
    return true;
}

} // namespace

bool load_fonts(ImFontAtlas& atlas, float pixel_scale) {
    std::vector<Baked> table;
    const bool system = bake_into(atlas, pixel_scale, FontSizes::All, table);
    install_font_table(atlas, table, system);
    return system;
}

BakedFonts bake_fonts(float pixel_scale, FontSizes which) {
    BakedFonts fonts;
    fonts.atlas = std::make_unique<ImFontAtlas>();
    fonts.pixel_scale = pixel_scale;
    fonts.sizes = which;
    fonts.system_fonts = bake_into(*fonts.atlas, pixel_scale, which, fonts.table);
    // The renderer uploads the atlas as RGBA; converted here, off the GUI thread.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    fonts.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    return fonts;
}

void use_fonts(const BakedFonts& fonts) {
    install_font_table(*fonts.atlas, fonts.table, fonts.system_fonts);
}

ImFont* add_fallback_font(ImFontAtlas& atlas, float pixel_scale) {
    // A bitmap font: whole multiples of its 13 pixels only.
    const int k = std::max(1, static_cast<int>(std::lround(pixel_scale)));
    ImFontConfig config;
    config.GlyphRanges = GLYPH_RANGES;
    config.SizePixels = 13.0f * static_cast<float>(k);
    ImFont* font = atlas.AddFontDefault(&config);
    std::array<int, HAND_GLYPHS.size()> rects{};
    for (std::size_t i = 0; i < HAND_GLYPHS.size(); ++i) {
        const HandGlyph& glyph = HAND_GLYPHS[i];
        rects[i] = atlas.AddCustomRectFontGlyph(font, glyph.code, glyph.width * k, 13 * k,
                                                static_cast<float>(glyph.width * k));
    }
    atlas.Build();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    for (std::size_t i = 0; i < HAND_GLYPHS.size(); ++i) {
        const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(rects[i]);
        if (!rect || !pixels) continue;
        for (int y = 0; y < rect->Height; ++y) {
            const char* row = HAND_GLYPHS[i].rows[static_cast<std::size_t>(y / k)];
            const int length = static_cast<int>(std::strlen(row));
            for (int x = 0; x < rect->Width; ++x) {
                unsigned char* pixel = pixels + 4 * ((rect->Y + y) * width + rect->X + x);
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = x / k < length && row[x / k] == '#' ? 255 : 0;
            }
        }
    }
    return font;
}

} // namespace padloom
