/*
 * Checks the two ends that make_queue returns, which may live on different threads. try_recv
 * answers at once and recv_for waits up to a limit; both give a value or a RecvError. Empty means
 * a sender is still there, while Closed comes only once the last sender is gone and the queue is
 * drained.
 */
#include "base/queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace padloom {
namespace {

using namespace std::chrono_literals;

TEST(Queue, KeepsOrderAndNeverWaitsToSend) {
    auto [sender, receiver] = make_queue<int>();
    // All sends come before the first receive on the same thread, so a send that waited for room
    // would hang here.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(sender.send(i));
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(receiver.try_recv(), i);
    EXPECT_EQ(receiver.try_recv().error(), RecvError::Empty);
}

TEST(Queue, ClosedOnlyWhenTheLastSenderIsGoneAndDrained) {
    auto [sender, receiver] = make_queue<int>();
    {
        auto copy = sender;
        // Drops the original sender, which leaves copy as the only one keeping the queue open.
        sender = Sender<int>{};
        ASSERT_TRUE(copy.send(7));
        EXPECT_EQ(receiver.try_recv(), 7);
        EXPECT_EQ(receiver.try_recv().error(), RecvError::Empty);
        ASSERT_TRUE(copy.send(8));
    }
    EXPECT_EQ(receiver.try_recv(), 8); // what was sent before closing still arrives
    EXPECT_EQ(receiver.try_recv().error(), RecvError::Closed);
    EXPECT_EQ(receiver.recv_for(10s).error(), RecvError::Closed);
}

TEST(Queue, SenderSeesReceiverGone) {
    auto [sender, receiver] = make_queue<int>();
    { auto gone = std::move(receiver); }
    EXPECT_FALSE(sender.send(1));
    EXPECT_FALSE(sender.is_open());
}

// A long limit that returns well before it passes shows recv_for wakes on arrival.
TEST(Queue, RecvForWakesWhenAValueArrives) {
    auto [sender, receiver] = make_queue<int>();
    std::thread producer([s = std::move(sender)] { s.send(42); });
    const auto start = std::chrono::steady_clock::now();
    auto value = receiver.recv_for(60s);
    const auto waited = std::chrono::steady_clock::now() - start;
    producer.join();
    EXPECT_EQ(value, 42);
    // Half the limit leaves room for a slow machine and still tells a wake-up from a wait that ran
    // out.
    EXPECT_LT(waited, 30s);
}

TEST(Queue, RecvForWakesWhenTheLastSenderGoes) {
    auto [sender, receiver] = make_queue<int>();
    std::thread dropper([s = std::move(sender)]() mutable { s = Sender<int>{}; });
    EXPECT_EQ(receiver.recv_for(60s).error(), RecvError::Closed);
    dropper.join();
}

} // namespace
} // namespace padloom
