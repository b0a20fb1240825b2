// An editor state wired to queues the test holds, and file dialogs that answer
// from a script: the editor's rules driven without a window.
#pragma once

#include "editor/editor_threads.h"
#include "editor/file_chooser.h"
#include "editor/worker_events.h"
#include "log_texts.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace padloom {

class ScriptedChooser final : public FileChooser {
  public:
    std::deque<FilePick> answers; // taken in order; cancelled when none is left
    std::vector<std::string> save_suggestions;
    int open_calls = 0;
    // While set, a dialog stays open until answer() is called, as a person takes time.
    bool hold = false;

    void ask(FileQuestion question, std::string_view suggested_name) override {
        if (open_) return;
        open_ = true;
        if (question == FileQuestion::Save)
            save_suggestions.emplace_back(suggested_name);
        else
            ++open_calls;
        if (!hold) answer();
    }
    std::optional<FilePick> take_answer() override {
        std::optional<FilePick> taken = std::move(ready_);
        ready_.reset();
        if (taken) open_ = false;
        return taken;
    }
    // The open dialog answers with the next scripted answer.
    void answer() {
        if (answers.empty()) {
            ready_ = std::optional<std::filesystem::path>{};
            return;
        }
        ready_ = std::move(answers.front());
        answers.pop_front();
    }

  private:
    bool open_ = false;
    std::optional<FilePick> ready_;
};

// A fresh folder per test (tests run in parallel), removed afterwards.
struct ScratchDir {
    explicit ScratchDir(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() /
               (prefix + std::to_string(::getpid()) + "-" + test_name())) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;

    // One folder even for a row of a table ("Test/Row"), so that removing it leaves nothing.
    static std::string test_name() {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        return name;
    }

    // A .syx file holding `bank`, named `name`, in this folder.
    std::filesystem::path syx_file(const PresetBank& bank, const char* name) const {
        const std::filesystem::path file = path / name;
        const std::vector<std::uint8_t> bytes = bank_to_syx(bank);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file;
    }
};

struct EditorHarness {
    explicit EditorHarness(const std::optional<std::string>& stored_naming = std::nullopt)
        : app(make(stored_naming)) {
        app.files = chooser;
    }

    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    Receiver<WorkerCommand> commands;
    Sender<WorkerEvent> events;
    EditorApp app;

    // Every command sent since the last call.
#pragma GCC diagnostic push
    // GCC 12 wrongly sees the moved-out Write's vector as uninitialised here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    std::vector<WorkerCommand> sent() {
        std::vector<WorkerCommand> all;
        for (;;) {
            tl::expected<WorkerCommand, RecvError> command = commands.try_recv();
            if (!command) return all;
            all.push_back(std::move(*command));
        }
    }
#pragma GCC diagnostic pop

  private:
    EditorApp make(const std::optional<std::string>& stored) {
        auto [command_sender, command_receiver] = make_queue<WorkerCommand>();
        auto [event_sender, event_receiver] = make_event_queue();
        commands = std::move(command_receiver);
        events = std::move(event_sender);
        EditorApp app =
            app_with_queues(std::move(command_sender), std::move(event_receiver), stored);
        return app;
    }
};

// The worker's answer to a read the window asked for: a bank from the unit
// counts only while a read is pending.
inline void read_arrives(EditorApp& app, const PresetBank& bank) {
    app.awaiting.push_back(PendingCommand::Read);
    apply_event(app, event::PresetsRead{bank});
}

} // namespace padloom
