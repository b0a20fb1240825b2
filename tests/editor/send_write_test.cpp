// A write sent to a worker that is gone.
#include "editor/actions.h"
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace padloom {
namespace {

TEST(SendWrite, DroppedSilentlyWhenTheWorkerIsGone) {
    EditorHarness editor;
    editor.commands = Receiver<WorkerCommand>(); // the worker is gone
    editor.app.status_text = "unchanged";
    send_write(editor.app, {0, 1});
    EXPECT_TRUE(editor.app.busy) << "busy stays set";
    EXPECT_EQ(editor.app.pending_write, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(editor.app.status_text, "unchanged");
}

} // namespace
} // namespace padloom
