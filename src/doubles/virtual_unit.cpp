// The simulated unit's protocol: dumps its memory one block per reply from the
// program, checks and stores blocks it is sent, and answers identity requests.
#include "virtual_unit.h"

#include <algorithm>
#include <iterator>

namespace padloom {
namespace {

// Equality, not a threshold: a fault fires at one count alone, and 0 never fires. A count that can
// come round again, such as a dump position, needs a flag beside it.
bool fault_hits(std::size_t setting, std::size_t count) {
    return setting != 0 && count == setting;
}

MidiBytes identity_reply(const std::array<std::uint8_t, 4>& firmware) {
    // The maker, then the family and the model (two bytes each), then the revision.
    constexpr auto head = joined(IDENTITY_REPLY_START, MANUFACTURER_ID,
                                 std::array<std::uint8_t, 4>{0x0B, 0x00, 0x01, 0x00});
    static_assert(head.size() == IDENTITY_REVISION_AT);
    MidiBytes reply(head.begin(), head.end());
    reply.insert(reply.end(), firmware.begin(), firmware.end());
    reply.push_back(SYSEX_END);
    return reply;
}

// Both directions share the limit: with 3, two blocks sent and one received are enough. Nothing
// here clears unplugged, so it lasts.
void check_unplug(VirtualUnit& unit) {
    if (unit.faults.unplug_after_blocks != 0 &&
        unit.blocks_sent + unit.blocks_received >= unit.faults.unplug_after_blocks)
        unit.unplugged = true;
}

// The message, or its second half when it is split, ends up last in out.messages; take_block
// relies on that to finish its give-up reply.
void answer(VirtualUnit& unit, UnitAnswer& out, MidiBytes message) {
    if (unit.faults.cut_sysex) {
        out.messages.emplace_back(CUT_SYSEX.begin(), CUT_SYSEX.end());
        out.messages.emplace_back(CUT_SYSEX_NOTE.begin(), CUT_SYSEX_NOTE.end());
    }
    if (unit.faults.chatter) {
        out.messages.emplace_back(CHATTER_NOTE.begin(), CHATTER_NOTE.end());
        out.messages.emplace_back(CHATTER_CONTROL.begin(), CHATTER_CONTROL.end());
    }
    if (unit.faults.clock_in_sysex && message.size() > 2 && message.front() == SYSEX_START) {
        const auto half = message.begin() + static_cast<std::ptrdiff_t>(message.size() / 2);
        out.messages.emplace_back(message.begin(), half);
        out.messages.push_back({TIMING_CLOCK});
        out.messages.emplace_back(half, message.end());
        return;
    }
    out.messages.push_back(std::move(message));
}

// Sends the block at dump_cursor without moving the cursor; continue_dump moves it once the
// program replies. With no block left or the stop reached, it clears dumping, and replies after
// that are ignored.
void send_dump_block(VirtualUnit& unit, UnitAnswer& out) {
    // blocks_sent includes resends and is not reset by start_dump, so this limit spans dumps,
    // whereas corrupt_block and repeat_block go by the position within a dump.
    const bool stopped =
        unit.faults.stop_after_blocks != 0 && unit.blocks_sent >= unit.faults.stop_after_blocks;
    if (unit.dump_cursor >= unit.dump.size() || stopped) {
        unit.dumping = false;
        return;
    }
    // A copy, so that the damage below does not reach unit.dump and a resend after a rejection
    // goes out intact.
    MidiBytes block = unit.dump[unit.dump_cursor];
    if (fault_hits(unit.faults.corrupt_block, unit.dump_cursor + 1) && !unit.corrupted) {
        unit.corrupted = true;
        block[block.size() - 2] ^= 0x01; // the checksum byte
    }
    if (fault_hits(unit.faults.late_dump_block, unit.blocks_sent + 1)) {
        // Built apart so that chatter or split pieces are held back together with their block.
        UnitAnswer held;
        answer(unit, held, std::move(block));
        std::move(held.messages.begin(), held.messages.end(), std::back_inserter(out.late));
    } else {
        answer(unit, out, std::move(block));
    }
    ++unit.blocks_sent;
    check_unplug(unit);
}

// Encodes the whole memory up front, so blocks stored while the dump runs do not show up in it. A
// request in mid-dump starts again from the first block.
void start_dump(VirtualUnit& unit, UnitAnswer& out) {
    unit.dump.clear();
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        auto messages = encode_preset(unit.memory[i], static_cast<std::uint8_t>(i + 1));
        std::move(messages.begin(), messages.end(), std::back_inserter(unit.dump));
    }
    unit.dump_cursor = 0;
    unit.dumping = true;
    send_dump_block(unit, out);
}

// The program's 7F or 7E to the block in flight; a rejected block is sent again.
void continue_dump(VirtualUnit& unit, UnitAnswer& out, std::uint8_t reply) {
    if (unit.faults.endless_block) {
        unit.dump_cursor = 0;
    } else if (reply == REPLY_ACCEPT) {
        // With repeat_block 3, the first accept at cursor 2 only sets repeated and the same block
        // goes out again; the next accept moves to cursor 3. A rejection leaves the cursor where
        // it is.
        if (fault_hits(unit.faults.repeat_block, unit.dump_cursor + 1) && !unit.repeated)
            unit.repeated = true;
        else
            ++unit.dump_cursor;
    }
    send_dump_block(unit, out);
}

void take_block(VirtualUnit& unit, UnitAnswer& out, std::span<const std::uint8_t> block) {
    ++unit.blocks_received;
    // Checked before anything is stored: the block that reaches the limit is counted but neither
    // kept nor answered.
    check_unplug(unit);
    if (unit.unplugged) return;
    const std::uint8_t number = block[7];
    if (fault_hits(unit.faults.give_up_at_block, unit.blocks_received)) {
        // Only the header goes through answer(); the rest is appended to the last piece. Split by
        // a clock, the six header bytes go out as 3, the clock, then 3 + 3.
        answer(unit, out, MidiBytes{DEVICE_HEADER.begin(), DEVICE_HEADER.end()});
        out.messages.back().insert(out.messages.back().end(), {REPLY_GAVE_UP, number, SYSEX_END});
        return;
    }
    if (unit.rejected < unit.faults.reject_blocks) {
        ++unit.rejected;
        answer(unit, out, reject_reply(number));
        return;
    }
    if (auto stored = apply_message(unit.memory, block)) {
        answer(unit, out, accept_reply(*stored));
        out.preset_stored = block[6] == SETTINGS_COMMAND;
    } else {
        answer(unit, out, reject_reply(number));
    }
}

// Replies that answer something else come before the real answer, which may
// itself be held back.
void take_block_with_link_faults(VirtualUnit& unit, UnitAnswer& out,
                                 std::span<const std::uint8_t> block) {
    // take_block raises blocks_received itself, so the coming number is worked out here to match
    // the one it will use.
    const std::size_t count = unit.blocks_received + 1;
    const std::uint8_t number = block[7];
    // With 16 presets the remainder plus one is another preset: 5 gives 6, and 16 wraps to 1.
    if (fault_hits(unit.faults.stray_reply_at_block, count))
        out.messages.push_back(accept_reply(static_cast<std::uint8_t>(number % PRESET_COUNT + 1)));
    if (fault_hits(unit.faults.cut_reply_at_block, count)) {
        out.messages.push_back(accept_reply(number));
        out.messages.back().pop_back();
    }
    UnitAnswer real;
    take_block(unit, real, block);
    auto& to = fault_hits(unit.faults.late_reply_at_block, count) ? out.late : out.messages;
    std::move(real.messages.begin(), real.messages.end(), std::back_inserter(to));
    // Passed on even when the answer is late, since the memory has already changed.
    out.preset_stored = real.preset_stored;
}

// The unit's messages, in the order they go out; the one the link loses never arrives.
void lose_on_the_way(VirtualUnit& unit, std::vector<MidiBytes>& messages) {
    // The && keeps chatter out of the count. answers_sent rises for each device message, lost or
    // not, and carries on from messages into late.
    std::erase_if(messages, [&unit](const MidiBytes& message) {
        return is_device_message(message) &&
               fault_hits(unit.faults.lost_answer, ++unit.answers_sent);
    });
}

UnitAnswer answer_heard(VirtualUnit& unit, std::span<const std::uint8_t> message) {
    UnitAnswer out;
    if (unit.faults.silent || unit.unplugged) return out;
    if (is_identity_request(message)) {
        if (unit.faults.unheard_identity_requests > 0) {
            --unit.faults.unheard_identity_requests;
            return out;
        }
        answer(unit, out, identity_reply(unit.firmware));
        return out;
    }
    if (!is_device_message(message)) return out;
    const std::uint8_t command = message[6];
    if (command == DUMP_COMMAND) {
        if (!(unit.dumping && unit.faults.deaf_mid_dump)) start_dump(unit, out);
    } else if (command == REPLY_ACCEPT || command == REPLY_REJECT) {
        if (unit.dumping) continue_dump(unit, out, command);
    } else if (is_parameter_block(message)) {
        take_block_with_link_faults(unit, out, message);
    }
    return out;
}

} // namespace

bool is_identity_request(std::span<const std::uint8_t> message) {
    // The four-iterator form also compares lengths, so a request with a byte missing or added does
    // not match.
    return std::equal(message.begin(), message.end(), IDENTITY_REQUEST.begin(),
                      IDENTITY_REQUEST.end());
}

// A message lost on its way in changes nothing but messages_heard, which rises here even for a
// silent or unplugged unit.
UnitAnswer unit_receive(VirtualUnit& unit, std::span<const std::uint8_t> message) {
    if (is_device_message(message) &&
        fault_hits(unit.faults.unheard_message, ++unit.messages_heard))
        return {};
    UnitAnswer out = answer_heard(unit, message);
    lose_on_the_way(unit, out.messages);
    lose_on_the_way(unit, out.late);
    return out;
}

MidiBytes stream_message(std::size_t n) {
    // The narrowing wraps at 256, a multiple of 16, 8 and 128, so the pattern runs on without a
    // jump: n = 512 gives note 36 just as n = 0 does.
    const auto step = static_cast<std::uint8_t>(n / 2);
    if (n % 2 == 0) return {NOTE_ON_KIND << 4, static_cast<std::uint8_t>(36 + step % 16), 100};
    return {CONTROL_CHANGE_KIND << 4, static_cast<std::uint8_t>(1 + step % 8),
            static_cast<std::uint8_t>(step % 128)};
}

std::array<std::uint8_t, 4> firmware_bytes(std::string_view text) {
    // "12" gives '1', '2' and two spaces; characters past the fourth are dropped.
    std::array<std::uint8_t, 4> bytes{' ', ' ', ' ', ' '};
    for (std::size_t i = 0; i < bytes.size() && i < text.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}

} // namespace padloom
