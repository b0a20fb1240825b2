// libjack's close stops a client's notification thread by cancelling it
// asynchronously, whatever it runs. The window closes its clients one after
// the other, each telling the others of its going, so the cancel may well come
// while that news is still being told on the thread. Here the test cancels the
// thread as the close does, while the news of another client reaches
// Padloom's callback on it.
#include "jack_fixture.h"

#include "midi/backends/jack/jack_clients.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace padloom::testing {
namespace {

struct Teller {
    std::mutex mutex;
    std::condition_variable changed;
    bool told = false;
    pthread_t thread{};
    bool cancel_sent = false;
    bool finished = false;
};

// Told on libjack's notification thread; runs on until that thread's cancel was sent.
void hold_the_news(const char*, int, void* arg) {
    auto& teller = *static_cast<Teller*>(arg);
    std::unique_lock lock(teller.mutex);
    if (teller.told) return;
    teller.told = true;
    teller.thread = pthread_self();
    teller.changed.notify_all();
    if (teller.changed.wait_for(lock, std::chrono::seconds(20), [&] { return teller.cancel_sent; }))
        teller.finished = true;
}

TEST_F(JackServer, ANewsThreadCancelledWhileItTellsEndsAndItsClientCloses) {
    Teller teller;
    auto hearing = open_jack_client("Padloom hearing", std::chrono::milliseconds(0));
    ASSERT_TRUE(hearing) << hearing.error();
    set_client_news(*hearing, hold_the_news, &teller);
    ASSERT_EQ(jack_activate(*hearing), 0);

    auto other = open_jack_client("Padloom other", std::chrono::milliseconds(0));
    ASSERT_TRUE(other) << other.error();
    {
        std::unique_lock lock(teller.mutex);
        ASSERT_TRUE(teller.changed.wait_for(lock, std::chrono::seconds(20), [&] {
            return teller.told;
        })) << "no news of the other client";
    }
    ASSERT_EQ(pthread_cancel(teller.thread), 0);
    {
        std::lock_guard lock(teller.mutex);
        teller.cancel_sent = true;
    }
    teller.changed.notify_all();

    // The server and the clients go on: another client opens, and all close.
    auto third = open_jack_client("Padloom third", std::chrono::milliseconds(0));
    EXPECT_TRUE(third) << third.error();
    if (third) close_jack_client(*third);
    close_jack_client(*other);
    close_jack_client(*hearing);
    std::lock_guard lock(teller.mutex);
    EXPECT_TRUE(teller.finished) << "the news was cut short";
}

} // namespace
} // namespace padloom::testing
