/*
 * Sorts each incoming byte by what is currently open: real-time bytes are taken out first, an open
 * SysEx gets its data and F7, and the rest starts or continues a short message. All state between
 * calls sits in the MidiAssembler, where a SysEx and a short message are never open together.
 * Whole-chunk SysEx has a shortcut that bypasses this sorting but leaves equivalent state.
 */
#include "midi_assembler.h"

#include "protocol/midi_wire.h"

namespace padloom {
namespace {

bool is_status(std::uint8_t byte) {
    return byte >= 0x80;
}
bool is_realtime(std::uint8_t byte) {
    return byte >= REAL_TIME_FIRST;
}

// The open SysEx ends without its F7. The buffer keeps its capacity (at most
// MAX_SYSEX_BYTES) for the next one.
void drop_sysex(MidiAssembler& a) {
    if (a.oversized)
        ++a.counts.oversized_sysex;
    else
        ++a.counts.cut_sysex;
    a.in_sysex = false;
    a.oversized = false;
    a.sysex.clear();
}

std::span<const std::uint8_t> sysex_byte(MidiAssembler& a, std::uint8_t byte) {
    if (byte == SYSEX_END) {
        a.in_sysex = false;
        if (a.oversized) {
            a.oversized = false;
            ++a.counts.oversized_sysex;
            return {};
        }
        a.sysex.push_back(byte);
        return a.sysex;
    }
    // Once over the limit, further data is swallowed; the count rises only when the SysEx ends, so
    // one overlong message counts once.
    if (a.oversized) return {};
    // Room is kept for the F7 that ends it.
    if (a.sysex.size() + 1 >= MAX_SYSEX_BYTES) {
        // With 65535 bytes held, an F7 still fits and makes 65536, but one more data byte lands
        // here.
        a.oversized = true;
        a.sysex.clear();
        return {};
    }
    a.sysex.push_back(byte);
    return {};
}

std::span<const std::uint8_t> complete_short(MidiAssembler& a) {
    const std::size_t length = a.short_length;
    // Closes the message but leaves its bytes in place, so the returned view stays readable.
    a.short_length = 0;
    return {a.short_message.data(), length};
}

std::span<const std::uint8_t> status_byte(MidiAssembler& a, std::uint8_t byte) {
    if (a.short_length > 0) {
        ++a.counts.cut_short;
        a.short_length = 0;
    }
    // Only channel messages set running status; every other status clears it.
    a.running_status = byte < 0xF0 ? byte : 0;
    if (byte == SYSEX_START) {
        a.in_sysex = true;
        a.sysex.clear();
        a.sysex.push_back(byte);
        return {};
    }
    const std::size_t length = message_length(byte);
    if (length == 0) {
        ++a.counts.stray;
        return {};
    }
    a.short_message[0] = byte;
    a.short_length = 1;
    a.short_expected = length;
    return length == 1 ? complete_short(a) : std::span<const std::uint8_t>{};
}

std::span<const std::uint8_t> data_byte(MidiAssembler& a, std::uint8_t byte) {
    if (a.short_length == 0) {
        if (a.running_status == 0) {
            ++a.counts.stray;
            return {};
        }
        // Running status: after 90 3C 40, a bare 3E puts 90 back in front, and the following 40
        // completes 90 3E 40.
        a.short_message[0] = a.running_status;
        a.short_length = 1;
        a.short_expected = message_length(a.running_status);
    }
    // Stays within the three-byte array because the expected length is 2 or 3 here and completion
    // resets the count.
    a.short_message[a.short_length++] = byte;
    return a.short_length == a.short_expected ? complete_short(a) : std::span<const std::uint8_t>{};
}

} // namespace

std::size_t message_length(std::uint8_t status) {
    if (!is_status(status)) return 0;
    if (status < 0xF0) {
        const std::uint8_t kind = status >> 4;
        return kind == PROGRAM_CHANGE_KIND || kind == CHANNEL_PRESSURE_KIND ? 2 : 3;
    }
    switch (status) {
    case 0xF1: // time code quarter frame
    case 0xF3: // song select
        return 2;
    case 0xF2: // song position
        return 3;
    case 0xF6: // tune request
        return 1;
    default:
        return is_realtime(status) ? 1 : 0;
    }
}

std::span<const std::uint8_t> assemble_whole_sysex(MidiAssembler& a,
                                                   std::span<const std::uint8_t> chunk) {
    if (a.in_sysex || a.short_length > 0 || chunk.size() < 2 || chunk.size() > MAX_SYSEX_BYTES ||
        chunk.front() != SYSEX_START || chunk.back() != SYSEX_END)
        return {};
    // Even a real-time byte inside refuses the chunk; nothing has changed yet, so the caller can
    // feed the same bytes singly.
    for (std::size_t i = 1; i + 1 < chunk.size(); ++i)
        if (is_status(chunk[i])) return {};
    // As the bytes one by one would leave it: running status cleared, nothing open.
    a.running_status = 0;
    return chunk;
}

void break_stream(MidiAssembler& a) {
    if (a.in_sysex) drop_sysex(a);
    if (a.short_length > 0) {
        ++a.counts.cut_short;
        a.short_length = 0;
    }
    a.running_status = 0;
}

std::span<const std::uint8_t> assemble_byte(MidiAssembler& a, std::uint8_t byte) {
    if (is_realtime(byte)) {
        // Kept in its own buffer so that a clock byte between 90 3C and 40 leaves the open note
        // intact.
        a.realtime[0] = byte;
        return a.realtime;
    }
    if (a.in_sysex) {
        if (!is_status(byte) || byte == SYSEX_END) return sysex_byte(a, byte);
        // The interrupting byte is not consumed: it falls through and is handled as a fresh
        // status.
        drop_sysex(a);
    }
    if (is_status(byte)) return status_byte(a, byte);
    return data_byte(a, byte);
}

} // namespace padloom
