// A simulated Trigger Finger for tests and for trying the program without the
// controller: the unit's side of the preset protocol as a pure state machine
// (one received message in, the unit's answers out), with faults on demand.
#pragma once

#include "midi/midi_backend.h"
#include "protocol/preset.h"
#include "protocol/sysex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace padloom {

// Counts are 1-based; 0 switches a fault off.
struct UnitFaults {
    bool silent = false;                 // answers nothing at all
    std::size_t stop_after_blocks = 0;   // a dump ends after this many blocks
    std::size_t corrupt_block = 0;       // this dump block goes out once with a bad checksum
    std::size_t repeat_block = 0;        // this dump block is sent twice
    std::size_t reject_blocks = 0;       // the first this-many received blocks are rejected
    std::size_t give_up_at_block = 0;    // this received block is answered with "gave up"
    std::size_t unplug_after_blocks = 0; // the unit vanishes after this many blocks, either way
    bool chatter = false;                // a Note On and a Control Change before every answer
    std::size_t unheard_identity_requests = 0; // the first this-many identity requests are lost

    // Replies that do not answer the message just sent, and a dump that never ends.
    std::size_t stray_reply_at_block = 0; // an accept for another preset comes first
    std::size_t cut_reply_at_block = 0;   // an accept without its closing F7 comes first
    std::size_t late_reply_at_block = 0;  // the answer to this received block goes out late
    bool endless_block = false;           // a dump sends its first block again after every reply
    // A dump request while a dump waits for the program's reply is not heard:
    // the unit goes on with the dump in flight once it gets a reply, as a unit
    // left mid-dump by an editor that died may do.
    bool deaf_mid_dump = false;
    // Messages lost on the way, counted among the device messages of each direction.
    std::size_t unheard_message = 0; // this message from the program never reaches the unit
    std::size_t lost_answer = 0;     // this message of the unit's never reaches the program
    std::size_t late_dump_block = 0; // this dump block goes out late
    // Faults of the byte stream, for the port layer below the worker.
    bool cut_sysex = false;      // before every answer: CUT_SYSEX (no F7), then CUT_SYSEX_NOTE
    bool clock_in_sysex = false; // every SysEx answer goes out in two pieces with F8 between
};

struct VirtualUnit {
    PresetBank memory = default_bank();
    std::array<std::uint8_t, 4> firmware{'1', '0', '0', '4'};
    UnitFaults faults;

    // A running dump: all blocks, and the one waiting for the program's reply.
    std::vector<SysexMessage> dump;
    std::size_t dump_cursor = 0;
    bool dumping = false;

    std::size_t blocks_sent = 0;
    std::size_t blocks_received = 0;
    std::size_t rejected = 0;
    bool corrupted = false;
    bool repeated = false;
    bool unplugged = false;
    std::size_t messages_heard = 0; // device messages from the program, lost ones too
    std::size_t answers_sent = 0;   // device messages to the program, lost ones too
};

struct UnitAnswer {
    std::vector<MidiBytes> messages; // to the program, in order
    std::vector<MidiBytes> late; // to the program after the messages, later than any reply limit
    bool preset_stored = false;  // a preset's last message (its settings) was taken
};

UnitAnswer unit_receive(VirtualUnit& unit, std::span<const std::uint8_t> message);

// The universal identity request, the first message a program sends.
bool is_identity_request(std::span<const std::uint8_t> message);

// Four revision characters, space-padded or cut: "1004" reads as 1.0.0.4.
std::array<std::uint8_t, 4> firmware_bytes(std::string_view text);

inline constexpr std::array<std::uint8_t, 3> CHATTER_NOTE{NOTE_ON_KIND << 4, 36, 100};
inline constexpr std::array<std::uint8_t, 3> CHATTER_CONTROL{CONTROL_CHANGE_KIND << 4, 1, 64};

// --- Stream faults -----------------------------------------------------------

// A parameter-block header that stops before its data and has no F7.
inline constexpr std::array<std::uint8_t, 8> CUT_SYSEX =
    joined(DEVICE_HEADER, std::array<std::uint8_t, 2>{PARAMETER_BLOCKS[0].command, 0x01});
inline constexpr std::array<std::uint8_t, 3> CUT_SYSEX_NOTE{NOTE_ON_KIND << 4, 38, 90};

// The n-th message (from 0) of the unit's note stream while it is played:
// Note Ons on pads' notes 36..51 alternating with knob Control Changes.
MidiBytes stream_message(std::size_t n);

} // namespace padloom
