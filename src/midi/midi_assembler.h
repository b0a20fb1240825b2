// Turns the bytes a MIDI service hands over, in chunks of any size, into whole
// messages. Pure code: no I/O, no clock, no threads; one assembler per stream.
//
// - Real-time bytes (F8-FF) are messages of their own and come out at once,
//   also from the middle of a SysEx or of a channel message.
// - A status byte other than F7 inside an unfinished SysEx ends it: the cut
//   SysEx is dropped and counted, and the byte starts the next message.
// - A SysEx longer than MAX_SYSEX_BYTES is dropped and counted; its bytes are
//   not kept past the limit, so a SysEx that never ends costs bounded memory.
// - Running status is honoured; data bytes with no status to belong to are
//   dropped and counted.
// - Where the service lost bytes, break_stream ends whatever was open, so the
//   pieces on either side of the gap are never joined into one message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace padloom {

// F0 and F7 included.
inline constexpr std::size_t MAX_SYSEX_BYTES = 64 * 1024;

struct AssemblerCounts {
    std::size_t cut_sysex = 0;       // ended by another status byte
    std::size_t oversized_sysex = 0; // longer than MAX_SYSEX_BYTES
    std::size_t cut_short = 0;       // channel or system common message short of data
    std::size_t stray = 0;           // data bytes without a status, F7 without a SysEx, F4, F5

    bool operator==(const AssemblerCounts&) const = default;
};

struct MidiAssembler {
    // The SysEx being collected; empty while none is open or after it grew too long.
    std::vector<std::uint8_t> sysex;
    bool in_sysex = false;
    bool oversized = false;
    // A channel or system common message being collected.
    std::array<std::uint8_t, 3> short_message{};
    std::size_t short_length = 0;    // bytes collected; 0 when none is open
    std::size_t short_expected = 0;  // its whole length
    std::uint8_t running_status = 0; // 0: none
    std::array<std::uint8_t, 1> realtime{};
    AssemblerCounts counts;
};

// Takes one byte; returns the message it completes, or an empty view. The view
// points into the assembler and is valid until the next call.
std::span<const std::uint8_t> assemble_byte(MidiAssembler& assembler, std::uint8_t byte);

// A chunk that is one whole SysEx, F0 to F7 with only data bytes between and
// no longer than MAX_SYSEX_BYTES, taken while no message is open: that message
// (the chunk itself, not copied), and the assembler as assemble_byte would leave
// it after those bytes, without going through them one by one (a service that
// joins SysEx hands them over so). Empty, and nothing taken, for any other chunk.
std::span<const std::uint8_t> assemble_whole_sysex(MidiAssembler& assembler,
                                                   std::span<const std::uint8_t> chunk);

// Bytes went missing before the next chunk: a message still open cannot be
// finished, so it is dropped and counted (a SysEx as cut), and running status,
// which a lost message may have changed, is forgotten.
void break_stream(MidiAssembler& assembler);

// Takes a chunk and calls deliver(std::span<const std::uint8_t>) once per whole
// message, in order.
template <class Deliver>
void assemble(MidiAssembler& assembler, std::span<const std::uint8_t> chunk, Deliver&& deliver) {
    if (const auto whole = assemble_whole_sysex(assembler, chunk); !whole.empty()) {
        deliver(whole);
        return;
    }
    for (std::uint8_t byte : chunk) {
        const auto message = assemble_byte(assembler, byte);
        if (!message.empty()) deliver(message);
    }
}

// Whole bytes of a message with this status byte, status included; 0 for a
// byte that starts no message of fixed length (data, F0, F7, F4, F5).
std::size_t message_length(std::uint8_t status);

} // namespace padloom
