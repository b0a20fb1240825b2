// What every input does with the bytes its MIDI service hands over: whole
// messages through the assembler to the input's MessageCallback, and a note
// for the log when data is dropped, once per burst so a broken stream cannot
// flood the log. Runs on the input's delivering thread only.
#pragma once

#include "midi_assembler.h"
#include "midi_backend.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace padloom {

inline constexpr const char* CUT_SYSEX_LOG =
    "Dropped a SysEx message from the unit that another message cut short";
inline constexpr const char* OVERSIZED_SYSEX_LOG =
    "Dropped a SysEx message from the unit longer than 64 KiB";
inline constexpr const char* LOST_MESSAGES_LOG =
    "Dropped MIDI messages from the unit that came faster than they could be taken";

// Drops closer together than this belong to one burst and give one note.
inline constexpr std::chrono::seconds DROP_BURST_GAP{2};

using StreamClock = std::chrono::steady_clock;

// When the last drop was seen; a drop after a quiet gap starts a new burst.
struct DropBursts {
    std::optional<StreamClock::time_point> last_drop;
};

// True when a drop seen at `now` starts a burst and so deserves a note.
bool starts_burst(DropBursts& bursts, StreamClock::time_point now);

class InputStream {
  public:
    explicit InputStream(MessageCallback on_message, NoticeCallback on_notice = {});

    // A chunk of bytes as the service handed it over, received at `now`;
    // without it the clock is read only for a note (on a slow processor a
    // read of the clock per message costs a measurable part of a reply's time).
    void feed(std::span<const std::uint8_t> chunk,
              std::optional<StreamClock::time_point> now = std::nullopt);
    // Messages the service side had to drop before they reached the assembler;
    // whatever message was open when they went missing is dropped with them.
    void lost(std::size_t messages, StreamClock::time_point now);

    // A drop seen elsewhere on this input's thread, noted under the same bursts.
    void note(const char* text, StreamClock::time_point now);

    const AssemblerCounts& counts() const { return assembler_.counts; }

  private:
    MessageCallback on_message_;
    NoticeCallback on_notice_;
    MidiAssembler assembler_;
    DropBursts bursts_;
};

} // namespace padloom
