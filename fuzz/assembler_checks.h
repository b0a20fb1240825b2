// Properties the MIDI byte-stream assembler must keep for any input. Shared by
// the libFuzzer target and the unit test that replays its kept inputs.
#pragma once

#include "midi/midi_assembler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace padloom::fuzzing {

using Message = std::vector<std::uint8_t>;

// Empty when the message is one the assembler may hand out, else what is wrong.
inline std::string check_message_form(const Message& m) {
    if (m.empty()) return "an empty message";
    const std::uint8_t status = m.front();
    if (status < 0x80) return "a message that does not start with a status byte";
    if (status == 0xF0) {
        if (m.size() < 2 || m.back() != 0xF7) return "a SysEx without its F7";
        if (m.size() > MAX_SYSEX_BYTES) return "a SysEx over the size limit";
        // The first and last bytes, F0 and F7, are status bytes themselves, so only those between
        // them are tested.
        for (std::size_t i = 1; i + 1 < m.size(); ++i)
            if (m[i] >= 0x80) return "a status byte inside a SysEx";
        return "";
    }
    if (m.size() != message_length(status)) return "a message of the wrong length";
    for (std::size_t i = 1; i < m.size(); ++i)
        if (m[i] >= 0x80) return "a status byte among a message's data";
    return "";
}

// The assembler carries its state from one piece to the next, so a message split across two pieces
// is still put together. The chunk must be at least 1, or the loop would never advance.
inline std::vector<Message> assemble_chunks(std::span<const std::uint8_t> bytes, std::size_t chunk,
                                            MidiAssembler& assembler) {
    std::vector<Message> messages;
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const auto piece = bytes.subspan(at, std::min(chunk, bytes.size() - at));
        assemble(assembler, piece, [&](std::span<const std::uint8_t> m) {
            messages.emplace_back(m.begin(), m.end());
        });
    }
    return messages;
}

// The first byte chooses a chunk size; the rest is the stream.
inline std::string check_assembler(std::span<const std::uint8_t> input) {
    if (input.empty()) return "";
    // Gives 1 to 16, never 0: a first byte of 37 leaves 5, so chunks of 6 bytes.
    const std::size_t chunk = std::size_t{input[0]} % 16 + 1;
    const auto bytes = input.subspan(1);

    MidiAssembler whole;
    // One more than the length puts the whole stream in one chunk and keeps the chunk above 0 when
    // no stream follows the first byte.
    const auto at_once = assemble_chunks(bytes, bytes.size() + 1, whole);
    MidiAssembler pieces;
    const auto in_pieces = assemble_chunks(bytes, chunk, pieces);
    if (at_once != in_pieces) return "chunking changed the messages";
    // A dropped SysEx leaves no message to compare, so a difference there shows only in the
    // counts.
    if (!(whole.counts == pieces.counts)) return "chunking changed the counts";
    // Byte by byte, with no chunk taken whole.
    MidiAssembler bytewise;
    std::vector<Message> one_by_one;
    for (std::uint8_t b : bytes) {
        const auto m = assemble_byte(bytewise, b);
        if (!m.empty()) one_by_one.emplace_back(m.begin(), m.end());
    }
    if (one_by_one != in_pieces || !(bytewise.counts == pieces.counts))
        return "a chunk taken whole gave other messages than its bytes";

    // Real-time bytes may arrive in the middle of another message, even a SysEx, so their order is
    // compared on its own.
    std::vector<std::uint8_t> realtime_in;
    for (std::uint8_t b : bytes)
        if (b >= 0xF8) realtime_in.push_back(b);
    std::vector<std::uint8_t> realtime_out;
    std::size_t sysex_out = 0;
    for (const auto& m : at_once) {
        // Checked first, because an empty message has no front() to read below.
        if (auto fault = check_message_form(m); !fault.empty()) return fault;
        if (m.front() >= 0xF8) realtime_out.push_back(m.front());
        if (m.front() == 0xF0) ++sysex_out;
    }
    if (realtime_in != realtime_out) return "real-time bytes lost or reordered";

    // Each F0 must be accounted for exactly once. F0 01 F0 02 F7 F0 03 has three starts: one cut
    // by the next F0, one delivered, one still open. A SysEx counted as oversized must therefore
    // not count as open too.
    std::size_t sysex_starts = 0;
    for (std::uint8_t b : bytes) sysex_starts += b == 0xF0 ? 1 : 0;
    const std::size_t open = whole.in_sysex ? 1 : 0;
    if (sysex_out + whole.counts.cut_sysex + whole.counts.oversized_sysex + open != sysex_starts)
        return "a SysEx neither delivered, dropped nor still open";
    // Capacity, not size, is tested: a buffer that grew past the limit fails even if it holds
    // little now.
    if (whole.sysex.capacity() > MAX_SYSEX_BYTES) return "kept more than the SysEx limit";
    return "";
}

} // namespace padloom::fuzzing
