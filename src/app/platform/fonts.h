// The system's fonts, baked at every size the program draws, looked up by face and size.
#pragma once

struct ImFont;
struct ImFontAtlas;

namespace padloom {

enum class FontFace { Regular, Strong, Mono };

// Finds the system's proportional, bold and monospace fonts (fontconfig) and bakes
// them into the atlas. False (with a note on standard error) when none is found;
// the toolkit's own font is used then.
// `pixel_scale` is the screen's pixels per point: glyphs are rasterised at
// that many pixels and drawn at their size in points (with io.FontGlobalScale
// 1 / pixel_scale for the toolkit's own text).
bool load_fonts(ImFontAtlas& atlas, float pixel_scale = 1.0f);

// The toolkit's built-in font with the program's glyph ranges; the characters
// it lacks ("…", "–") are drawn into the atlas by hand. Builds the atlas.
ImFont* add_fallback_font(ImFontAtlas& atlas, float pixel_scale = 1.0f);

// The baked font closest to `size` for that face; the toolkit's default font when
// nothing was baked (as in tests without a renderer). Draw with the exact size.
ImFont* font_at(FontFace face, float size);

} // namespace padloom
