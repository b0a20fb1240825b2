// The records that cross between JACK's process thread and ours: a header and
// the message's bytes, in two lock-free ring buffers. The process-thread side
// never allocates, locks or waits. Kept apart from the client so that what a
// full ring or an oversized message costs can be tested without a server.
#pragma once

#include <jack/ringbuffer.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

inline constexpr const char* OUTGOING_FULL = "too many messages are waiting to go out to JACK";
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

// What one cycle placed: the bytes its records take in the ring (placed or
// dropped), and how many of them were dropped.
struct Placement {
    std::size_t bytes = 0;
    std::size_t dropped = 0;
};

// Copies `size` bytes starting `offset` bytes into the ring's readable part.
inline void copy_from_ring(jack_ringbuffer_t* ring, std::size_t offset, void* to,
                           std::size_t size) {
    jack_ringbuffer_data_t parts[2];
    jack_ringbuffer_get_read_vector(ring, parts);
    auto* out = static_cast<char*>(to);
    for (const auto& part : parts) {
        if (offset >= part.len) {
            offset -= part.len;
            continue;
        }
        const std::size_t n = std::min(size, part.len - offset);
        std::memcpy(out, part.buf + offset, n);
        out += n;
        size -= n;
        offset = 0;
        if (size == 0) return;
    }
}

// Process thread: copies queued messages into this cycle's buffer in order,
// leaving them in the ring until take_placed: a cycle that never reached the
// unit gives them to the next. reserve(size) gives room for one or null. What
// does not fit waits for the next cycle, but a message that does not fit an
// empty cycle never will: it is dropped so the ones behind it still go out.
template <class Reserve> Placement place_outgoing(jack_ringbuffer_t* ring, Reserve&& reserve) {
    Placement placed;
    bool placed_any = false;
    const std::size_t readable = jack_ringbuffer_read_space(ring);
    RecordHeader header;
    while (readable - placed.bytes >= sizeof header) {
        copy_from_ring(ring, placed.bytes, &header, sizeof header);
        if (readable - placed.bytes < sizeof header + header.size) break;
        auto* slot = static_cast<std::uint8_t*>(reserve(header.size));
        if (slot == nullptr && placed_any) break; // the rest goes out next cycle
        if (slot == nullptr)
            ++placed.dropped;
        else
            copy_from_ring(ring, placed.bytes + sizeof header, slot, header.size);
        placed_any = placed_any || slot != nullptr;
        placed.bytes += sizeof header + header.size;
    }
    return placed;
}

// Process thread, once the cycle's buffer is known to go out: its records leave the ring.
inline void take_placed(jack_ringbuffer_t* ring, const Placement& placed) {
    jack_ringbuffer_read_advance(ring, placed.bytes);
}

} // namespace padloom
