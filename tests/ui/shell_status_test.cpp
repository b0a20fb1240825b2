// The status line, the hints and the log through headless frames: a result
// stays on the status line until the next result, whatever is selected or
// played meanwhile; hints about the unit's playing have a place of their own;
// the log keeps every result with its time.
#include "editor/actions.h"
#include "editor/file_questions.h"
#include "editor/worker_events.h"
#include "protocol/drumkit.h"
#include "shell_fixture.h"
#include "ui/shortcuts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>

namespace padloom {
namespace {

class StatusLine : public ::testing::Test {
  public: // the case tables drive it
    ShellHarness shell;
    EditorApp& app = shell.app;
    ScratchDir scratch{"padloom-status-"};

    void SetUp() override {
        app.awaiting.push_back(PendingCommand::Connect);
        apply_event(app, event::Connected{"Trigger Finger", CommandKind::Connect});
        PresetBank bank = default_bank();
        bank[0] = drumkit_preset(DRUMKIT_BASE_NOTES[0]); // listens on channel 10
        read_arrives(app, bank);
        frames();
    }
    static ImGuiIO& io() { return ImGui::GetIO(); }
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) shell.checked_frame();
    }
    void write_fails() {
        app.bank[0].transpose = 3;
        ASSERT_TRUE(send_write(app, {0}));
        shell.sent();
        apply_event(app,
                    event::Error{"Write failed on preset 1: the unit gave up", CommandKind::Write});
        frames();
    }
};

TEST_F(StatusLine, AFailedWriteStaysWhileTheUnitIsPlayedAndOtherPresetsAreSelected) {
    write_fails();
    const std::string failed = "Write failed on preset 1: the unit gave up";
    ASSERT_EQ(app.status_text, failed);

    shell.events.send(event::NoteOn{36, 1}); // preset 1's kit listens on channel 10
    frames();
    EXPECT_EQ(app.status_text, failed) << "playing is no result";
    const std::optional<ExposedItem> hint =
        shell.find("hint", "Pad hit on channel 1, but this preset listens on channel 10.");
    ASSERT_TRUE(hint) << "the hint has a place of its own";
    EXPECT_TRUE(hint->visible);
    EXPECT_GE(hint->y0, shell.item(failed).y1) << "below the status line, not over it";

    ASSERT_TRUE(shell.gui.click(app, "Preset 2"));
    frames();
    EXPECT_EQ(app.status_text, failed) << "selecting is no result";
    EXPECT_FALSE(shell.find("hint", "Pad hit on channel 1, but this preset listens on channel 10."))
        << "no longer true of the preset shown";
    ASSERT_TRUE(shell.gui.click(app, "Preset 1"));
    frames();
    EXPECT_EQ(app.status_text, failed);
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
}

// In the smallest window, with a long name, the hint still fits beside the
// title and the mark: the title is cut first, the hint at most to half the row.
TEST_F(StatusLine, TheHintFitsBesideALongTitleInTheSmallestWindow) {
    ImGui::GetIO().DisplaySize = ImVec2(900, 600);
    app.slot_names[0] = std::string(SLOT_NAME_LIMIT, 'W');
    app.bank[0].transpose = 1; // marked
    shell.events.send(event::NoteOn{36, 1});
    frames(3);
    const std::string hint = "Pad hit on channel 1, but this preset listens on channel 10.";
    const std::optional<ExposedItem> shown = shell.find("hint", hint);
    ASSERT_TRUE(shown);
    const ExposedItem mark = shell.item("not written");
    EXPECT_GE(shown->x0, mark.x1) << "right of the mark";
    const std::optional<ExposedItem> right_panel = shell.find("tab", "Inspector");
    ASSERT_TRUE(right_panel);
    EXPECT_LE(shown->x1, right_panel->x0) << "inside the central panel";
    for (const ExposedItem& item : exposed_items()) {
        if (item.role == "header") {
            EXPECT_LE(item.x1, shown->x0) << item.name;
        }
    }
}

// Taking a change back is a result of its own: the one it took back no longer holds.
TEST_F(StatusLine, UndoAndRedoReplaceTheResultOfWhatTheyTakeBack) {
    const std::filesystem::path file = scratch.syx_file(default_bank(), "set.syx");
    shell.chooser->answers.push_back(file);
    ask_load_presets(app);
    frames();
    ASSERT_EQ(app.status_text, "Loaded 160 messages. Write all to send them to the unit.");
    io().KeyCtrl = true; // Ctrl+Z, as people take a step back
    io().KeysDown[KEY_Z] = true;
    shell.checked_frame();
    io().KeysDown[KEY_Z] = false;
    io().KeyCtrl = false;
    frames();
    EXPECT_EQ(app.status_text, "Undone: Load set.syx");
    EXPECT_EQ(app.status_tone, StatusTone::Neutral);
    EXPECT_EQ(app.log.back().text, "Undone: Load set.syx");
    ASSERT_TRUE(redo(app));
    EXPECT_EQ(app.status_text, "Redone: Load set.syx");
}

// Every way a result comes about logs it, with the time it came.
TEST_F(StatusLine, TheLogKeepsEachResultWithItsTime) {
    const ScratchDir& dir = scratch;
    struct Case {
        const char* name;
        std::function<void(StatusLine&)> cause;
        std::string status;
        std::string logged;
    };
    const Case cases[] = {
        {"NotFound", [](StatusLine& t) { apply_event(t.app, event::NotFound{}); },
         "Trigger Finger not found. Plug it in, then press Connect.",
         "Trigger Finger not found. Plug it in, then press Connect."},
        {"WrittenAndVerified",
         [](StatusLine& t) {
             ASSERT_TRUE(send_write(t.app, {1}));
             apply_event(t.app, event::VerifyResult{t.app.bank, {}});
         },
         "Written and verified: preset 2. Reselect it on the unit.",
         "Written and verified: preset 2. Reselect it on the unit."},
        {"SaveFailed",
         [](StatusLine& t) {
             t.shell.chooser->answers.push_back(tl::unexpected(std::string("no display")));
             ask_save_bank(t.app);
         },
         "Could not save: no display", "Could not save: no display"},
        {"NothingInTheFile",
         [&dir](StatusLine& t) {
             const std::filesystem::path empty = dir.path / "empty.syx";
             std::ofstream{empty};
             t.shell.chooser->answers.push_back(empty);
             ask_load_presets(t.app);
         },
         "No Trigger Finger presets in that file.", "No Trigger Finger presets in that file."},
        {"Unplugged",
         [](StatusLine& t) { apply_event(t.app, event::Unplugged{"The unit was unplugged"}); },
         "The unit was unplugged", "The unit was unplugged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = std::chrono::system_clock::now();
        c.cause(*this);
        const auto after = std::chrono::system_clock::now();
        shell.sent();
        frames();
        EXPECT_EQ(app.status_text, c.status);
        ASSERT_FALSE(app.log.empty());
        const LogEntry& entry = app.log.back();
        EXPECT_EQ(entry.text, c.logged);
        EXPECT_GE(entry.at, before);
        EXPECT_LE(entry.at, after);
        // The log panel shows the entry after its time, on one line.
        const std::optional<ExposedItem> text = shell.find("text", c.logged);
        const std::optional<ExposedItem> time = shell.find("time", entry.clock.data());
        ASSERT_TRUE(text && time);
        EXPECT_EQ(std::string(entry.clock.data()).size(), 8u) << entry.clock.data();
        EXPECT_LE(time->x1, text->x0);
        EXPECT_LT(std::abs(time->y0 - text->y0), 1.0f);
        if (c.status == "The unit was unplugged") {
            app.awaiting.push_back(PendingCommand::Connect);
            apply_event(app, event::Connected{"Trigger Finger", CommandKind::Connect});
        }
    }
}

} // namespace
} // namespace padloom
