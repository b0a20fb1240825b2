#include "sysex.h"

#include <algorithm>

namespace padloom {

namespace {

constexpr std::size_t SHORT_MESSAGE_SIZE = 9;
constexpr std::size_t FRAME_OVERHEAD = 11; // header, command, preset, length, checksum, F7
constexpr std::uint8_t SYSEX_END = 0xF7;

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

std::uint8_t get_field(const ControlRecord& record, RecordField field) {
    switch (field) {
    case RecordField::Channel:
        return record.channel;
    case RecordField::Kind:
        return record.kind;
    case RecordField::High:
        return record.high;
    case RecordField::Low:
        return record.low;
    case RecordField::Number:
        return record.number;
    }
    return 0;
}

void set_field(ControlRecord& record, RecordField field, std::uint8_t value) {
    switch (field) {
    case RecordField::Channel:
        record.channel = value;
        return;
    case RecordField::Kind:
        record.kind = value;
        return;
    case RecordField::High:
        record.high = value;
        return;
    case RecordField::Low:
        record.low = value;
        return;
    case RecordField::Number:
        record.number = value;
        return;
    }
}

std::uint8_t checksum(std::span<const std::uint8_t> covered) {
    unsigned sum = 0;
    for (std::uint8_t byte : covered) sum += byte;
    return static_cast<std::uint8_t>((0u - sum) & 0x7Fu);
}

SysexMessage frame_message(std::uint8_t command, std::uint8_t preset_number,
                           std::span<const std::uint8_t> data) {
    // Sized once and filled in place: the whole frame is known up front.
    SysexMessage message(data.size() + FRAME_OVERHEAD);
    auto out = std::copy(DEVICE_HEADER.begin(), DEVICE_HEADER.end(), message.begin());
    *out++ = command;
    *out++ = preset_number;
    *out++ = static_cast<std::uint8_t>(data.size());
    out = std::copy(data.begin(), data.end(), out);
    const auto covered =
        std::span<const std::uint8_t>(message).subspan(DEVICE_HEADER.size(), data.size() + 3);
    *out++ = checksum(covered);
    *out = SYSEX_END;
    return message;
}

std::vector<std::uint8_t> pack_nibbles(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> halves;
    halves.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        halves.push_back(static_cast<std::uint8_t>(byte >> 4));
        halves.push_back(static_cast<std::uint8_t>(byte & 0x0F));
    }
    return halves;
}

std::vector<std::uint8_t> unpack_nibbles(std::span<const std::uint8_t> halves) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(halves.size() / 2);
    for (std::size_t i = 0; i + 1 < halves.size(); i += 2) {
        bytes.push_back(unpack_pair(halves[i], halves[i + 1]));
    }
    return bytes;
}

std::vector<SysexMessage> encode_preset(const Preset& preset, std::uint8_t preset_number) {
    std::vector<SysexMessage> messages;
    messages.reserve(PARAMETER_BLOCKS.size() + 1);
    std::vector<std::uint8_t> values;
    for (const auto& block : PARAMETER_BLOCKS) {
        values.clear();
        for (std::size_t i = 0; i < block.slot_count; ++i) {
            values.push_back(get_field(preset.controls[block.first_slot + i], block.field));
        }
        if (block.packed) {
            messages.push_back(frame_message(block.command, preset_number, pack_nibbles(values)));
        } else {
            for (auto& value : values) value &= 0x7F;
            messages.push_back(frame_message(block.command, preset_number, values));
        }
    }
    const std::array<std::uint8_t, 5> settings{
        preset.channel, static_cast<std::uint8_t>(preset.transpose), preset.velocity_curve,
        preset.pressure, preset.velocity_mode};
    messages.push_back(frame_message(SETTINGS_COMMAND, preset_number, pack_nibbles(settings)));
    return messages;
}

bool is_device_message(std::span<const std::uint8_t> message) {
    return message.size() >= SHORT_MESSAGE_SIZE &&
           std::equal(DEVICE_HEADER.begin(), DEVICE_HEADER.end(), message.begin());
}

bool is_parameter_block(std::span<const std::uint8_t> message) {
    return is_device_message(message) && message[6] >= 2 && message[6] <= SETTINGS_COMMAND;
}

tl::expected<std::uint8_t, MessageError> apply_message(std::span<Preset> bank,
                                                       std::span<const std::uint8_t> message) {
    if (!is_device_message(message)) return tl::unexpected(MessageError::NotForDevice);

    const std::size_t length = message[8];
    if (message.size() != length + FRAME_OVERHEAD || message.back() != SYSEX_END) {
        return tl::unexpected(MessageError::BadFrame);
    }
    if (checksum(message.subspan(6, length + 3)) != message[9 + length]) {
        return tl::unexpected(MessageError::BadChecksum);
    }
    const std::uint8_t preset_number = message[7];
    if (preset_number == 0 || preset_number > bank.size()) {
        return tl::unexpected(MessageError::BadPreset);
    }
    const std::uint8_t command = message[6];
    const auto data = message.subspan(9, length);
    Preset& preset = bank[preset_number - 1];

    // Values are unpacked in place: received blocks are stored without allocating.
    if (command == SETTINGS_COMMAND) {
        if (data.size() / 2 < 5) return tl::unexpected(MessageError::BadFrame);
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

    const ParameterBlock* block = find_block(command);
    if (block == nullptr) return tl::unexpected(MessageError::BadCommand);

    const std::size_t available = block->packed ? data.size() / 2 : data.size();
    const std::size_t count = std::min(block->slot_count, available);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t value =
            block->packed ? unpack_pair(data[2 * i], data[2 * i + 1]) : data[i];
        set_field(preset.controls[block->first_slot + i], block->field, value);
    }
    return preset_number;
}

SysexMessage accept_reply(std::uint8_t preset_number) {
    return short_message(REPLY_ACCEPT, preset_number);
}

SysexMessage reject_reply(std::uint8_t preset_number) {
    return short_message(REPLY_REJECT, preset_number);
}

} // namespace padloom
