// The system's fonts (font_files.h), baked with FreeType at every size the program draws.
#pragma once

#include "ui/font_table.h"

#include <imgui.h>

#include <memory>
#include <vector>

namespace padloom {

// Finds the system's proportional, bold and monospace fonts (font_files.h) and bakes
// them into the atlas. False (with a note on standard error) when none is found;
// the toolkit's own font is used then.
// `pixel_scale` is the screen's pixels per point: glyphs are rasterised at
// that many pixels and drawn at their size in points (with io.FontGlobalScale
// 1 / pixel_scale for the toolkit's own text).
bool load_fonts(ImFontAtlas& atlas, float pixel_scale = 1.0f);

// Fonts baked ahead of the ImGui context, on any thread: start-up bakes them
// while the window and its OpenGL context are being made, and the context is
// then created around `atlas`.
// Which sizes to bake: the few the window opens with (baked in a fraction of
// the time, so they are ready before the window is), or all of them.
enum class FontSizes { Opening, All };

struct BakedFonts {
    std::unique_ptr<ImFontAtlas> atlas;
    std::vector<BakedFont> table;
    bool system_fonts = false; // false: the toolkit's built-in font stands in
    float pixel_scale = 1.0f;
    FontSizes sizes = FontSizes::All;
};
BakedFonts bake_fonts(float pixel_scale, FontSizes which = FontSizes::All);
// GUI thread, once the current context uses `fonts.atlas`: font_at serves them.
void use_fonts(const BakedFonts& fonts);

// The toolkit's built-in font with the program's glyph ranges; the characters
// it lacks ("…", "–") are drawn into the atlas by hand. Builds the atlas.
ImFont* add_fallback_font(ImFontAtlas& atlas, float pixel_scale = 1.0f);

} // namespace padloom
