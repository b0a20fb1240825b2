// What the unit has been sending: the last few messages in fixed-size records
// (no text is kept per message, so a busy link costs no allocations), their
// description in words for the activity light's hover text, and the hint that
// explains a pad or knob message no control of the shown preset answers.
#pragma once

#include "midi/events.h"
#include "protocol/note_names.h"
#include "protocol/preset.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace padloom {

inline constexpr std::size_t RECENT_MESSAGES = 6;
inline constexpr std::chrono::milliseconds ACTIVITY_BLINK{120};

struct MidiActivity {
    std::array<event::Incoming, RECENT_MESSAGES> recent{}; // a ring; `next` is the oldest
    std::size_t next = 0;
    std::size_t count = 0;
    std::optional<std::chrono::steady_clock::time_point> last_at;
    // The hint shown (at the right of the preset header, never on the status
    // line, whose result stays), and the message it explains, so that it goes
    // once it is no longer true.
    std::string said;
    std::variant<std::monostate, event::NoteOn, event::ControlChange> said_of;
};

void record_activity(MidiActivity& activity, const event::Incoming& message,
                     std::chrono::steady_clock::time_point now);

// The k-th most recent message (0: the newest); k < count.
const event::Incoming& recent_message(const MidiActivity& activity, std::size_t k);

// One message in words, written into `buffer`: "Note on 36 (C1) vel 100 · ch 1",
// "CC 1 = 64 · ch 1", "Program 5 · ch 1", "SysEx, 17 bytes".
std::string_view describe_message(std::span<char> buffer, const event::Incoming& message,
                                  NoteNaming naming);

// Why a pad hit or a controller move shows nothing on the preset shown, when
// another channel or another preset would have answered it; empty otherwise.
std::string unmatched_note_hint(const PresetBank& bank, std::size_t shown, std::uint8_t note,
                                std::uint8_t channel);
std::string unmatched_controller_hint(const PresetBank& bank, std::size_t shown,
                                      std::uint8_t controller, std::uint8_t channel);

} // namespace padloom
