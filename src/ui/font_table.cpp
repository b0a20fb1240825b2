#include "ui/font_table.h"

#include "ui/style.h"

#include <cmath>

namespace padloom {

namespace {

// GUI thread only. The atlas the table belongs to, so a table left over from
// another ImGui context is never used.
std::vector<BakedFont> baked;
const ImFontAtlas* baked_atlas = nullptr;

// A later atlas may reuse the address of a destroyed one; its fonts then differ.
bool table_matches(const ImFontAtlas* atlas) {
    return atlas == baked_atlas && !baked.empty() &&
           atlas->Fonts.Size == static_cast<int>(baked.size()) &&
           atlas->Fonts[0] == baked.front().font && atlas->Fonts.back() == baked.back().font;
}

} // namespace

void install_font_table(const ImFontAtlas& atlas, const std::vector<BakedFont>& table,
                        bool system) {
    baked = table;
    baked_atlas = &atlas;
    // The atlas was cleared and rebuilt: a default from before points at a freed
    // font. Without system fonts the atlas's first font (the built-in one) serves.
    ImGui::GetIO().FontDefault = system ? font_at(FontFace::Regular, TEXT_BODY) : nullptr;
}

ImFont* font_at(FontFace face, float size) {
    ImGuiIO& io = ImGui::GetIO();
    if (!table_matches(io.Fonts)) return io.FontDefault ? io.FontDefault : ImGui::GetFont();
    const BakedFont* best = nullptr;
    float best_distance = 0.0f;
    for (const BakedFont& entry : baked) {
        if (entry.face != face) continue;
        const float distance = std::fabs(entry.size - size);
        // On a tie the larger size wins: shrinking blurs less than enlarging.
        if (!best || distance < best_distance ||
            (distance == best_distance && entry.size > best->size)) {
            best = &entry;
            best_distance = distance;
        }
    }
    return best ? best->font : ImGui::GetFont();
}

} // namespace padloom
