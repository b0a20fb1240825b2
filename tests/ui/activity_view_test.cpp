// The unit's messages in the window: the activity light and its words, the hint
// for messages the shown preset does not answer, the transfer's progress bar,
// and the log lines of local changes.
#include "editor/midi_activity.h"
#include "headless_gui.h"
#include "protocol/drumkit.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

namespace padloom {
namespace {

event::Incoming incoming(std::initializer_list<std::uint8_t> bytes) {
    event::Incoming message;
    message.length = bytes.size();
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 3), message.bytes.begin());
    return message;
}

struct Described {
    const char* name;
    event::Incoming message;
    bool c3_is_60;
    const char* words;
};

class MessageWords : public testing::TestWithParam<Described> {};

TEST_P(MessageWords, SayWhatTheUnitSent) {
    std::array<char, 64> buffer{};
    EXPECT_EQ(describe_message(buffer, GetParam().message, GetParam().c3_is_60), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageWords,
    testing::Values(
        Described{"NoteOn", incoming({0x90, 36, 100}), true, "Note on 36 (C1) vel 100 \u00B7 ch 1"},
        Described{"NoteOnSamplerNaming", incoming({0x99, 60, 1}), false,
                  "Note on 60 (C4) vel 1 \u00B7 ch 10"},
        Described{"NoteOnWithoutVelocity", incoming({0x90, 36, 0}), true,
                  "Note off 36 (C1) \u00B7 ch 1"},
        Described{"NoteOff", incoming({0x8F, 37, 64}), true, "Note off 37 (C#1) \u00B7 ch 16"},
        Described{"Controller", incoming({0xB0, 1, 64}), true, "CC 1 = 64 \u00B7 ch 1"},
        Described{"Program", incoming({0xC2, 5}), true, "Program 5 \u00B7 ch 3"},
        Described{"ChannelPressure", incoming({0xD0, 90}), true, "Channel pressure 90 \u00B7 ch 1"},
        Described{"PolyPressure", incoming({0xA0, 36, 20}), true,
                  "Pressure 36 (C1) = 20 \u00B7 ch 1"},
        Described{"PitchBend", incoming({0xE0, 0, 64}), true, "Pitch bend 8192 \u00B7 ch 1"},
        Described{"SysEx", incoming({0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7}), true, "SysEx, 6 bytes"},
        Described{"Truncated", incoming({0x90, 36}), true, "Message 90, 2 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MidiActivity, KeepsTheLastFewNewestFirst) {
    MidiActivity activity;
    const auto now = std::chrono::steady_clock::now();
    for (std::uint8_t n = 0; n < RECENT_MESSAGES + 3; ++n)
        record_activity(activity, incoming({0xB0, n, 0}), now);
    ASSERT_EQ(activity.count, RECENT_MESSAGES);
    for (std::size_t k = 0; k < RECENT_MESSAGES; ++k)
        EXPECT_EQ(recent_message(activity, k).bytes[1], RECENT_MESSAGES + 2 - k) << k;
}

// Preset 1 (drum kit A) listens on channel 10: pad 1 plays 36, knob C1 sends CC 28.
struct Unmatched {
    const char* name;
    WorkerEvent event;
    const char* hint; // empty: none
};

class UnmatchedMessage : public testing::TestWithParam<Unmatched> {};

// Presets 1-6 drum kits; preset 8's pad 1 plays note 99 and knob C1 sends CC 70, on channel 5.
void load_hint_bank(EditorApp& app) {
    for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
        app.bank[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
    app.bank[7].controls[note_slot(0)] = {5, KIND_NOTE, 127, 0, 99};
    app.bank[7].controls[knob_slot(0)] = {5, 70, 127, 0, 0};
    app.bank_loaded = true;
}

// In the hint's own place: the status line keeps its result.
TEST_P(UnmatchedMessage, IsExplainedBesideTheResult) {
    EditorApp app;
    load_hint_bank(app);
    app.status_text = "Read all 16 presets.";
    app.status_tone = StatusTone::Success;
    const PresetBank bank = app.bank;

    apply_event(app, GetParam().event);
    EXPECT_EQ(app.activity.said, GetParam().hint);
    EXPECT_EQ(app.status_text, "Read all 16 presets.");
    EXPECT_EQ(app.status_tone, StatusTone::Success);
    EXPECT_TRUE(app.bank == bank) << "only words change";
    EXPECT_FALSE(app.unwritten[0]);
    EXPECT_TRUE(app.log.empty()) << "a hint is no result";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnmatchedMessage,
    testing::Values(Unmatched{"PadOnAnotherChannel", event::NoteOn{36, 1},
                              "Pad hit on channel 1, but this preset listens on channel 10."},
                    Unmatched{"KnobOnAnotherChannel", event::ControlChange{28, 64, 2},
                              "Knob C1 moved on channel 2, but this preset listens on channel 10."},
                    Unmatched{"PadOfAnotherPreset", event::NoteOn{99, 5},
                              "Pad hit on channel 5 matches preset 8, not the preset shown."},
                    Unmatched{"ControllerOfAnotherPreset", event::ControlChange{70, 1, 5},
                              "CC 70 on channel 5 matches preset 8, not the preset shown."},
                    Unmatched{"MatchingPad", event::NoteOn{36, 10}, ""},
                    Unmatched{"NothingAnywhere", event::NoteOn{2, 3}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnmatchedMessage, LeavesATransfersStatusAlone) {
    EditorApp app;
    app.bank[0] = drumkit_preset(DRUMKIT_BASE_NOTES[0]);
    app.busy = true;
    app.status_text = "Reading\u2026 10 / 160";
    apply_event(app, event::NoteOn{36, 1});
    EXPECT_EQ(app.status_text, "Reading\u2026 10 / 160");
}

// A hint goes as soon as it is no longer true: the preset now listens there,
// or the preset that would answer is shown.
class StaleHint : public testing::Test {
  protected:
    HeadlessGui gui{ImVec2(900, 600)};
    EditorApp app;

    void SetUp() override { load_hint_bank(app); }
};

TEST_F(StaleHint, GoesOnceThePresetListensOnThatChannel) {
    apply_event(app, event::NoteOn{36, 1});
    ASSERT_EQ(app.activity.said, "Pad hit on channel 1, but this preset listens on channel 10.");
    app.bank[0].channel = 1; // as the settings row sets it
    gui.frame(app);
    EXPECT_EQ(app.activity.said, "");
    apply_event(app, event::NoteOn{36, 1}); // the pads work now
    EXPECT_EQ(app.activity.said, "");
}

TEST_F(StaleHint, GoesWhenAPadThatWorksIsHit) {
    apply_event(app, event::NoteOn{36, 1});
    ASSERT_NE(app.activity.said, "");
    apply_event(app, event::NoteOn{36, 10});
    EXPECT_EQ(app.activity.said, "");
}

TEST_F(StaleHint, GoesOnceTheMatchingPresetIsShown) {
    apply_event(app, event::NoteOn{99, 5});
    ASSERT_EQ(app.activity.said, "Pad hit on channel 5 matches preset 8, not the preset shown.");
    app.selected_preset = 7;
    gui.frame(app);
    EXPECT_EQ(app.activity.said, "");
}

TEST_F(StaleHint, AnotherStatusIsLeftAlone) {
    apply_event(app, event::NoteOn{36, 1});
    apply_event(app, event::Status{"Reading\u2026"});
    app.bank[0].channel = 1;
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

    apply_event(app, incoming({0x90, 36, 100}));
    apply_event(app, incoming({0xB0, 1, 64}));
    gui.frame(app);
    EXPECT_EQ(item("MIDI activity").value, "on");
    ASSERT_TRUE(app.repaint_at) << "asks to be drawn again to go dark";

    light = item("MIDI activity");
    gui.move_to(ImVec2((light.x0 + light.x1) / 2, (light.y0 + light.y1) / 2));
    for (int f = 0; f < 3; ++f) gui.frame(app);
    const ImGuiWindow* tip = nullptr;
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active) tip = window;
    ASSERT_TRUE(tip);
    EXPECT_GE(tip->Pos.y, light.y1) << "below the light, not over it";

    app.activity.last_at = std::chrono::steady_clock::now() - ACTIVITY_BLINK;
    gui.frame(app);
    EXPECT_EQ(item("MIDI activity").value, "off");
}

TEST_F(ActivityFrames, TheBarShowsBlocksOfTheWholeTransferUnderTheStatusLine) {
    EXPECT_FALSE(find_exposed("Progress")) << "no bar while idle";
    const float panel_bottom = item("Connect").y1;
    app.busy = true;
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

    apply_event(app, event::Error{"Write failed on preset 1: no reply from the unit",
                                                CommandKind::Write});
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
    EXPECT_EQ(surface_after.y0, surface_before.y0) << "nothing below the top panel moves";
}

} // namespace
} // namespace padloom
