#include "syx_file.h"

#include "sysex.h"

#include <algorithm>
#include <cstring>

namespace padloom {

namespace {

constexpr std::size_t PRESET_BYTES = 452; // ten messages

constexpr std::size_t SETTINGS_DATA = 10; // five settings, packed

// The data length that carries every value of the block `command` sends.
std::size_t full_length(std::uint8_t command) {
    for (const ParameterBlock& block : PARAMETER_BLOCKS)
        if (block.command == command) return block.packed ? 2 * block.slot_count : block.slot_count;
    return SETTINGS_DATA;
}

void take_message(SyxContents& contents, std::span<const std::uint8_t> message) {
    // Other makers' SysEx and this device's non-block messages count nowhere.
    if (!is_parameter_block(message)) return;
    const std::uint8_t command = message[6];
    const std::uint8_t number = message[7];
    PresetInFile* const preset =
        number >= 1 && number <= PRESET_COUNT ? &contents.found[number - 1u] : nullptr;
    if (!apply_message(contents.presets, message)) {
        ++contents.rejected;
        if (preset == nullptr)
            ++contents.unplaced;
        else
            ++preset->damaged;
        return;
    }
    ++contents.accepted;
    // Accepted, so the preset number is in range and the length byte matches.
    if (message[8] < full_length(command)) {
        ++preset->damaged; // the slots it does not carry keep the defaults
        return;
    }
    std::uint8_t& copies = preset->copies[command - 2u];
    if (copies < 0xFF) ++copies;
}

const std::uint8_t* find_byte(const std::uint8_t* from, const std::uint8_t* end,
                              std::uint8_t byte) {
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found == nullptr ? end : static_cast<const std::uint8_t*>(found);
}

} // namespace

bool PresetInFile::whole() const {
    return damaged == 0 &&
           std::all_of(copies.begin(), copies.end(), [](std::uint8_t n) { return n == 1; });
}

bool PresetInFile::mentioned() const {
    return damaged != 0 ||
           std::any_of(copies.begin(), copies.end(), [](std::uint8_t n) { return n != 0; });
}

std::size_t PresetInFile::distinct() const {
    return static_cast<std::size_t>(
        std::count_if(copies.begin(), copies.end(), [](std::uint8_t n) { return n != 0; }));
}

bool SyxContents::whole_bank() const {
    return rejected == 0 &&
           std::all_of(found.begin(), found.end(), [](const PresetInFile& p) { return p.whole(); });
}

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
