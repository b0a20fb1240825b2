// The program's colours as plain red-green-blue values, the pad row colours and
// the one colour operation the editor needs (blend). Pure: no toolkit calls.
#pragma once

#include <array>
#include <cstdint>

namespace padloom {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

constexpr Rgb rgb(std::uint32_t hex) {
    return Rgb{static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
               static_cast<std::uint8_t>(hex)};
}

// Opaque colour in the toolkit's packed form (IM_COL32 layout: A B G R from the top byte).
constexpr std::uint32_t packed(Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | c.r;
}

namespace colour {
inline constexpr Rgb PANEL = rgb(0x1C1813);
inline constexpr Rgb BACKDROP = rgb(0x15120E);
inline constexpr Rgb BODY = rgb(0x26211A);
inline constexpr Rgb HOVER = rgb(0x322C23);
inline constexpr Rgb BRONZE = rgb(0x6A592B);
inline constexpr Rgb OLIVE = rgb(0x78652C);
inline constexpr Rgb WELL = rgb(0x100D0A);
inline constexpr Rgb RULE = rgb(0x3E372C);
inline constexpr Rgb BRASS = rgb(0xA58A3E);
inline constexpr Rgb AMBER = rgb(0xE9C24A);
inline constexpr Rgb TEAL = rgb(0x3FC1B0);
inline constexpr Rgb TEXT = rgb(0xF1EAD9);
inline constexpr Rgb MUTED = rgb(0xA89C86);
inline constexpr Rgb INK = rgb(0x1C1710);
inline constexpr Rgb GREY = rgb(0x786E5F);
inline constexpr Rgb GREEN = rgb(0x78D696);
inline constexpr Rgb RED = rgb(0xFF7869);
inline constexpr Rgb CORAL = rgb(0xE86852);
inline constexpr Rgb BLUE = rgb(0x6292F0);
inline constexpr Rgb BLUE_LIGHT = rgb(0x94B1E8);
inline constexpr Rgb BLUE_DIM = rgb(0x475F90);
inline constexpr Rgb HALO = rgb(0x4A3E1D);
} // namespace colour

// Pads 1-4, 5-8, 9-12, 13-16: indexed by pad index / 4.
inline constexpr std::array<Rgb, 4> PAD_ROW_COLOURS{rgb(0xECA03A), rgb(0xE86852), rgb(0xD65492),
                                                    rgb(0x9270F0)};

// Each channel moves the fraction f from `from` towards `to`, rounded half up, within 0..255.
Rgb blend(Rgb from, Rgb to, double f);

} // namespace padloom
