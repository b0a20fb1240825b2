// The slots' names kept in the library, on their own and with the unit's
// latest history entry, and given back at the next start.
#include "editor/editor_threads.h"
#include "editor/library_state.h"
#include "editor/slot_names.h"
#include "editor/worker_events.h"
#include "protocol/drumkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class NamesInLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "padloom-names-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder / "library.sqlite3";
    }
    void TearDown() override {
        app.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // A window's state on the library file, as at a start.
    void start() {
        app.reset();
        auto [commands, command_receiver] = make_queue<WorkerCommand>();
        auto [event_sender, events] = make_event_queue();
        worker_commands = std::move(command_receiver);
        worker_events = std::move(event_sender);
        app.emplace(app_with_queues(std::move(commands), std::move(events), std::nullopt));
        start_library(*app, path);
    }
    // Runs what the window runs between frames until `done` holds; false after 10 s.
    bool settle_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            apply_waiting_events(*app);
            std::this_thread::yield();
        }
        return true;
    }
    void flush() {
        const LibraryRequestId id = list_library(*app, {});
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(settle_until([&] { return app->library.answered >= id; }));
    }
    void read(const PresetBank& bank) {
        app->awaiting.push_back(PendingCommand::Read);
        apply_event(*app, event::PresetsRead{bank});
    }

    fs::path folder;
    fs::path path;
    Receiver<WorkerCommand> worker_commands;
    Sender<WorkerEvent> worker_events;
    std::optional<EditorApp> app;
};

TEST_F(NamesInLibrary, ANameGivenAfterAReadComesBackAtTheNextStart) {
    start();
    ASSERT_TRUE(settle_until([&] { return app->names_kept.asked; }));
    PresetBank bank = default_bank();
    bank[0] = drumkit_preset(36);
    read(bank);
    ASSERT_TRUE(settle_until([&] { return app->names_kept.entry.has_value(); }));
    rename_slot(*app, 2, "Live kit");
    apply_waiting_events(*app);
    flush();

    start();
    ASSERT_TRUE(settle_until([&] { return app->slot_names[2] == "Live kit"; }))
        << "names at start: \"" << app->slot_names[2] << '"';

    // A write's history entry takes them on; a later change goes to it.
    PresetBank other = bank;
    other[1] = drumkit_preset(48);
    read(other);
    ASSERT_TRUE(settle_until(
        [&] { return app->names_kept.sent[2] == "Live kit" && app->names_kept.entry; }));
    rename_slot(*app, 2, "");
    rename_slot(*app, 4, "Toms");
    apply_waiting_events(*app);
    flush();
    start();
    ASSERT_TRUE(settle_until([&] { return app->slot_names[4] == "Toms"; }));
    EXPECT_EQ(app->slot_names[2], "");
}

// Named before the unit was ever read: no history entry holds them, the
// library keeps them on their own.
TEST_F(NamesInLibrary, ANameGivenBeforeAnyReadComesBackAtTheNextStart) {
    start();
    const auto names_settled = [&] { return slot_names_looked_up(*app); };
    ASSERT_TRUE(settle_until(names_settled));
    rename_slot(*app, 0, "Intro");
    rename_slot(*app, 15, "Encore");
    apply_waiting_events(*app);
    flush();

    start();
    ASSERT_TRUE(settle_until(names_settled));
    EXPECT_EQ(app->slot_names[0], "Intro");
    EXPECT_EQ(app->slot_names[15], "Encore");
    EXPECT_EQ(app->slot_names[1], "");

    // Cleared names stay cleared.
    rename_slot(*app, 0, "");
    apply_waiting_events(*app);
    flush();
    start();
    ASSERT_TRUE(settle_until(names_settled));
    EXPECT_EQ(app->slot_names[0], "");
    EXPECT_EQ(app->slot_names[15], "Encore");
}

// Names typed before the library answered are not replaced by the kept ones.
TEST_F(NamesInLibrary, NamesGivenWhileOpeningWin) {
    start();
    read(default_bank());
    ASSERT_TRUE(settle_until([&] { return app->names_kept.entry.has_value(); }));
    rename_slot(*app, 0, "Old");
    apply_waiting_events(*app);
    flush();

    start();
    rename_slot(*app, 0, "New");
    ASSERT_TRUE(settle_until([&] { return app->names_kept.entry.has_value(); }));
    EXPECT_EQ(app->slot_names[0], "New");
}

// Without a library (no thread, or a file that cannot be opened) names stay
// the window's own and nothing waits.
TEST_F(NamesInLibrary, NoLibraryLeavesNamesAlone) {
    auto [commands, command_receiver] = make_queue<WorkerCommand>();
    auto [event_sender, events] = make_event_queue();
    EditorApp alone = app_with_queues(std::move(commands), std::move(events), std::nullopt);
    rename_slot(alone, 3, "Solo");
    apply_waiting_events(alone);
    keep_slot_names(alone);
    EXPECT_EQ(alone.slot_names[3], "Solo");
    EXPECT_FALSE(alone.names_kept.entry);
}

} // namespace
} // namespace padloom
