// libjack ends its process and notification threads by cancelling them
// asynchronously, whatever they run, and then joins them: jack_client_close
// does so while a callback of ours is under way whenever a cycle or a client's
// news came just then, as when the window closes its clients one after the
// other. A thread that behaves as libjack's do shows what that cancel does to a
// callback handed to libjack through held_off.
#if defined(PADLOOM_HAVE_JACK)
#include "midi/backends/jack/jack_clients.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace padloom {
namespace {

// The callback and the thread that cancels it meet here.
struct Meeting {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool cancel_sent = false;
    bool finished = false;
    int calls = 0;
    std::vector<std::string> kept; // C++ work the callback does once cancelled
};

// The body of every callback below: it says it runs, waits until the cancel was
// sent, and only then does the work that a cancel landing in it would cut short.
void meet(Meeting& m) {
    std::unique_lock lock(m.mutex);
    ++m.calls;
    m.running = true;
    m.changed.notify_all();
    if (!m.changed.wait_for(lock, std::chrono::seconds(20), [&] { return m.cancel_sent; })) return;
    for (int i = 0; i < 100; ++i) m.kept.push_back(std::string(64, 'x') + std::to_string(i));
    m.finished = true;
}

// One for each kind of callback Padloom gives libjack.
int process_cycle(jack_nframes_t, void* m) {
    meet(*static_cast<Meeting*>(m));
    return 0;
}
void client_news(const char*, int, void* m) {
    meet(*static_cast<Meeting*>(m));
}
void port_news(jack_port_id_t, int, void* m) {
    meet(*static_cast<Meeting*>(m));
}
void server_lost(jack_status_t, const char*, void* m) {
    meet(*static_cast<Meeting*>(m));
}
Meeting* error_meeting = nullptr; // libjack's error function takes no argument
void error_text(const char*) {
    meet(*error_meeting);
}

struct Case {
    const char* name;
    void (*call)(Meeting&); // as libjack calls it, through what it was given
};

const Case CASES[] = {
    {"process", [](Meeting& m) { held_off<process_cycle>(64, &m); }},
    {"client_news", [](Meeting& m) { held_off<client_news>("unit", 0, &m); }},
    {"port_news", [](Meeting& m) { held_off<port_news>(3, 0, &m); }},
    {"server_lost", [](Meeting& m) { held_off<server_lost>(JackFailure, "gone", &m); }},
    {"error_text",
     [](Meeting& m) {
         error_meeting = &m;
         held_off<error_text>("Cannot read socket");
     }},
};

struct LikeLibjacksThread {
    const Case* which;
    Meeting* meeting;
};

// As libjack's threads run: cancelled asynchronously, calling back in a loop.
void* run_like_libjack(void* arg) {
    const auto& self = *static_cast<LikeLibjacksThread*>(arg);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    for (;;) self.which->call(*self.meeting);
}

class CancelledCallback : public ::testing::TestWithParam<Case> {};

TEST_P(CancelledCallback, RunsWholeAndEndsItsThreadNotTheProcess) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's own clean-up of a thread ended by an asynchronous
    // cancel reports a write to its signal stack, in the runtime, not here.
    GTEST_SKIP() << "a thread cancelled at any instruction is beyond AddressSanitizer";
#endif
    Meeting meeting;
    LikeLibjacksThread thread_args{&GetParam(), &meeting};
    pthread_t thread{};
    ASSERT_EQ(pthread_create(&thread, nullptr, run_like_libjack, &thread_args), 0);
    {
        std::unique_lock lock(meeting.mutex);
        ASSERT_TRUE(meeting.changed.wait_for(lock, std::chrono::seconds(20),
                                             [&] { return meeting.running; }));
    }
    // As jack_client_close stops the thread: cancel, then join.
    ASSERT_EQ(pthread_cancel(thread), 0);
    {
        std::lock_guard lock(meeting.mutex);
        meeting.cancel_sent = true;
    }
    meeting.changed.notify_all();
    // Returns once the thread ended; not called again, it ended as the first
    // call returned. (Its result is not PTHREAD_CANCELED with this glibc: a
    // cancel acted on as it is enabled again leaves the result unset.)
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    std::lock_guard lock(meeting.mutex);
    EXPECT_EQ(meeting.calls, 1);
    EXPECT_TRUE(meeting.finished) << "the cancel cut the callback short";
    EXPECT_EQ(meeting.kept.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CancelledCallback, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace padloom
#endif
