// The unit's messages in words, the latest few kept, and the hint for messages
// the shown preset does not answer, without a window.
#include "activity_fixture.h"
#include "editor/midi_activity.h"
#include "editor/worker_events.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace padloom {
namespace {

// Checks how messages from the unit are put into words, how the latest few are kept, and how one
// the shown preset does not answer is explained. Wording cases go from raw bytes through
// describe_message; the history is filled by record_activity and read back by recent_message. Hint
// cases pass an event to apply_event on an EditorApp, then look at the hint and at the state that
// must stay as it was.
struct Described {
    const char* name;
    event::Incoming message;
    NoteNaming naming;
    const char* words;
};

class MessageWords : public testing::TestWithParam<Described> {};

TEST_P(MessageWords, SayWhatTheUnitSent) {
    std::array<char, 64> buffer{};
    EXPECT_EQ(describe_message(buffer, GetParam().message, GetParam().naming), GetParam().words);
}

// The low half of the status byte counts channels from 0 and the words from 1, so 0x99 reads as ch
// 10. A note on with velocity 0 is a note off. Pitch bend sends its low seven bits first: 0 + 64 *
// 128 = 8192. A message too short for its kind falls back to its status byte in hex and its
// length.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageWords,
    testing::Values(
        Described{"NoteOn", incoming({0x90, 36, 100}), NoteNaming::C3Is60,
                  "Note on 36 (C1) vel 100 \u00B7 ch 1"},
        Described{"NoteOnSamplerNaming", incoming({0x99, 60, 1}), NoteNaming::C4Is60,
                  "Note on 60 (C4) vel 1 \u00B7 ch 10"},
        Described{"NoteOnWithoutVelocity", incoming({0x90, 36, 0}), NoteNaming::C3Is60,
                  "Note off 36 (C1) \u00B7 ch 1"},
        Described{"NoteOff", incoming({0x8F, 37, 64}), NoteNaming::C3Is60,
                  "Note off 37 (C#1) \u00B7 ch 16"},
        Described{"Controller", incoming({0xB0, 1, 64}), NoteNaming::C3Is60,
                  "CC 1 = 64 \u00B7 ch 1"},
        Described{"Program", incoming({0xC2, 5}), NoteNaming::C3Is60, "Program 5 \u00B7 ch 3"},
        Described{"ChannelPressure", incoming({0xD0, 90}), NoteNaming::C3Is60,
                  "Channel pressure 90 \u00B7 ch 1"},
        Described{"PolyPressure", incoming({0xA0, 36, 20}), NoteNaming::C3Is60,
                  "Pressure 36 (C1) = 20 \u00B7 ch 1"},
        Described{"PitchBend", incoming({0xE0, 0, 64}), NoteNaming::C3Is60,
                  "Pitch bend 8192 \u00B7 ch 1"},
        Described{"SysEx", incoming({0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7}), NoteNaming::C3Is60,
                  "SysEx, 6 bytes"},
        Described{"Truncated", incoming({0x90, 36}), NoteNaming::C3Is60, "Message 90, 2 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MidiActivity, KeepsTheLastFewNewestFirst) {
    MidiActivity activity;
    const auto now = std::chrono::steady_clock::now();
    // Three more than fit, so the three oldest must drop out. The counter is one byte:
    // RECENT_MESSAGES + 3 must not exceed 255, or the loop would never end.
    for (std::uint8_t n = 0; n < RECENT_MESSAGES + 3; ++n)
        record_activity(activity, incoming({0xB0, n, 0}), now);
    ASSERT_EQ(activity.count, RECENT_MESSAGES);
    // Index 0 is the newest, controller RECENT_MESSAGES + 2; the last index is the oldest kept,
    // controller 3.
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

// In the hint's own place: the status line keeps its result.
TEST_P(UnmatchedMessage, IsExplainedBesideTheResult) {
    EditorApp app;
    load_hint_bank(app);
    app.status_text = "Read all 16 presets.";
    app.status_tone = StatusTone::Success;
    // Copied before the event, so a change to any preset shows in the comparison below.
    const PresetBank bank = app.bank;

    apply_event(app, GetParam().event);
    EXPECT_EQ(app.activity.said, GetParam().hint);
    EXPECT_EQ(app.status_text, "Read all 16 presets.");
    EXPECT_EQ(app.status_tone, StatusTone::Success);
    EXPECT_TRUE(app.bank == bank) << "only words change";
    EXPECT_FALSE(app.unwritten[0]);
    EXPECT_TRUE(app.log.empty()) << "a hint is no result";
}

// Channels here already count from 1. A number the shown preset uses, arriving on the wrong
// channel, names both channels; one that only another preset answers names that preset. A full
// match, or no match in any preset, leaves the hint empty.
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

// The same hit that earns a hint above, now during a transfer: the progress text must survive it.
TEST(UnmatchedMessage, LeavesATransfersStatusAlone) {
    EditorApp app;
    app.bank[0] = drumkit_preset(DRUMKIT_BASE_NOTES[0]);
    app.busy = true;
    app.status_text = "Reading\u2026 10 / 160";
    apply_event(app, event::NoteOn{36, 1});
    EXPECT_EQ(app.status_text, "Reading\u2026 10 / 160");
}

} // namespace
} // namespace padloom
