// Worker events taken between frames, before the window draws them.
#include "editor/worker_events.h"
#include "shell_fixture.h"
#include "ui/frame.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// A bank that differs from the defaults in preset `index`, so replacements show.
PresetBank bank_marked(std::uint8_t marker) {
    PresetBank bank = default_bank();
    for (Preset& preset : bank) preset.transpose = static_cast<std::int8_t>(marker);
    return bank;
}

class EventTest : public ::testing::Test {
  protected:
    ShellHarness shell;
    EditorApp& app = shell.app;
};

TEST_F(EventTest, UpdateAppliesEveryWaitingEventBeforeDrawing) {
    shell.events.send(event::Status{"Reading preset 1\u2026"});
    shell.events.send(event::Status{"Reading preset 16\u2026"});
    shell.events.send(event::PresetsRead{bank_marked(3)});
    app.busy = true;
    app.awaiting = {PendingCommand::Read};
    shell.checked_frame();
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.bank, bank_marked(3));
    EXPECT_EQ(app.status_text, "Read all 16 presets.");
    EXPECT_EQ(shell.item("Read all 16 presets.").role, "status");
}

TEST_F(EventTest, AClosedEventQueueIsLikeAnEmptyOne) {
    shell.events = Sender<WorkerEvent>(); // the worker is gone
    shell.checked_frame();
    EXPECT_EQ(app.status_text, "Looking for the Trigger Finger\u2026");
}

} // namespace
} // namespace padloom
