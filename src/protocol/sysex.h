// The controller's SysEx frame, checksum and parameter blocks: encoding a preset
// into its ten messages, and checking and storing received messages.
#pragma once

#include "midi_wire.h"
#include "preset.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

// One complete message, F0 through F7.
using SysexMessage = std::vector<std::uint8_t>;

// The controller's maker, as its own messages and its identity reply name it.
inline constexpr std::array<std::uint8_t, 3> MANUFACTURER_ID{0x00, 0x20, 0x08};
inline constexpr std::array<std::uint8_t, 6> DEVICE_HEADER =
    joined(std::array{SYSEX_START}, MANUFACTURER_ID, std::array<std::uint8_t, 2>{0x10, 0x7F});
inline constexpr std::uint8_t DUMP_COMMAND = 0x00;
inline constexpr std::array<std::uint8_t, 9> DUMP_REQUEST =
    joined(DEVICE_HEADER, std::array<std::uint8_t, 3>{DUMP_COMMAND, 0x01, SYSEX_END});

inline constexpr std::uint8_t SETTINGS_COMMAND = 11;
inline constexpr std::uint8_t REPLY_GAVE_UP = 0x7D;
inline constexpr std::uint8_t REPLY_REJECT = 0x7E;
inline constexpr std::uint8_t REPLY_ACCEPT = 0x7F;

// Names a ControlRecord field by its byte index.
enum class RecordField : std::uint8_t { Channel = 0, Kind = 1, High = 2, Low = 3, Number = 4 };

struct ParameterBlock {
    std::size_t first_slot;
    std::size_t slot_count;
    bool packed; // values travel as pairs of 4-bit halves
    std::uint8_t command;
    RecordField field;
};

// In sending (and storing) order.
inline constexpr std::array<ParameterBlock, 9> PARAMETER_BLOCKS{{
    {0, 28, false, 2, RecordField::Channel},
    {0, 28, true, 3, RecordField::Kind},
    {0, 28, false, 4, RecordField::High},
    {0, 28, false, 5, RecordField::Low},
    {28, 32, false, 6, RecordField::Channel},
    {28, 32, true, 7, RecordField::Kind},
    {28, 32, false, 8, RecordField::Number},
    {28, 32, false, 9, RecordField::High},
    {28, 32, false, 10, RecordField::Low},
}};

enum class MessageError { NotForDevice, BadFrame, BadChecksum, BadPreset, BadCommand };

// (-sum) & 0x7F over the covered bytes (command through the last data byte).
std::uint8_t checksum(std::span<const std::uint8_t> covered);

SysexMessage frame_message(std::uint8_t command, std::uint8_t preset_number,
                           std::span<const std::uint8_t> data);

std::vector<std::uint8_t> pack_nibbles(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> unpack_nibbles(std::span<const std::uint8_t> halves);

// The ten messages of one preset in sending order; preset_number is index + 1.
std::vector<SysexMessage> encode_preset(const Preset& preset, std::uint8_t preset_number);
// The same ten messages appended back to back, as a .syx file holds them.
void append_preset(std::vector<std::uint8_t>& bytes, const Preset& preset,
                   std::uint8_t preset_number);

bool is_device_message(std::span<const std::uint8_t> message);
bool is_parameter_block(std::span<const std::uint8_t> message);

// Checks frame, checksum, preset number (1..presets) and command in that
// order, storing nothing: the preset number apply_message would change, or
// the reason it would refuse the message.
tl::expected<std::uint8_t, MessageError> check_message(std::span<const std::uint8_t> message,
                                                       std::size_t presets = PRESET_COUNT);

// Checks as check_message does and stores nothing unless all pass. Returns the
// preset number (1-based) that changed.
tl::expected<std::uint8_t, MessageError> apply_message(std::span<Preset> bank,
                                                       std::span<const std::uint8_t> message);

SysexMessage accept_reply(std::uint8_t preset_number);
SysexMessage reject_reply(std::uint8_t preset_number);
// Whether `message` is the short message accept_reply or reject_reply (by
// `command`) makes for that preset number, byte for byte.
bool is_reply_to(std::span<const std::uint8_t> message, std::uint8_t command,
                 std::uint8_t preset_number);

} // namespace padloom
