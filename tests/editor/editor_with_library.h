// An editor around test-held worker queues, with its library in a scratch
// folder: the library's replies are applied as the GUI loop applies them.
#pragma once

#include "editor/editor_threads.h"
#include "editor/library_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

namespace padloom::testing {

class EditorWithLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::path(::testing::TempDir()) / "padloom-library-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder / "Padloom" / "library.sqlite3";
        auto [commands, command_receiver] = make_queue<WorkerCommand>();
        auto [event_sender, events] = make_queue<WorkerEvent>();
        worker_commands = std::move(command_receiver);
        worker_events = std::move(event_sender);
        app.emplace(app_with_queues(std::move(commands), std::move(events), std::nullopt));
    }
    void TearDown() override {
        app.reset(); // ends the library's thread before its folder goes
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Applies the library's replies until `done` holds; false after 10 s.
    bool settle_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            apply_library_replies(*app);
            std::this_thread::yield();
        }
        return true;
    }
    // Starts the library at `at` and waits until it has opened or failed to.
    void start_library_at(const std::filesystem::path& at) {
        start_library(*app, at);
        ASSERT_TRUE(settle_until([&] { return app->library.health != LibraryHealth::Opening; }));
    }

    std::filesystem::path folder;
    std::filesystem::path path;
    Receiver<WorkerCommand> worker_commands;
    Sender<WorkerEvent> worker_events;
    std::optional<EditorApp> app;
};

} // namespace padloom::testing
