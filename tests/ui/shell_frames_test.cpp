// Many frames in a row with a scripted worker answering the toolbar's commands,
// checking ImGui's stacks after every frame.
#include "shell_fixture.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// Answers commands the way the worker does, a few events per frame.
class ScriptedWorker {
  public:
    explicit ScriptedWorker(ShellHarness& shell) : shell_(shell) {}

    void step() {
        // Commands are collected first, so an answer can begin in the same step, but only one
        // event leaves per call. A full read queues 16 status texts and the bank, so it takes 17
        // steps to deliver.
        for (WorkerCommand& command : shell_.sent()) answer(command);
        if (!script_.empty()) {
            shell_.events.send(std::move(script_.front()));
            script_.pop_front();
        }
    }
    // Covers only answers already queued. A command the app has sent but step() has not yet
    // collected doesn't count, so callers also look at app.busy.
    bool idle() const { return script_.empty(); }
    int writes = 0;
    int reads = 0;

  private:
    void answer(WorkerCommand& command) {
        if (std::holds_alternative<command::Connect>(command)) {
            script_.push_back(event::Connected{"Trigger Finger", CommandKind::Connect});
            script_.push_back(event::Firmware{"1.0"});
        } else if (std::holds_alternative<command::ReadAll>(command)) {
            ++reads;
            for (int p = 1; p <= 16; ++p)
                script_.push_back(event::Status{"Reading preset " + std::to_string(p) + "\u2026"});
            script_.push_back(event::PresetsRead{unit_});
        } else if (auto* write = std::get_if<command::Write>(&command)) {
            ++writes;
            for (const command::WriteEntry& entry : write->presets) {
                script_.push_back(event::Status{"Writing preset " +
                                                std::to_string(entry.index + 1) + ": 1 / 10"});
                // The write is stored as soon as the command is answered, before its events go
                // out, so the VerifyResult below carries every entry. Indexes count from 0: index
                // 2 is reported as preset 3.
                unit_[entry.index] = entry.preset;
                script_.push_back(event::Log{"Wrote preset " + std::to_string(entry.index + 1)});
            }
            script_.push_back(event::Status{"Verifying\u2026"});
            script_.push_back(event::VerifyResult{unit_, {}});
        }
    }

    ShellHarness& shell_;
    std::deque<WorkerEvent> script_;
    // Kept between commands, so a read after a write returns what was written.
    PresetBank unit_ = default_bank();
};

class FramesTest : public ::testing::Test {
  protected:
    // One frame with the worker's next event; clicks go through click_by_name.
    void frame() {
        worker.step();
        shell.checked_frame();
    }
    void run_until_idle(int limit = 200) {
        for (int i = 0; i < limit; ++i) {
            frame();
            // Both conditions matter: right after a click the script is still empty while the app
            // is busy, and stopping there would miss the whole answer.
            if (worker.idle() && !app.busy) break;
        }
        frame();
    }
    void click(std::string_view name) {
        // Looks in the last frame drawn, so a widget that has just appeared needs a frame before
        // it can be clicked. The assertion also guards the dereference below, though it only
        // leaves click(), not the test.
        ASSERT_TRUE(find_exposed(name)) << name;
        const ExposedItem item = *find_exposed(name);
        const ImVec2 centre((item.x0 + item.x1) / 2, (item.y0 + item.y1) / 2);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = centre;
        frame();
        // ImGui samples the button once per frame, so hover, press and release each get their own.
        // Every one of these frames also steps the worker.
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    // Must stay first: app and worker are initialised from it, in declaration order.
    ShellHarness shell;
    EditorApp& app = shell.app;
    ScriptedWorker worker{shell};
};

TEST_F(FramesTest, ASessionOfClicksAndWorkerEvents) {
    frame();
    frame();
    click("Connect");
    run_until_idle();
    EXPECT_EQ(app.status_text, "Connected to Trigger Finger");
    EXPECT_TRUE(find_exposed("firmware 1.0"));

    click("Read from unit");
    EXPECT_TRUE(app.busy);
    run_until_idle();
    EXPECT_EQ(worker.reads, 1);
    EXPECT_EQ(app.status_text, "Read all 16 presets.");
    EXPECT_TRUE(app.bank_loaded);

    // Pick preset 3 and its first pad, hover across the panels meanwhile.
    app.selected_preset = 2;
    // Edits the bank directly and sets the unwritten mark by hand, which the verified write must
    // clear.
    app.bank[2].transpose = 5;
    app.unwritten[2] = true;
    for (float x = 0; x < 1180; x += 37) {
        ImGui::GetIO().MousePos = ImVec2(x, 400 + x / 10);
        frame();
    }
    click("Write preset");
    run_until_idle();
    EXPECT_EQ(worker.writes, 1);
    EXPECT_EQ(app.status_text, "Written and verified: preset 3. Reselect it on the unit.");
    EXPECT_FALSE(app.unwritten[2]);

    click("Write all\u2026");
    frame();
    click("Cancel");
    click("Drumkit presets\u2026");
    frame();
    click("Write");
    run_until_idle();
    // One more than before: the cancelled "Write all" must have sent nothing, and the drumkit
    // presets go out as a single command.
    EXPECT_EQ(worker.writes, 2);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_FALSE(app.unwritten[k]) << k;

    click("naming");
    frame();
    click("C4 = 60 (sampler)");
    EXPECT_EQ(app.naming, NoteNaming::C4Is60);

    // A burst of live events between frames.
    for (int i = 0; i < 200; ++i) {
        shell.events.send(event::ControlChange{static_cast<std::uint8_t>(28 + i % 8),
                                               static_cast<std::uint8_t>(i % 128), 10});
        shell.events.send(event::NoteOn{static_cast<std::uint8_t>(36 + i % 16), 10});
        // A frame on every fourth pass takes eight events at once; the last three passes leave six
        // for the frame after the loop.
        if (i % 4 == 0) frame();
    }
    frame();
    EXPECT_FALSE(app.busy);
}

TEST_F(FramesTest, RightPanelWidthFollowsItsSplitter) {
    frame();
    frame();
    ImGuiIO& io = ImGui::GetIO();
    const float edge = 1180 - app.right_panel_width;
    auto drag = [&](float from, float to) {
        // The 2 pixels put the pointer on the splitter rather than at its very edge. The same
        // offset at the end keeps the distance moved at exactly to - from.
        io.MousePos = ImVec2(from + 2, 500);
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MousePos = ImVec2(to + 2, 500);
        frame();
        io.MouseDown[0] = false;
        frame();
    };
    drag(edge, edge - 50);
    EXPECT_FLOAT_EQ(app.right_panel_width, 350.0f);
    // The pointer ends far outside the 1180 wide window, so the width has to stop at its lower
    // limit.
    drag(edge - 50, edge + 1000);
    EXPECT_FLOAT_EQ(app.right_panel_width, 96.0f) << "never narrower than 96";
    const float narrow_edge = 1180 - 96;
    // Asks for nearly the full window; the upper limit works out as 1180 - 160 - 552 = 468.
    drag(narrow_edge, 0);
    // As wide as leaves the centre its margins, the smallest surface and a scroll bar.
    EXPECT_FLOAT_EQ(app.right_panel_width, 1180 - 160 - (40 + 498 + 14));
}

} // namespace
} // namespace padloom
