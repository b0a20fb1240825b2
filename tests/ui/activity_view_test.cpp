// The unit's messages in the window: the activity light and its words, the hint
// that goes between frames once it is no longer true, the transfer's progress
// bar, and the log lines of local changes.
#include "../editor/activity_fixture.h"
#include "editor/midi_activity.h"
#include "headless_gui.h"
#include "protocol/drumkit.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

namespace padloom {
namespace {

// A hint goes as soon as it is no longer true: the preset now listens there,
// or the preset that would answer is shown.
class StaleHint : public testing::Test {
  protected:
    // Members are built in the order they are declared and destroyed in reverse, so the GUI exists
    // before the app and outlives it.
    HeadlessGui gui{ImVec2(900, 600)};
    EditorApp app;

    void SetUp() override { load_hint_bank(app); }
};

// The hint is text kept in app.activity.said, not something worked out when read, so it goes stale
// when the bank changes under it. These cases change the model directly and check that the kept
// text is dropped.
TEST_F(StaleHint, GoesOnceThePresetListensOnThatChannel) {
    apply_event(app, event::NoteOn{36, 1});
    ASSERT_EQ(app.activity.said, "Pad hit on channel 1, but this preset listens on channel 10.");
    app.bank[0].channel = 1; // as the settings row sets it
    // No event has arrived since the channel changed, so drawing the frame is what has to drop the
    // hint.
    gui.frame(app);
    EXPECT_EQ(app.activity.said, "");
    apply_event(app, event::NoteOn{36, 1}); // the pads work now
    EXPECT_EQ(app.activity.said, "");
}

TEST_F(StaleHint, GoesWhenAPadThatWorksIsHit) {
    apply_event(app, event::NoteOn{36, 1});
    ASSERT_NE(app.activity.said, "");
    // No frame is drawn in this case: applying the hit on channel 10 must clear the hint by
    // itself.
    apply_event(app, event::NoteOn{36, 10});
    EXPECT_EQ(app.activity.said, "");
}

TEST_F(StaleHint, GoesOnceTheMatchingPresetIsShown) {
    apply_event(app, event::NoteOn{99, 5});
    ASSERT_EQ(app.activity.said, "Pad hit on channel 5 matches preset 8, not the preset shown.");
    // Preset indexes count from 0 and the messages from 1, so 7 is the preset the hint calls 8.
    app.selected_preset = 7;
    gui.frame(app);
    EXPECT_EQ(app.activity.said, "");
}

TEST_F(StaleHint, AnotherStatusIsLeftAlone) {
    apply_event(app, event::NoteOn{36, 1});
    apply_event(app, event::Status{"Reading\u2026"});
    app.bank[0].channel = 1;
    // By now the first hint is untrue, so this frame has a reason to clear it, and doing so must
    // not wipe the newer status.
    gui.frame(app);
    EXPECT_EQ(app.status_text, "Reading\u2026");
}

class ActivityFrames : public testing::Test {
  protected:
    HeadlessGui gui{ImVec2(900, 600)};
    EditorApp app;

    void SetUp() override {
        app.firmware_version = "1.0.0.4";
        gui.frame(app);
        gui.frame(app);
    }
    // ADD_FAILURE marks the test as failed but does not return, which a function with a result
    // needs. After a miss the test goes on with an empty item, so later position checks may fail
    // too.
    ExposedItem item(std::string_view name) {
        const std::optional<ExposedItem> found = find_exposed(name);
        if (!found) ADD_FAILURE() << "not exposed: " << name;
        return found.value_or(ExposedItem{});
    }
};

TEST_F(ActivityFrames, TheLightBlinksBesideTheFirmwareAndListsMessagesInWords) {
    const ExposedItem firmware = item("firmware 1.0.0.4");
    ExposedItem light = item("MIDI activity");
    EXPECT_EQ(light.value, "off");
    EXPECT_LE(light.x1, firmware.x0) << "left of the firmware text";
    EXPECT_GT(light.x1, firmware.x0 - 20) << "right beside it";

    // In MIDI, 0x90 is a note-on and 0xB0 a control change, both on channel 1.
    apply_event(app, incoming({0x90, 36, 100}));
    apply_event(app, incoming({0xB0, 1, 64}));
    gui.frame(app);
    EXPECT_EQ(item("MIDI activity").value, "on");
    ASSERT_TRUE(app.repaint_at) << "asks to be drawn again to go dark";

    // An ExposedItem is a copy from the time it was looked up, so the light is looked up again
    // after it has changed.
    light = item("MIDI activity");
    gui.move_to(ImVec2((light.x0 + light.x1) / 2, (light.y0 + light.y1) / 2));
    for (int f = 0; f < 3; ++f) gui.frame(app);
    const ImGuiWindow* tip = nullptr;
    // Dear ImGui keeps closed windows in this list, so Active is needed to pick out the tooltip
    // drawn in the current frame.
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active) tip = window;
    ASSERT_TRUE(tip);
    EXPECT_GE(tip->Pos.y, light.y1) << "below the light, not over it";

    // Moving the last message back by the whole blink time makes the light due to go dark without
    // the test having to wait.
    app.activity.last_at = std::chrono::steady_clock::now() - ACTIVITY_BLINK;
    gui.frame(app);
    EXPECT_EQ(item("MIDI activity").value, "off");
}

TEST_F(ActivityFrames, TheBarShowsBlocksOfTheWholeTransferUnderTheStatusLine) {
    EXPECT_FALSE(find_exposed("Progress")) << "no bar while idle";
    const float panel_bottom = item("Connect").y1;
    app.busy = true;
    // The two counts differ on purpose: 5 of 10 is within one preset, while the bar shows 5 of the
    // 170 blocks of the whole transfer.
    apply_event(app, event::Status{"Writing preset 1: 5 / 10"});
    apply_event(app, event::Progress{5, 170});
    gui.frame(app);
    const ExposedItem bar = item("Progress");
    const ExposedItem status = item("Writing preset 1: 5 / 10");
    EXPECT_EQ(bar.value, "5 / 170");
    EXPECT_GE(bar.y0, status.y1) << "under the status line";
    EXPECT_LE(bar.y1 - bar.y0, 4.0f) << "thin";
    EXPECT_EQ(item("Writing preset 1: 5 / 10").role, "status") << "the text stays as it was";
    EXPECT_GT(panel_bottom, 0.0f);

    // The test leaves app.busy alone here, so the write error itself has to end the transfer and
    // take the bar away.
    apply_event(
        app, event::Error{"Write failed on preset 1: no reply from the unit", CommandKind::Write});
    gui.frame(app);
    EXPECT_FALSE(find_exposed("Progress")) << "gone with the transfer";
}

TEST_F(ActivityFrames, ItCostsNoLayout) {
    const ExposedItem surface_before = item("Preset 1");
    app.busy = true;
    apply_event(app, event::Progress{80, 160});
    apply_event(app, incoming({0x90, 36, 100}));
    gui.frame(app);
    gui.frame(app);
    const ExposedItem surface_after = item("Preset 1");
    // The comparison is exact, so a shift of even a fraction of a point fails.
    EXPECT_EQ(surface_after.y0, surface_before.y0) << "nothing below the top panel moves";
}

} // namespace
} // namespace padloom
