// The records that cross between JACK's process thread and ours: a header and
// the message's bytes, in two lock-free ring buffers. The process-thread side
// never allocates, locks or waits. Kept apart from the client so that what a
// full ring or an oversized message costs can be tested without a server.
#pragma once

#include <jack/ringbuffer.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

struct RecordHeader {
    std::uint32_t size = 0;
    std::uint32_t lost_before = 0; // incoming only: records dropped for want of room
};

inline constexpr const char* OUTGOING_FULL =
    "too many messages are waiting to go out to JACK";
inline constexpr const char* OVERSIZED_OUTGOING_LOG =
    "Dropped a message to the unit larger than one JACK cycle can carry";

// Process thread: appends one received event. Without room it is counted in
// `lost` instead, and the next record that fits carries the count and resets it.
// True when it was written.
bool put_incoming(jack_ringbuffer_t* ring, std::uint32_t& lost,
                  std::span<const std::uint8_t> event);

// Reader thread: the next whole record's bytes into `bytes`, returning how many
// records were lost just before it; empty when no whole record is waiting.
std::optional<std::uint32_t> take_incoming(jack_ringbuffer_t* ring,
                                           std::vector<std::uint8_t>& bytes);

// Worker: queues one message for the next cycle. `cycle_limit` is the largest
// event one cycle can carry, 0 while not yet known. The reason says which
// limit refused it.
tl::expected<void, std::string> queue_outgoing(jack_ringbuffer_t* ring,
                                               std::span<const std::uint8_t> message,
                                               std::size_t cycle_limit);

// Process thread: moves queued messages into this cycle's buffer in order;
// reserve(size) gives room for one or null. What does not fit waits for the
// next cycle, but a message that does not fit an empty cycle never will: it is
// dropped so the ones behind it still go out. Returns how many were dropped.
template <class Reserve> std::size_t place_outgoing(jack_ringbuffer_t* ring, Reserve&& reserve) {
    std::size_t dropped = 0;
    bool placed_any = false;
    RecordHeader header;
    while (jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&header), sizeof header) ==
               sizeof header &&
           jack_ringbuffer_read_space(ring) >= sizeof header + header.size) {
        auto* slot = static_cast<std::uint8_t*>(reserve(header.size));
        if (slot == nullptr && placed_any) break; // the rest goes out next cycle
        jack_ringbuffer_read_advance(ring, sizeof header);
        if (slot == nullptr) {
            jack_ringbuffer_read_advance(ring, header.size);
            ++dropped;
            continue;
        }
        jack_ringbuffer_read(ring, reinterpret_cast<char*>(slot), header.size);
        placed_any = true;
    }
    return dropped;
}

} // namespace padloom
