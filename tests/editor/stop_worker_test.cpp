// Closing waits for the worker's thread, but not for ever: a MIDI service that
// stops answering must not keep the program from ending. And what the library
// was given to keep is kept before the program ends, whatever the worker does.
#include "editor/editor_threads.h"
#include "editor/library_state.h"

#include "editor_with_library.h"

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

// The worker hangs as the window closes (a MIDI service that stopped
// answering), and the library is still waiting for another Padloom's lock
// with slot names to keep: closing waits for the library, which keeps them
// once the other lets go, 300 ms later.
class EndThreads : public testing::EditorWithLibrary {};

TEST_F(EndThreads, TheLibraryKeepsWhatWasQueuedWhileTheWorkerHangs) {
    start_library_at(path);
    ASSERT_EQ(app->library.health, LibraryHealth::Open);
    auto other = open_library(path);
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->db.execute("BEGIN IMMEDIATE"));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    app->worker = WorkerThread(std::thread([released] { released.wait(); }));

    std::array<std::string, PRESET_COUNT> names{};
    names[0] = "Kick room";
    names[15] = "Last";
    ASSERT_NE(send_library(*app, library_request::SetEditorNames{names}), 0u);
    std::thread other_lets_go([&] {
        std::this_thread::sleep_for(300ms); // the other Padloom's own time, not a wait on ours
        EXPECT_TRUE(other->db.execute("COMMIT"));
    });
    const ThreadsEnded ended = end_threads(*app, 100ms, 10s);
    // Looked at as soon as closing is done, as the program ends then.
    LibraryRunner reader(path);
    const auto kept = reader.run(library_request::LoadEditorNames{});
    other_lets_go.join();
    release.set_value(); // the worker left behind ends by itself
    EXPECT_FALSE(ended.worker);
    EXPECT_TRUE(ended.library);
    ASSERT_TRUE(std::holds_alternative<library_reply::EditorNames>(kept));
    EXPECT_EQ(std::get<library_reply::EditorNames>(kept).names, names);
}

} // namespace
} // namespace padloom
