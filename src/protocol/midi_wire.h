// MIDI's own bytes, as the program, its MIDI layer and the simulated unit all
// read and write them: the ends of a SysEx, the real-time messages that may come
// between any two bytes, the channel messages the unit plays, and the universal
// identity request with the reply that answers it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace padloom {

inline constexpr std::uint8_t SYSEX_START = 0xF0;
inline constexpr std::uint8_t SYSEX_END = 0xF7;
// From here up, one-byte real-time messages (clock, start, stop, active sensing).
inline constexpr std::uint8_t REAL_TIME_FIRST = 0xF8;
inline constexpr std::uint8_t TIMING_CLOCK = 0xF8;

// A channel message's kind, the status byte's upper half; the lower half is
// the channel, from 0.
inline constexpr std::uint8_t NOTE_OFF_KIND = 0x8;
inline constexpr std::uint8_t NOTE_ON_KIND = 0x9;
inline constexpr std::uint8_t KEY_PRESSURE_KIND = 0xA;
inline constexpr std::uint8_t CONTROL_CHANGE_KIND = 0xB;
inline constexpr std::uint8_t PROGRAM_CHANGE_KIND = 0xC;
inline constexpr std::uint8_t CHANNEL_PRESSURE_KIND = 0xD;
inline constexpr std::uint8_t PITCH_BEND_KIND = 0xE;

// The parts one after another, for a message made of named pieces.
template <std::size_t... Sizes>
constexpr std::array<std::uint8_t, (Sizes + ...)>
joined(const std::array<std::uint8_t, Sizes>&... parts) {
    std::array<std::uint8_t, (Sizes + ...)> bytes{};
    std::size_t at = 0;
    (
        (void)[&] {
            for (const std::uint8_t byte : parts) bytes[at++] = byte;
        }(),
        ...);
    return bytes;
}

// Universal non-real-time SysEx to every device (7E 7F), general information (06).
inline constexpr std::array<std::uint8_t, 4> GENERAL_INFORMATION{SYSEX_START, 0x7E, 0x7F, 0x06};
inline constexpr std::array<std::uint8_t, 6> IDENTITY_REQUEST =
    joined(GENERAL_INFORMATION, std::array<std::uint8_t, 2>{0x01, SYSEX_END});
inline constexpr std::array<std::uint8_t, 5> IDENTITY_REPLY_START =
    joined(GENERAL_INFORMATION, std::array<std::uint8_t, 1>{0x02});
// After the start, the maker (three bytes), the family and the model (two each),
// then the four bytes of the revision.
inline constexpr std::size_t IDENTITY_REVISION_AT = 12;
inline constexpr std::size_t IDENTITY_REVISION_BYTES = 4;

} // namespace padloom
