// The fonts the window draws with, by face and size. The platform bakes them
// into the toolkit's atlas and hands the table over; panels look fonts up here.
#pragma once

#include <imgui.h>

#include <vector>

namespace padloom {

enum class FontFace { Regular, Strong, Mono };

struct BakedFont {
    FontFace face;
    float size; // in points
    ImFont* font;
};

// GUI thread: `table` (the fonts baked into `atlas`) serves font_at from now on;
// `system` false when only the toolkit's built-in font was baked.
void install_font_table(const ImFontAtlas& atlas, const std::vector<BakedFont>& table, bool system);

// The baked font closest to `size` for that face; the toolkit's default font when
// nothing was baked (as in tests without a renderer). Draw with the exact size.
ImFont* font_at(FontFace face, float size);

} // namespace padloom
