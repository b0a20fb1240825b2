// The names General MIDI gives to notes on the percussion channel and to the
// controller numbers, as a sheet or a DAW's note map shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace padloom {

// The drum sound General MIDI plays on channel 10 for notes 35-81.
std::optional<std::string_view> percussion_name(std::uint8_t note);
// The MIDI 1.0 name of a controller number; none for the undefined ones.
std::optional<std::string_view> controller_name(std::uint8_t controller);

} // namespace padloom
