// The ready-made drum-kit layout for presets 1-6 (banks A-F) and the kit's effect names.
#pragma once

#include "preset.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace padloom {

inline constexpr std::array<std::uint8_t, 6> DRUMKIT_BASE_NOTES{36, 52, 68, 84, 100, 116};

struct KitEffectName {
    std::uint8_t controller;
    std::string_view name;
};

inline constexpr std::array<KitEffectName, 12> KIT_EFFECT_NAMES{{
    {28, "Reverb"},
    {29, "Delay"},
    {30, "Dly time"},
    {31, "Chorus"},
    {32, "Filter"},
    {33, "Drive"},
    {34, "Comp"},
    {35, "Gain"},
    {102, "Verb size"},
    {103, "Dly fdbk"},
    {104, "Reso"},
    {105, "Crush"},
}};

std::optional<std::string_view> kit_effect_name(std::uint8_t controller);

// Pads on base_note + pad index (off beyond 127), knobs on CC 28-35, faders on CC 102-105.
Preset drumkit_preset(std::uint8_t base_note);

} // namespace padloom
