// What the MIDI worker reports back. Texts are worded for the user and shown as sent.
#pragma once

#include "protocol/preset.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace padloom {

namespace event {
struct Connected {
    std::string port_name;
};
struct NotFound {};
struct Firmware {
    std::string version; // UTF-8
};
struct Status {
    std::string text;
};
struct PresetsRead {
    PresetBank presets;
};
struct VerifyResult {
    PresetBank presets;
    std::vector<std::size_t> differing; // written indices whose read-back differs, in write order
};
struct Error {
    std::string text;
};
struct NoteOn {
    std::uint8_t note = 0;
    std::uint8_t channel = 1; // 1..16
};
struct ControlChange {
    std::uint8_t controller = 0;
    std::uint8_t value = 0;
    std::uint8_t channel = 1; // 1..16
};
struct Log {
    std::string text;
};
} // namespace event

using WorkerEvent =
    std::variant<event::Connected, event::NotFound, event::Firmware, event::Status,
                 event::PresetsRead, event::VerifyResult, event::Error, event::NoteOn,
                 event::ControlChange, event::Log>;

} // namespace padloom
