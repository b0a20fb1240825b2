// What the MIDI worker reports back. Texts are worded for the user and shown as sent.
#pragma once

#include "base/queue.h"
#include "midi/commands.h"
#include "protocol/preset.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace padloom {

// A whole bank, carried by pointer: an event stays a few words long however
// large a bank is. Reads as the bank it holds.
class SharedBank {
  public:
    SharedBank(PresetBank bank) : bank_(std::make_shared<const PresetBank>(std::move(bank))) {}
    operator const PresetBank&() const { return *bank_; }
    const PresetBank& operator*() const { return *bank_; }
    const Preset& operator[](std::size_t index) const { return (*bank_)[index]; }
    friend bool operator==(const SharedBank& a, const PresetBank& b) { return *a.bank_ == b; }

  private:
    std::shared_ptr<const PresetBank> bank_;
};

// Connected, NotFound and Error say which command they close (CommandKind):
// the worker sets it as it sends them.
namespace event {
struct Connected {
    std::string port_name;
    CommandKind closes = CommandKind::None;
};
struct NotFound {
    CommandKind closes = CommandKind::None;
};
struct Firmware {
    std::string version; // UTF-8
};
struct Status {
    std::string text;
};
struct PresetsRead {
    SharedBank presets;
};
// The unit's bank as it was just before a write that asked to read first.
struct ReadBeforeWrite {
    SharedBank presets;
};
struct VerifyResult {
    SharedBank presets;
    std::vector<std::size_t> differing; // written indices whose read-back differs, in write order
};
struct Error {
    std::string text;
    CommandKind closes = CommandKind::None;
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

using WorkerEvent = std::variant<event::Connected, event::NotFound, event::Firmware, event::Status,
                                 event::PresetsRead, event::ReadBeforeWrite, event::VerifyResult,
                                 event::Error, event::NoteOn, event::ControlChange, event::Log,
                                 event::Incoming, event::Progress, event::Unplugged>;

// Live playing that the window has not taken yet is merged, so that the queue
// stays short however fast the unit plays and however long the window is busy:
// one value per controller (the latest), one hit per note (the latest, in the
// order of the hits) and the last LIVE_MESSAGES_KEPT messages for the activity
// view. Every other event is kept, in order.
inline constexpr std::size_t LIVE_MESSAGES_KEPT = 16;
void join_worker_event(std::deque<WorkerEvent>& waiting, WorkerEvent&& event);
// The worker's event queue, with join_worker_event.
std::pair<Sender<WorkerEvent>, Receiver<WorkerEvent>> make_event_queue();

} // namespace padloom
