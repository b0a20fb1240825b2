// libjack stops its threads with an asynchronous cancel, also while one of
// them runs a callback of ours. The callback holds the cancel off until it
// returns; then the thread must end there, not take the process with it.
#if defined(PADLOOM_HAVE_JACK)
#include "midi/backends/jack/jack_clients.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cstdlib>

namespace padloom {
namespace {

struct Callback {
    std::atomic<bool> entered{false};
    std::atomic<bool> cancel_sent{false};
    std::atomic<bool> finished{false}; // the callback ran to its end, past the cancel
    std::atomic<int> calls{0};
};

// The callback: spins until the cancel was sent, then runs to its end.
void callback_body(Callback* callback) {
    callback->calls.fetch_add(1);
    callback->entered.store(true);
    while (!callback->cancel_sent.load()) {
    }
    callback->finished.store(true);
}

// Like libjack's loop around a callback: cancellable at any instruction.
void* thread_like_libjacks(void* arg) {
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    while (true) held_off<callback_body>(static_cast<Callback*>(arg));
    return nullptr;
}

// Exits 0 only when the thread ended once its callback returned, with the
// callback run to its end and not entered again.
[[noreturn]] void cancel_during_callback() {
    Callback callback;
    pthread_t thread{};
    if (pthread_create(&thread, nullptr, thread_like_libjacks, &callback) != 0) std::_Exit(2);
    while (!callback.entered.load()) {
    }
    pthread_cancel(thread);
    callback.cancel_sent.store(true);
    pthread_join(thread, nullptr);
    std::_Exit(callback.finished.load() && callback.calls.load() == 1 ? 0 : 3);
}

TEST(HeldOff, ACancelDuringACallbackEndsTheThreadWhenTheCallbackReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(cancel_during_callback(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace padloom
#endif
