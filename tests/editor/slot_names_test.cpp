// Naming the preset slots, without the window.
#include "editor/editor_threads.h"
#include "editor/slot_names.h"
#include "editor/undo_history.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// Checks how a slot's name is cleaned, changed, undone and typed in place. Cleaning is tested on
// plain strings; the rest runs on an EditorApp without a window, where changes go through frame()
// so that the undo history sees them as the window's own edits would be seen. The tests then read
// the names, the undo labels and the number of undo steps.
struct CleanCase {
    const char* typed;
    const char* kept;
};

TEST(CleanSlotName, TrimsBlanksControlsAndLength) {
    const std::string long_ascii(60, 'k');
    // 23 two-byte letters fit in 46 bytes; the 25th would straddle the limit.
    std::string long_accented;
    // Each letter is two bytes in UTF-8, so the 30 letters make 60 bytes, past the limit of 48.
    for (int i = 0; i < 30; ++i) long_accented += "\u00E9";
    const CleanCase cases[] = {
        {"  Live kit  ", "Live kit"},
        {"Live\nkit\t", "Live kit"},
        {"   ", ""},
        {"", ""},
        {"\u00C9t\u00E9 \u00B7 drums", "\u00C9t\u00E9 \u00B7 drums"},
    };
    for (const CleanCase& c : cases) EXPECT_EQ(clean_slot_name(c.typed), c.kept) << c.typed;
    EXPECT_EQ(clean_slot_name(long_ascii), std::string(SLOT_NAME_LIMIT, 'k'));
    const std::string cut = clean_slot_name(long_accented);
    EXPECT_EQ(cut.size(), SLOT_NAME_LIMIT) << "48 bytes are 24 whole letters";
    EXPECT_EQ(cut, long_accented.substr(0, SLOT_NAME_LIMIT));
    // The leading x shifts every letter by one byte: 1 + 23 * 2 = 47, and the 24th letter would
    // need bytes 48 and 49, so it is left out whole.
    const std::string odd = clean_slot_name("x" + long_accented);
    EXPECT_EQ(odd.size(), SLOT_NAME_LIMIT - 1) << "never half a letter";
}

class SlotNames : public ::testing::Test {
  protected:
    SlotNames() {
        auto [commands, command_receiver] = make_queue<WorkerCommand>();
        auto [event_sender, events] = make_event_queue();
        // The fixture holds the worker's ends of both queues, so they stay open as long as the app
        // does.
        receiver = std::move(command_receiver);
        sender = std::move(event_sender);
        app = app_with_queues(std::move(commands), std::move(events), std::nullopt);
        app.bank_loaded = true;
    }
    // What the window does around its panels in one frame.
    template <class Change> void frame(Change&& change) {
        // Whatever changes between these two calls becomes one undo step, and no step if nothing
        // changed.
        begin_frame_edits(app);
        change();
        end_frame_edits(app, 0);
    }
    Receiver<WorkerCommand> receiver;
    Sender<WorkerEvent> sender;
    EditorApp app;
};

TEST_F(SlotNames, RenameIsOneUndoStepAndMarksNothing) {
    frame([&] { EXPECT_TRUE(rename_slot(app, 2, " Live kit ")); });
    EXPECT_EQ(app.slot_names[2], "Live kit");
    EXPECT_EQ(undo_label(app), "Name preset 3 \"Live kit\"");
    EXPECT_EQ(app.unwritten, (std::array<bool, PRESET_COUNT>{})) << "the unit keeps no names";
    EXPECT_EQ(slot_title(app, 2), "Preset 3 \u00B7 Live kit");
    EXPECT_EQ(slot_title(app, 3), "Preset 4");

    frame([&] { EXPECT_FALSE(rename_slot(app, 2, "Live kit")) << "the same name again"; });
    frame([&] { EXPECT_FALSE(rename_slot(app, PRESET_COUNT, "x")); });
    // Neither the repeated name nor the slot past the end added a step to the first rename.
    EXPECT_EQ(app.history.undo.size(), 1u);

    // Clearing is a step of its own, so the undos below go from empty to "Live kit" to empty, and
    // the redo returns to "Live kit".
    frame([&] { rename_slot(app, 2, ""); });
    EXPECT_EQ(undo_label(app), "Clear the name of preset 3");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.slot_names[2], "Live kit");
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.slot_names[2], "");
    ASSERT_TRUE(redo(app));
    EXPECT_EQ(app.slot_names[2], "Live kit");
}

TEST_F(SlotNames, TypingInPlaceKeepsOnFinishAndNotOnCancel) {
    // Set directly, outside a frame, so it adds no undo step and the count at the end is 1.
    app.slot_names[5] = "Old";
    begin_slot_rename(app, 5);
    ASSERT_TRUE(app.slot_rename);
    EXPECT_STREQ(app.slot_rename->text.data(), "Old") << "starts from the current name";
    // Stands in for typing: the text changes in the edit buffer, and the slot keeps its name until
    // the rename is finished.
    std::snprintf(app.slot_rename->text.data(), app.slot_rename->text.size(), "New");
    cancel_slot_rename(app);
    EXPECT_FALSE(app.slot_rename);
    EXPECT_EQ(app.slot_names[5], "Old");

    begin_slot_rename(app, 5, true);
    std::snprintf(app.slot_rename->text.data(), app.slot_rename->text.size(), "New");
    // Finishing is what changes the name, so this call has to run inside the frame to be recorded.
    frame([&] { finish_slot_rename(app); });
    EXPECT_FALSE(app.slot_rename);
    EXPECT_EQ(app.slot_names[5], "New");
    EXPECT_EQ(app.history.undo.size(), 1u);
}

// A name changed in the same frame as a field is still one step with both.
TEST_F(SlotNames, UndoGivesBackNamesWithTheBank) {
    frame([&] {
        app.bank[0].transpose = 3;
        rename_slot(app, 0, "Bass");
    });
    // A single undo must restore both the transpose and the name.
    ASSERT_TRUE(undo(app));
    EXPECT_EQ(app.bank[0].transpose, 0);
    EXPECT_EQ(app.slot_names[0], "");
}

} // namespace
} // namespace padloom
