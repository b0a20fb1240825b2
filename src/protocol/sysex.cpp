/*
 * Translates presets into the device's messages and back. Encoding goes through for_each_message,
 * which walks PARAMETER_BLOCKS, gathers one field over a run of slots and passes the data on to be
 * framed by append_frame. Decoding uses the same table: check_message does the checking, and
 * apply_message writes to the bank only after it has passed. Both directions share the table and
 * FIELD_MEMBERS, so a change to either alters what is sent and what is stored alike.
 */
#include "sysex.h"

#include <algorithm>

namespace padloom {

namespace {

// Six header bytes, a command, an argument and F7. It is also the least is_device_message accepts,
// which lets later code read bytes 6 to 8 without another size check.
constexpr std::size_t SHORT_MESSAGE_SIZE = 9;
constexpr std::size_t FRAME_OVERHEAD = 11; // header, command, preset, length, checksum, F7

// Indexed by RecordField, which numbers the fields in record order.
constexpr std::array<std::uint8_t ControlRecord::*, 5> FIELD_MEMBERS{
    &ControlRecord::channel, &ControlRecord::kind, &ControlRecord::high, &ControlRecord::low,
    &ControlRecord::number};

// The longest data of any message: 32 kinds of the pad layers, packed.
constexpr std::size_t MAX_DATA = 64;
using DataBuffer = std::array<std::uint8_t, MAX_DATA>;

// Writes two halves per byte, high half first; returns the end of what it wrote.
std::uint8_t* pack_to(std::span<const std::uint8_t> bytes, std::uint8_t* out) {
    // 145 (0x91) becomes 09 01. Each half is below 0x10, so values over 127 can travel as MIDI
    // data. The output needs room for twice the input.
    for (std::uint8_t byte : bytes) {
        *out++ = static_cast<std::uint8_t>(byte >> 4);
        *out++ = static_cast<std::uint8_t>(byte & 0x0F);
    }
    return out;
}

std::size_t pack_into(std::span<const std::uint8_t> bytes, DataBuffer& buffer) {
    return static_cast<std::size_t>(pack_to(bytes, buffer.data()) - buffer.data());
}

// Calls emit(command, data) for the ten messages of a preset in sending order.
// The data lives in one buffer that each call overwrites.
template <class Emit> void for_each_message(const Preset& preset, Emit emit) {
    DataBuffer data;
    std::array<std::uint8_t, 32> values;
    for (const auto& block : PARAMETER_BLOCKS) {
        const auto member = FIELD_MEMBERS[static_cast<std::size_t>(block.field)];
        for (std::size_t i = 0; i < block.slot_count; ++i) {
            values[i] = preset.controls[block.first_slot + i].*member;
        }
        const std::span<const std::uint8_t> fields(values.data(), block.slot_count);
        if (block.packed) {
            emit(block.command,
                 std::span<const std::uint8_t>(data.data(), pack_into(fields, data)));
        } else {
            // An unpacked value has seven bits on the wire: 200 would go out as 72, so these
            // fields survive a round trip only within 0..127.
            for (std::size_t i = 0; i < fields.size(); ++i) data[i] = fields[i] & 0x7F;
            emit(block.command, std::span<const std::uint8_t>(data.data(), fields.size()));
        }
    }
    // The order is part of the format, as apply_message reads the same five positions back. A
    // transpose of -3 is sent as 253, packed as 0F 0D.
    const std::array<std::uint8_t, 5> settings{
        preset.channel, static_cast<std::uint8_t>(preset.transpose), preset.velocity_curve,
        preset.pressure, preset.velocity_mode};
    emit(SETTINGS_COMMAND, std::span<const std::uint8_t>(data.data(), pack_into(settings, data)));
}

void append_frame(std::vector<std::uint8_t>& bytes, std::uint8_t command,
                  std::uint8_t preset_number, std::span<const std::uint8_t> data) {
    // Kept as an offset because resize may move the storage; the write pointer is taken only
    // afterwards. For the same reason data must not point into bytes.
    const std::size_t start = bytes.size();
    bytes.resize(start + data.size() + FRAME_OVERHEAD);
    std::uint8_t* out = bytes.data() + start;
    out = std::copy(DEVICE_HEADER.begin(), DEVICE_HEADER.end(), out);
    std::uint8_t* const covered = out;
    *out++ = command;
    *out++ = preset_number;
    *out++ = static_cast<std::uint8_t>(data.size());
    out = std::copy(data.begin(), data.end(), out);
    const std::uint8_t sum = checksum({covered, out});
    out[0] = sum;
    out[1] = SYSEX_END;
}

const ParameterBlock* find_block(std::uint8_t command) {
    for (const auto& block : PARAMETER_BLOCKS) {
        if (block.command == command) return &block;
    }
    return nullptr;
}

std::uint8_t unpack_pair(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint8_t>((high << 4) | (low & 0x0F));
}

SysexMessage short_message(std::uint8_t command, std::uint8_t argument) {
    SysexMessage message(DEVICE_HEADER.begin(), DEVICE_HEADER.end());
    message.push_back(command);
    // A byte with the top bit set would end the SysEx on the wire.
    message.push_back(argument & 0x7F);
    message.push_back(SYSEX_END);
    return message;
}

} // namespace

std::uint8_t checksum(std::span<const std::uint8_t> covered) {
    // The covered bytes plus the checksum add up to a multiple of 128: a sum of 200 gives 56, and
    // 200 + 56 = 256.
    unsigned sum = 0;
    for (std::uint8_t byte : covered) sum += byte;
    return static_cast<std::uint8_t>((0u - sum) & 0x7Fu);
}

// The data may hold at most 127 bytes, since its size goes into one length byte that must stay
// below 0x80.
SysexMessage frame_message(std::uint8_t command, std::uint8_t preset_number,
                           std::span<const std::uint8_t> data) {
    SysexMessage message;
    append_frame(message, command, preset_number, data);
    return message;
}

std::vector<std::uint8_t> pack_nibbles(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> halves(bytes.size() * 2);
    pack_to(bytes, halves.data());
    return halves;
}

std::vector<std::uint8_t> unpack_nibbles(std::span<const std::uint8_t> halves) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(halves.size() / 2);
    // A lone half at the end is dropped, so five halves give two bytes.
    for (std::size_t i = 0; i + 1 < halves.size(); i += 2) {
        bytes.push_back(unpack_pair(halves[i], halves[i + 1]));
    }
    return bytes;
}

std::vector<SysexMessage> encode_preset(const Preset& preset, std::uint8_t preset_number) {
    std::vector<SysexMessage> messages;
    messages.reserve(PARAMETER_BLOCKS.size() + 1);
    for_each_message(preset, [&](std::uint8_t command, std::span<const std::uint8_t> data) {
        messages.push_back(frame_message(command, preset_number, data));
    });
    return messages;
}

// Writes into the caller's vector without the separate vector per message that encode_preset
// makes. A preset adds 342 data bytes and 10 x 11 of framing, 452 in all.
void append_preset(std::vector<std::uint8_t>& bytes, const Preset& preset,
                   std::uint8_t preset_number) {
    for_each_message(preset, [&](std::uint8_t command, std::span<const std::uint8_t> data) {
        append_frame(bytes, command, preset_number, data);
    });
}

bool is_device_message(std::span<const std::uint8_t> message) {
    return message.size() >= SHORT_MESSAGE_SIZE &&
           std::equal(DEVICE_HEADER.begin(), DEVICE_HEADER.end(), message.begin());
}

// Commands 2..11 pass, which leaves out the dump request and the short replies. A block with a
// wrong checksum still counts as one here.
bool is_parameter_block(std::span<const std::uint8_t> message) {
    return is_device_message(message) && message[6] >= 2 && message[6] <= SETTINGS_COMMAND;
}

tl::expected<std::uint8_t, MessageError> check_message(std::span<const std::uint8_t> message,
                                                       std::size_t presets) {
    if (!is_device_message(message)) return tl::unexpected(MessageError::NotForDevice);

    const std::size_t length = message[8];
    // A length of 28 requires exactly 39 bytes. The checksum step below indexes by length and
    // depends on this test.
    if (message.size() != length + FRAME_OVERHEAD || message.back() != SYSEX_END) {
        return tl::unexpected(MessageError::BadFrame);
    }
    // A byte of 80 or more inside the frame cannot travel over MIDI, where it would
    // end the message: no unit sent it, and the unit would never take it whole.
    if (std::any_of(message.begin() + 1, message.end() - 1,
                    [](std::uint8_t byte) { return (byte & 0x80) != 0; })) {
        return tl::unexpected(MessageError::BadFrame);
    }
    if (checksum(message.subspan(6, length + 3)) != message[9 + length]) {
        return tl::unexpected(MessageError::BadChecksum);
    }
    const std::uint8_t preset_number = message[7];
    if (preset_number == 0 || preset_number > presets) {
        return tl::unexpected(MessageError::BadPreset);
    }
    const std::uint8_t command = message[6];
    if (command == SETTINGS_COMMAND) {
        // Settings need all five pairs, as apply_message reads ten bytes unconditionally.
        // Parameter blocks have no such minimum, so a short one passes.
        if (length / 2 < 5) return tl::unexpected(MessageError::BadFrame);
    } else if (find_block(command) == nullptr) {
        return tl::unexpected(MessageError::BadCommand);
    }
    return preset_number;
}

tl::expected<std::uint8_t, MessageError> apply_message(std::span<Preset> bank,
                                                       std::span<const std::uint8_t> message) {
    const auto checked = check_message(message, bank.size());
    if (!checked) return checked;
    const std::uint8_t preset_number = *checked;
    const std::size_t length = message[8];
    const std::uint8_t command = message[6];
    const auto data = message.subspan(9, length);
    // The check leaves a number from 1 to bank.size(), so the index is valid; with an empty bank
    // every number is refused before this point.
    Preset& preset = bank[preset_number - 1];

    // Values are unpacked in place: received blocks are stored without allocating.
    if (command == SETTINGS_COMMAND) {
        const auto setting = [&](std::size_t i) {
            return unpack_pair(data[2 * i], data[2 * i + 1]);
        };
        preset.channel = setting(0);
        preset.transpose = static_cast<std::int8_t>(setting(1));
        preset.velocity_curve = setting(2);
        preset.pressure = setting(3);
        preset.velocity_mode = setting(4);
        return preset_number;
    }

    const ParameterBlock* block = find_block(command); // found: checked above

    const auto member = FIELD_MEMBERS[static_cast<std::size_t>(block->field)];
    ControlRecord* const slots = &preset.controls[block->first_slot];
    if (block->packed) {
        // A short block changes only the slots it carries and leaves the rest as they were: 20
        // data bytes fill 10 slots. Surplus data is ignored.
        const std::size_t count = std::min(block->slot_count, data.size() / 2);
        for (std::size_t i = 0; i < count; ++i) {
            slots[i].*member = unpack_pair(data[2 * i], data[2 * i + 1]);
        }
    } else {
        const std::size_t count = std::min(block->slot_count, data.size());
        // No mask is needed, because check_message refuses a message with a byte of 0x80 or more
        // between F0 and F7.
        for (std::size_t i = 0; i < count; ++i) slots[i].*member = data[i];
    }
    return preset_number;
}

SysexMessage accept_reply(std::uint8_t preset_number) {
    return short_message(REPLY_ACCEPT, preset_number);
}

SysexMessage reject_reply(std::uint8_t preset_number) {
    return short_message(REPLY_REJECT, preset_number);
}

// The number is masked as short_message masks it, so a preset_number of 0x85 matches a reply
// carrying 5. Testing the exact size first keeps the reads of bytes 6 to 8 in range.
bool is_reply_to(std::span<const std::uint8_t> message, std::uint8_t command,
                 std::uint8_t preset_number) {
    return message.size() == DEVICE_HEADER.size() + 3 &&
           std::equal(DEVICE_HEADER.begin(), DEVICE_HEADER.end(), message.begin()) &&
           message[6] == command && message[7] == (preset_number & 0x7F) && message[8] == SYSEX_END;
}

} // namespace padloom
