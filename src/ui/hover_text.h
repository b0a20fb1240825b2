// Hover texts that explain a control: placed beside the control, never over it,
// and always inside the window.
#pragma once

#include <span>
#include <string_view>

namespace padloom {

struct Box {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

inline constexpr float HOVER_GAP = 4.0f;    // between the control and its text
inline constexpr float HOVER_WRAP = 340.0f; // widest text line, in points

// Where a text of `width` × `height` goes for the control `explained` in the
// window `bounds`: below it when there is room, else above, else to the right,
// else to the left; slid along that side to stay inside the window. A text
// below or above that would cover one of the `clear` boxes (the status line,
// the controls beside the explained one) goes on past it; a side where it
// cannot is passed over. Only a text larger than the room on every side may
// overlap the control.
Box place_hover_text(Box explained, float width, float height, Box bounds,
                     std::span<const Box> clear = {});

// A box no hover text may cover in this frame or the next (the status line,
// which reports what the control just did). Boxes are kept for two frames, as
// a panel drawn after the control registers its box a frame late.
void keep_hover_texts_clear_of(Box box);

// While the pointer is over `explained` (and no mouse button is held), shows
// `text` wrapped at HOVER_WRAP in a tooltip placed by place_hover_text in the
// main viewport. The call reads the toolkit's hover state; call it right after
// the items of the control it explains.
void hover_text(std::string_view text, Box explained, std::span<const Box> clear = {});

// The last item's rectangle, and the union of two.
Box last_item_box();
Box joined(Box a, Box b);

} // namespace padloom
