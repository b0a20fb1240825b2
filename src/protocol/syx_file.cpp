#include "syx_file.h"

#include "sysex.h"

namespace padloom {

namespace {

constexpr std::uint8_t SYSEX_START = 0xF0;
constexpr std::uint8_t SYSEX_END = 0xF7;

void take_message(SyxContents& contents, std::span<const std::uint8_t> message) {
    // Other makers' SysEx and this device's non-block messages count nowhere.
    if (!is_parameter_block(message)) return;
    if (apply_message(contents.presets, message)) {
        ++contents.accepted;
    } else {
        ++contents.rejected;
    }
}

} // namespace

SyxContents parse_syx(std::span<const std::uint8_t> bytes) {
    SyxContents contents;
    // Messages are applied as they complete, which keeps file order without
    // collecting them first. A message under way is just its start offset.
    bool under_way = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == SYSEX_START) {
            under_way = true; // a message cut short by this F0 is dropped
            start = i;
        } else if (under_way && byte == SYSEX_END) {
            take_message(contents, bytes.subspan(start, i + 1 - start));
            under_way = false;
        }
    }
    return contents;
}

std::vector<std::uint8_t> bank_to_syx(const PresetBank& bank) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(bank.size() * 452);
    for (std::size_t index = 0; index < bank.size(); ++index) {
        for (const auto& message :
             encode_preset(bank[index], static_cast<std::uint8_t>(index + 1))) {
            bytes.insert(bytes.end(), message.begin(), message.end());
        }
    }
    return bytes;
}

} // namespace padloom
