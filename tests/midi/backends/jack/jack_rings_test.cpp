// The rings between JACK's process thread and ours, without a server: what a
// full ring and a message too large for a cycle cost, and that each is told.
#if defined(PADLOOM_HAVE_JACK)
#include "midi/backends/jack/jack_rings.h"

#include <gmock/gmock.h>

#include <memory>

namespace padloom {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

struct RingDeleter {
    void operator()(jack_ringbuffer_t* ring) const { jack_ringbuffer_free(ring); }
};
using Ring = std::unique_ptr<jack_ringbuffer_t, RingDeleter>;

// jack_ringbuffer_create rounds up to a power of two and keeps one byte free.
Ring ring_of(std::size_t bytes) {
    return Ring(jack_ringbuffer_create(bytes));
}

Bytes message_of(std::size_t size, std::uint8_t fill) {
    return Bytes(size, fill);
}

struct Taken {
    Bytes bytes;
    std::uint32_t lost_before = 0;
    bool operator==(const Taken&) const = default;
};

std::vector<Taken> take_all(jack_ringbuffer_t* ring) {
    std::vector<Taken> all;
    Bytes bytes;
    while (auto lost = take_incoming(ring, bytes)) all.push_back({bytes, *lost});
    return all;
}

void PrintTo(const Taken& t, std::ostream* out) {
    *out << t.bytes.size() << " bytes after " << t.lost_before << " lost";
}

// 64 bytes hold three records of 8 + 10 bytes; the fourth and fifth are lost,
// and the first record after the reader made room says so, the one after not.
TEST(JackIncomingRing, LossesAreCountedAndTheCountStartsAgain) {
    Ring ring = ring_of(64);
    std::uint32_t lost = 0;
    for (std::uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(put_incoming(ring.get(), lost, message_of(10, i)), i < 3) << "record " << +i;
    EXPECT_EQ(lost, 2u);
    EXPECT_EQ(take_all(ring.get()),
              (std::vector<Taken>{
                  {message_of(10, 0), 0}, {message_of(10, 1), 0}, {message_of(10, 2), 0}}));

    EXPECT_TRUE(put_incoming(ring.get(), lost, message_of(4, 5)));
    EXPECT_TRUE(put_incoming(ring.get(), lost, message_of(4, 6)));
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(take_all(ring.get()),
              (std::vector<Taken>{{message_of(4, 5), 2}, {message_of(4, 6), 0}}));
}

struct RefusalCase {
    const char* name;
    std::size_t ring_bytes;
    std::size_t cycle_limit;
    std::vector<std::size_t> sizes; // queued in order; the last is refused
    const char* reason;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class JackOutgoingRing : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(JackOutgoingRing, RefusesWithTheTrueReason) {
    const RefusalCase& c = GetParam();
    Ring ring = ring_of(c.ring_bytes);
    for (std::size_t i = 0; i + 1 < c.sizes.size(); ++i)
        ASSERT_TRUE(queue_outgoing(ring.get(), message_of(c.sizes[i], 1), c.cycle_limit));
    const auto refused = queue_outgoing(ring.get(), message_of(c.sizes.back(), 2), c.cycle_limit);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr(c.reason));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JackOutgoingRing,
    ::testing::Values(
        RefusalCase{"FullRing", 64, 0, {20, 20, 20}, OUTGOING_FULL},
        RefusalCase{"LargerThanACycle",
                    1024,
                    100,
                    {101},
                    "the message (101 bytes) is larger than one JACK cycle can carry (100 bytes)"},
        RefusalCase{"Empty", 1024, 100, {0}, "empty"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JackOutgoingRing, AMessageOfExactlyACycleIsQueued) {
    Ring ring = ring_of(1024);
    EXPECT_TRUE(queue_outgoing(ring.get(), message_of(100, 1), 100));
}

// One cycle's MIDI buffer of `capacity` bytes, as jack_midi_event_reserve fills it.
struct Cycle {
    std::size_t capacity;
    std::vector<Bytes> events;
    std::size_t used = 0;
    void* reserve(std::size_t size) {
        if (used + size > capacity) return nullptr;
        used += size;
        events.emplace_back(size);
        return events.back().data();
    }
};

// A cycle that `went_out` gives up what it placed; one the server left before
// it ended keeps it for the next.
std::vector<Bytes> run_cycle(jack_ringbuffer_t* ring, std::size_t capacity, std::size_t& dropped,
                             bool went_out = true) {
    Cycle cycle{capacity, {}};
    cycle.events.reserve(64); // the slots handed out stay put
    const Placement placed =
        place_outgoing(ring, [&](std::size_t size) { return cycle.reserve(size); });
    if (went_out) {
        take_placed(ring, placed);
        dropped += placed.dropped;
    }
    return cycle.events;
}

// Larger than the whole buffer: dropped and counted, and the messages behind it
// still go out. Two that do not fit one cycle together go out in two.
TEST(JackOutgoingRing, WhatNoCycleCanCarryIsDroppedAndTheRestGoesOut) {
    Ring ring = ring_of(4096);
    for (std::size_t size : {300, 60, 60, 3})
        ASSERT_TRUE(
            queue_outgoing(ring.get(), message_of(size, static_cast<std::uint8_t>(size)), 0));
    std::size_t dropped = 0;
    EXPECT_EQ(run_cycle(ring.get(), 100, dropped), (std::vector<Bytes>{message_of(60, 60)}));
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(run_cycle(ring.get(), 100, dropped),
              (std::vector<Bytes>{message_of(60, 60), message_of(3, 3)}));
    EXPECT_EQ(run_cycle(ring.get(), 100, dropped), std::vector<Bytes>{});
    EXPECT_EQ(dropped, 1u);
}

// Messages of a cycle that never reached the other end go out in the next
// one, once, in their order, with what was queued meanwhile behind them. The
// ring is small, so records wrap around its end.
TEST(JackOutgoingRing, ACycleThatDidNotGoOutIsPlacedAgainWhole) {
    Ring ring = ring_of(64);
    std::size_t dropped = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const auto first = static_cast<std::uint8_t>(3 * round);
        ASSERT_TRUE(queue_outgoing(ring.get(), message_of(9, first), 0));
        ASSERT_TRUE(queue_outgoing(ring.get(), message_of(5, first + 1), 0));
        const std::vector<Bytes> both{message_of(9, first), message_of(5, first + 1)};
        EXPECT_EQ(run_cycle(ring.get(), 100, dropped, false), both);
        ASSERT_TRUE(queue_outgoing(ring.get(), message_of(3, first + 2), 0));
        EXPECT_EQ(run_cycle(ring.get(), 100, dropped),
                  (std::vector<Bytes>{message_of(9, first), message_of(5, first + 1),
                                      message_of(3, first + 2)}));
        EXPECT_EQ(run_cycle(ring.get(), 100, dropped), std::vector<Bytes>{});
    }
    EXPECT_EQ(dropped, 0u);
}

// A message no cycle can carry is counted once, by the cycle that went out.
TEST(JackOutgoingRing, ADropIsCountedOnlyByTheCycleThatWentOut) {
    Ring ring = ring_of(1024);
    ASSERT_TRUE(queue_outgoing(ring.get(), message_of(300, 1), 0));
    ASSERT_TRUE(queue_outgoing(ring.get(), message_of(3, 2), 0));
    std::size_t dropped = 0;
    EXPECT_EQ(run_cycle(ring.get(), 100, dropped, false), (std::vector<Bytes>{message_of(3, 2)}));
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(run_cycle(ring.get(), 100, dropped), (std::vector<Bytes>{message_of(3, 2)}));
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(run_cycle(ring.get(), 100, dropped), std::vector<Bytes>{});
}

} // namespace
} // namespace padloom
#endif
