// The window's look: the dark style, text sizes, and the state outline that ImGui
// cannot colour per widget state by itself.
#pragma once

struct ImDrawList;
struct ImVec2;

namespace padloom {

inline constexpr float TEXT_SMALL = 11.0f;
inline constexpr float TEXT_BODY = 13.5f;
inline constexpr float TEXT_BUTTON = 13.5f;
inline constexpr float TEXT_HEADING = 19.0f;
inline constexpr float WIDGET_HEIGHT = 26.0f;

// Applies the program's dark style to the current ImGui context, whatever the
// desktop prefers.
void setup_style();

// ImGui draws every frame outline in one colour. Call right after a widget to
// give it the hovered (BRASS) or pressed (AMBER) outline.
void outline_item_state();

// Where to pass a rectangle's corners so that an outline `width` points thick
// lies inside the rectangle on whole pixels: ImGui centres lines half a pixel
// past the points it is given.
float outline_inset(float width);
float to_pixel(float x); // the nearest whole pixel

// A one-point outline in `colour` around [min, max], on whole pixels.
void pixel_outline(ImDrawList& draw_list, ImVec2 min, ImVec2 max, unsigned colour, float rounding);

} // namespace padloom
