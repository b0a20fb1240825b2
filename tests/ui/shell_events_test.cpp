// Worker events taken between frames, before the window draws them.
#include "../editor/event_fixture.h"
#include "editor/worker_events.h"
#include "shell_fixture.h"
#include "ui/frame.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

using EventTest = EventFixture<ShellHarness>;

// The queue holds three events and a single frame is drawn, so the update has to empty it: the
// last event decides the status text and replaces both "Reading" messages.
TEST_F(EventTest, UpdateAppliesEveryWaitingEventBeforeDrawing) {
    harness.events.send(event::Status{"Reading preset 1\u2026"});
    harness.events.send(event::Status{"Reading preset 16\u2026"});
    harness.events.send(event::PresetsRead{bank_marked(3)});
    // No command was sent here, so the state of a running read is set by hand; the PresetsRead
    // event then has something to clear.
    app.busy = true;
    app.awaiting = {PendingCommand::Read};
    harness.checked_frame();
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.bank, bank_marked(3));
    EXPECT_EQ(app.status_text, "Read all 16 presets.");
    EXPECT_EQ(harness.item("Read all 16 presets.").role, "status");
}

TEST_F(EventTest, AClosedEventQueueIsLikeAnEmptyOne) {
    // Replacing the sender closes the queue the app reads from, and the frame must still draw with
    // the starting status text.
    harness.events = Sender<WorkerEvent>(); // the worker is gone
    harness.checked_frame();
    EXPECT_EQ(app.status_text, "Looking for the Trigger Finger\u2026");
}

} // namespace
} // namespace padloom
