/*
 * Moves messages through JACK ring buffers as records, a fixed header followed by as many bytes as
 * it announces. Both writers check for room for the whole record first, so a refused message
 * leaves the ring as it was. The reader in turn consumes nothing until header and bytes are both
 * there.
 */
#include "jack_rings.h"

namespace padloom {

bool put_incoming(jack_ringbuffer_t* ring, std::uint32_t& lost,
                  std::span<const std::uint8_t> event) {
    const RecordHeader header{static_cast<std::uint32_t>(event.size()), lost};
    // A three-byte event needs 8 + 3 = 11 free bytes; with 10 free, nothing is written and lost
    // goes from 0 to 1.
    if (jack_ringbuffer_write_space(ring) < sizeof header + event.size()) {
        ++lost;
        return false;
    }
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&header), sizeof header);
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(event.data()), event.size());
    lost = 0;
    return true;
}

std::optional<std::uint32_t> take_incoming(jack_ringbuffer_t* ring,
                                           std::vector<std::uint8_t>& bytes) {
    RecordHeader header;
    // The header is only peeked because the writer publishes header and bytes in two steps: a
    // reader that arrives between them leaves the header in place and finds it again on its next
    // call.
    if (jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&header), sizeof header) !=
            sizeof header ||
        jack_ringbuffer_read_space(ring) < sizeof header + header.size)
        return std::nullopt;
    jack_ringbuffer_read_advance(ring, sizeof header);
    bytes.resize(header.size);
    jack_ringbuffer_read(ring, reinterpret_cast<char*>(bytes.data()), header.size);
    return header.lost_before;
}

tl::expected<void, std::string> queue_outgoing(jack_ringbuffer_t* ring,
                                               std::span<const std::uint8_t> message,
                                               std::size_t cycle_limit) {
    if (message.empty()) return tl::unexpected(std::string("the message is empty"));
    if (cycle_limit != 0 && message.size() > cycle_limit)
        return tl::unexpected("the message (" + std::to_string(message.size()) +
                              " bytes) is larger than one JACK cycle can carry (" +
                              std::to_string(cycle_limit) + " bytes)");
    const RecordHeader header{static_cast<std::uint32_t>(message.size()), 0};
    if (jack_ringbuffer_write_space(ring) < sizeof header + message.size())
        return tl::unexpected(std::string(OUTGOING_FULL));
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&header), sizeof header);
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(message.data()), message.size());
    return {};
}

} // namespace padloom
