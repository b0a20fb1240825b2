// Closing waits for the worker's thread, but not for ever: a MIDI service that
// stops answering must not keep the program from ending.
#include "editor/app_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace padloom {
namespace {

using namespace std::chrono_literals;

TEST(StopWorker, AThreadThatEndsIsJoined) {
    bool ran = false;
    WorkerThread thread(std::thread([&] { ran = true; }));
    EXPECT_TRUE(join_within(thread, 5s));
    EXPECT_TRUE(ran); // joined: what it did is seen here
}

TEST(StopWorker, AThreadThatHangsIsLeftAfterTheLimit) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WorkerThread thread(std::thread([released] { released.wait(); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(join_within(thread, 100ms));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 5s);
    release.set_value(); // the thread left behind ends by itself
}

} // namespace
} // namespace padloom
