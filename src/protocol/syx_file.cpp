#include "syx_file.h"

#include "sysex.h"

#include <cstring>

namespace padloom {

namespace {

constexpr std::uint8_t SYSEX_START = 0xF0;
constexpr std::uint8_t SYSEX_END = 0xF7;
constexpr std::size_t PRESET_BYTES = 452; // ten messages

void take_message(SyxContents& contents, std::span<const std::uint8_t> message) {
    // Other makers' SysEx and this device's non-block messages count nowhere.
    if (!is_parameter_block(message)) return;
    if (apply_message(contents.presets, message)) {
        ++contents.accepted;
    } else {
        ++contents.rejected;
    }
}

const std::uint8_t* find_byte(const std::uint8_t* from, const std::uint8_t* end,
                              std::uint8_t byte) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found == nullptr ? end : static_cast<const std::uint8_t*>(found);
}

} // namespace

SyxContents parse_syx(std::span<const std::uint8_t> bytes) {
    SyxContents contents;
    const std::uint8_t* const end = bytes.data() + bytes.size();
    const std::uint8_t* at = bytes.data();
    while (at != end) {
        // Bytes outside a message, F7 among them, are skipped up to the next F0.
        const std::uint8_t* start = find_byte(at, end, SYSEX_START);
        if (start == end) break;
        const std::uint8_t* stop = start + 1;
        while (stop != end && *stop != SYSEX_START && *stop != SYSEX_END) ++stop;
        if (stop == end) break; // a message still under way at the end is dropped
        if (*stop == SYSEX_START) {
            at = stop; // the message cut short by this F0 is dropped
            continue;
        }
        take_message(contents, {start, stop + 1});
        at = stop + 1;
    }
    return contents;
}

std::vector<std::uint8_t> bank_to_syx(const PresetBank& bank) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(bank.size() * PRESET_BYTES);
    for (std::size_t index = 0; index < bank.size(); ++index) {
        append_preset(bytes, bank[index], static_cast<std::uint8_t>(index + 1));
    }
    return bytes;
}

} // namespace padloom
