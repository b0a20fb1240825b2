// What the MIDI worker reports back. Texts are worded for the user and shown as sent.
#pragma once

#include "protocol/preset.h"

#include <array>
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
// A message the unit sent outside a transaction's replies, as received: its
// first bytes and its whole length. Feeds the activity view.
struct Incoming {
    std::array<std::uint8_t, 3> bytes{};
    std::size_t length = 0;
};
// The connection ended by itself: the unit's ports went away, or the MIDI
// service stopped. The text says which.
struct Unplugged {
    std::string text;
};
// How far the running read or write is: blocks done of all the command's blocks
// (a write counts its messages and then the 160 blocks of the read-back).
struct Progress {
    std::size_t done = 0;
    std::size_t total = 0;
};
} // namespace event

using WorkerEvent =
    std::variant<event::Connected, event::NotFound, event::Firmware, event::Status,
                 event::PresetsRead, event::VerifyResult, event::Error, event::NoteOn,
                 event::ControlChange, event::Log, event::Incoming, event::Progress,
                 event::Unplugged>;

} // namespace padloom
