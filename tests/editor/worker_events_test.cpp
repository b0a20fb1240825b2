// Worker events applied to the application state, without a window.
#include "editor/actions.h"
#include "editor/preset_words.h"
#include "editor/worker_events.h"
#include "event_fixture.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// Feeds worker events to apply_event one at a time and checks what each does to the application
// state: status line, log, bank, unwritten marks, live values and pad hits. Read and write results
// count only while the matching command heads the awaiting queue, so the tests either fill that
// queue by hand or go through send_write and start_read, which also fill it. The fixture provides
// the state and records the commands sent. Presets are told apart by their transpose value, which
// is the one thing edited changes in a default preset.
Preset edited(std::int8_t transpose) {
    Preset preset = default_preset();
    preset.transpose = transpose;
    return preset;
}

using EventTest = EventFixture<EditorHarness>;

TEST_F(EventTest, StartsAsTheProgramOpens) {
    EXPECT_EQ(app.status_text, "Looking for the Trigger Finger\u2026");
    EXPECT_EQ(app.status_tone, StatusTone::Neutral);
    EXPECT_EQ(app.bank, default_bank());
    // The bank on show at the start is the default one, so this flag is what tells it from a bank
    // read from the unit.
    EXPECT_FALSE(app.bank_loaded);
    EXPECT_EQ(app.naming, NoteNaming::C3Is60);
    EXPECT_TRUE(harness.sent().empty()) << "no command at start-up";
}

TEST_F(EventTest, ConnectionEventsSetStatusLogAndPort) {
    apply_event(app, event::Connected{"Trigger Finger MIDI 1"});
    EXPECT_EQ(app.status_text, "Connected to Trigger Finger MIDI 1");
    EXPECT_EQ(app.status_tone, StatusTone::Success);
    EXPECT_EQ(app.connected_port, "Trigger Finger MIDI 1");
    ASSERT_EQ(app.log.size(), 1u);
    EXPECT_EQ(app.log.back().text, "Connected: Trigger Finger MIDI 1");

    apply_event(app, event::Firmware{"1.2"});
    EXPECT_EQ(app.firmware_version, "1.2");
    EXPECT_EQ(app.log.back().text, "Firmware 1.2");
    EXPECT_EQ(app.status_text, "Connected to Trigger Finger MIDI 1")
        << "firmware leaves the status";

    // Follows a successful connect on purpose: the port set above has to be emptied again, not
    // merely stay unset.
    apply_event(app, event::NotFound{});
    EXPECT_FALSE(app.connected_port);
    EXPECT_EQ(app.status_text, "Trigger Finger not found. Plug it in, then press Connect.");
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
    EXPECT_EQ(app.log.back().text, app.status_text) << "a result is logged";
}

// Busy and the awaiting queue have to change together. If an event cleared only one, the state
// would either refuse new commands with nothing pending or accept them while a result is still
// due.
TEST_F(EventTest, OnlyClosingEventsClearBusy) {
    struct Case {
        const char* name;
        WorkerEvent event;
        PendingCommand awaited;
        bool clears;
    };
    const PendingCommand read = PendingCommand::Read;
    const PendingCommand write = PendingCommand::Write;
    // A read-back that differs closes the write just as a matching one does. An error closes a
    // command only when it carries that command's kind; without a kind it leaves the pending
    // command alone.
    const Case cases[] = {
        {"Connected", event::Connected{"x"}, read, false},
        {"NotFound", event::NotFound{}, read, false},
        {"Firmware", event::Firmware{"1"}, read, false},
        {"Status", event::Status{"Reading preset 1\u2026"}, read, false},
        {"Log", event::Log{"line"}, read, false},
        {"NoteOn", event::NoteOn{36, 10}, read, false},
        {"ControlChange", event::ControlChange{7, 1, 1}, read, false},
        {"PresetsRead", event::PresetsRead{default_bank()}, read, true},
        {"VerifyResult", event::VerifyResult{default_bank(), {}}, write, true},
        {"VerifyResult differing", event::VerifyResult{default_bank(), {2}}, write, true},
        {"Error", event::Error{"The unit did not answer.", CommandKind::Read}, read, true},
        {"Error of a write", event::Error{"The unit did not answer.", CommandKind::Write}, write,
         true},
        // The worker's own connect when the unit came back, failed.
        {"Error of a connect nobody asked for",
         event::Error{"MIDI support could not be initialized"}, read, false},
        {"Error of a connect nobody asked for, during a write",
         event::Error{"MIDI support could not be initialized"}, write, false},
    };
    for (const Case& c : cases) {
        // Set again for each case, since a closing event has emptied both. The queue holds a
        // single command, so one closing event must leave it empty and busy false.
        app.busy = true;
        app.awaiting = {c.awaited};
        apply_event(app, c.event);
        EXPECT_EQ(app.busy, !c.clears) << c.name;
        EXPECT_EQ(app.awaiting.empty(), c.clears) << c.name;
    }
}

TEST_F(EventTest, StatusAndErrorTextsAreShownAsSent) {
    apply_event(app, event::Status{"Writing preset 7: 1 / 10"});
    EXPECT_EQ(app.status_text, "Writing preset 7: 1 / 10");
    EXPECT_EQ(app.status_tone, StatusTone::Neutral);
    // Progress texts go to the status line only, while the error below goes to both the status
    // line and the log.
    EXPECT_TRUE(app.log.empty());

    apply_event(app, event::Error{"The unit refused preset 7."});
    EXPECT_EQ(app.status_text, "The unit refused preset 7.");
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
    EXPECT_EQ(app.log.back().text, "The unit refused preset 7.");
}

TEST_F(EventTest, PresetsReadReplacesBankAndClearsMarks) {
    // Every mark is set beforehand, so a mark that the read failed to clear would show in the
    // comparison with an all-false array.
    app.unwritten.fill(true);
    // Without a read at the head of the queue the presets would be ignored and the bank left as it
    // was.
    app.awaiting = {PendingCommand::Read};
    apply_event(app, event::PresetsRead{bank_marked(5)});
    EXPECT_EQ(app.bank, bank_marked(5));
    EXPECT_TRUE(app.bank_loaded);
    EXPECT_EQ(app.unwritten, decltype(app.unwritten){});
    EXPECT_EQ(app.status_text, "Read all 16 presets.");
    EXPECT_EQ(app.status_tone, StatusTone::Success);
    EXPECT_EQ(app.log.back().text, "Read all presets");
}

TEST_F(EventTest, VerifiedWriteKeepsEditsOfPresetsNotWritten) {
    app.bank_loaded = true;
    app.bank[2] = edited(3);
    app.bank[4] = edited(5);
    app.bank[8] = edited(9);
    app.unwritten[2] = app.unwritten[4] = app.unwritten[8] = true;
    app.command_sender = Sender<WorkerCommand>(); // nothing listens; the send is dropped
    // Only slot 2 is written, though slots 4 and 8 are marked too. The call records the slot and a
    // copy of its preset, and queues a write, without which the result below would be ignored.
    send_write(app, {2});

    // The unit's bank differs from the local one in the slots checked. Slot 2 takes the unit's
    // preset because it was written and not edited since, slot 0 because it has no mark; slots 4
    // and 8 are marked but were not written, so they stay.
    apply_event(app, event::VerifyResult{bank_marked(40), {}});
    EXPECT_EQ(app.bank[2], bank_marked(40)[2]) << "the written preset comes from the unit";
    EXPECT_EQ(app.bank[0], bank_marked(40)[0]);
    EXPECT_EQ(app.bank[4], edited(5));
    EXPECT_EQ(app.bank[8], edited(9));
    EXPECT_FALSE(app.unwritten[2]);
    EXPECT_TRUE(app.unwritten[4]);
    EXPECT_TRUE(app.unwritten[8]);
    EXPECT_TRUE(app.pending_write.empty());
    EXPECT_TRUE(app.pending_copies.empty());
    EXPECT_EQ(app.status_text, "Written and verified: preset 3. Reselect it on the unit.");
    EXPECT_EQ(app.status_tone, StatusTone::Success);
    // The whole log is compared, not just its last line, so an extra entry from send_write would
    // fail here as well.
    EXPECT_EQ(log_texts(app), std::deque<std::string>{app.status_text}) << "the result, once";
}

// The unit holds the copy that was sent; an edit made while the write was under
// way must survive the read-back and keep its mark.
TEST_F(EventTest, VerifiedWriteKeepsEditsMadeWhileWriting) {
    app.bank_loaded = true;
    app.bank[0] = edited(1);
    app.bank[1] = edited(2);
    app.unwritten[0] = app.unwritten[1] = true;
    send_write(app, {0, 1});
    // The read-back is judged against these copies, not against the bank, which may change before
    // the result arrives.
    ASSERT_EQ(app.pending_copies.size(), 2u);

    // The bank now holds transpose 22 in slot 1 while the copy sent holds 2. Slot 0 still equals
    // its copy, so only slot 0 may lose its mark.
    app.bank[1] = edited(22); // edited during the write
    PresetBank unit = default_bank();
    unit[0] = edited(1);
    unit[1] = edited(2);
    apply_event(app, event::VerifyResult{unit, {}});

    EXPECT_EQ(app.bank[0], edited(1));
    EXPECT_FALSE(app.unwritten[0]);
    EXPECT_EQ(app.bank[1], edited(22));
    EXPECT_TRUE(app.unwritten[1]);
    // Both presets are named, although slot 1 is still marked: the text tells what reached the
    // unit, and the copy of slot 1 did.
    EXPECT_EQ(app.status_text,
              "Written and verified: presets 1, 2. Reselect the one in use on the unit.");
}

TEST_F(EventTest, DifferingReadBackKeepsEverything) {
    app.bank_loaded = true;
    app.bank[0] = edited(1);
    app.unwritten[0] = true;
    // Slot 15 is neither edited nor marked, and is written all the same. It holds the default
    // preset, which is why the log below says that transpose 0 was sent.
    send_write(app, {0, 15});
    const PresetBank before = app.bank;

    // The second member lists the zero-based slots that differ; an empty list means the write was
    // verified.
    apply_event(app, event::VerifyResult{bank_marked(77), {0, 15}});
    EXPECT_EQ(app.status_text,
              "Read-back differs for preset 1, preset 16. Your edits are kept here.");
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
    // One entry: the summary, then each differing field in words.
    ASSERT_FALSE(app.log.empty());
    EXPECT_EQ(app.log.back().text, "Verify failed: preset 1, preset 16\n"
                                   "Preset 1 \u00B7 Transpose: sent 1, unit has 77\n"
                                   "Preset 16 \u00B7 Transpose: sent 0, unit has 77");
    EXPECT_EQ(app.bank, before);
    EXPECT_TRUE(app.unwritten[0]);
    // A matching read-back empties this list, a differing one leaves it, yet the command itself is
    // over and busy is cleared.
    EXPECT_EQ(app.pending_write, (std::vector<std::size_t>{0, 15}));
    EXPECT_FALSE(app.busy);
}

// A result that no pending command expects, such as a second answer to one
// write, would overwrite edits with presets nobody asked for.
TEST_F(EventTest, AResultNoCommandAwaitsIsLoggedAndIgnored) {
    const char* const presets = "Ignored presets from the unit that no read asked for";
    const char* const verified = "Ignored a write result that no write asked for";
    struct Case {
        const char* name;
        WorkerEvent event;
        std::deque<PendingCommand> awaiting;
        const char* log;
    };
    // In the third case a read is pending, but a connect stands before it. Only the head of the
    // queue counts, so the presets are ignored there too.
    const Case cases[] = {
        {"presets, nothing pending", event::PresetsRead{bank_marked(9)}, {}, presets},
        {"presets during a write",
         event::PresetsRead{bank_marked(9)},
         {PendingCommand::Write},
         presets},
        {"presets before a connect ended",
         event::PresetsRead{bank_marked(9)},
         {PendingCommand::Connect, PendingCommand::Read},
         presets},
        {"verified, nothing pending", event::VerifyResult{bank_marked(9), {}}, {}, verified},
        {"verified during a read",
         event::VerifyResult{bank_marked(9), {}},
         {PendingCommand::Read},
         verified},
    };
    for (const Case& c : cases) {
        // The state is rebuilt for each case. Slot 2 holds a marked edit and slot 0 an unmarked
        // default, so a result applied in full or only to the unmarked presets would be noticed.
        app.bank = default_bank();
        app.bank[2] = edited(3);
        app.unwritten = {};
        app.unwritten[2] = true;
        app.pending_write = {2};
        app.awaiting = c.awaiting;
        app.busy = !c.awaiting.empty();
        app.status_text = "Writing preset 3: 1 / 10";
        apply_event(app, c.event);
        EXPECT_EQ(app.bank[2], edited(3)) << c.name;
        EXPECT_EQ(app.bank[0], default_preset()) << c.name;
        EXPECT_TRUE(app.unwritten[2]) << c.name;
        EXPECT_EQ(app.pending_write, (std::vector<std::size_t>{2})) << c.name;
        EXPECT_EQ(app.awaiting, c.awaiting) << c.name;
        EXPECT_EQ(app.busy, !c.awaiting.empty()) << c.name;
        EXPECT_EQ(app.status_text, "Writing preset 3: 1 / 10") << c.name;
        // The log grows from case to case, so only its newest line belongs to this one.
        EXPECT_EQ(app.log.back().text, c.log) << c.name;
    }
}

// A failed connect sent before a read closes the connect, not the read.
TEST_F(EventTest, AnErrorClosesTheCommandItNames) {
    app.awaiting = {PendingCommand::Connect, PendingCommand::Read};
    app.busy = true;
    apply_event(app, event::Error{"MIDI support could not be initialized", CommandKind::Connect});
    EXPECT_TRUE(app.busy);
    // With the connect gone from the queue the read is at its head, so the presets are now
    // accepted.
    apply_event(app, event::PresetsRead{bank_marked(4)});
    EXPECT_FALSE(app.busy);
    EXPECT_EQ(app.bank, bank_marked(4));
    EXPECT_TRUE(app.awaiting.empty());
}

// The unit came back while a read waited in the queue, and the worker's own
// connect failed, then another worked: the read's result is still the read's.
TEST_F(EventTest, AConnectNobodyAskedForLeavesAPendingReadItsResult) {
    apply_event(app, event::Connected{"Trigger Finger", CommandKind::Connect});
    start_read(app);
    apply_event(app, event::Unplugged{"The unit was unplugged"});
    // Neither this error nor the connection after it names a command, so the read queued by
    // start_read must still be the one entry waiting.
    apply_event(app, event::Error{"MIDI support could not be initialized"});
    apply_event(app, event::Connected{"Trigger Finger"});
    EXPECT_TRUE(app.busy);
    EXPECT_EQ(app.awaiting, (std::deque<PendingCommand>{PendingCommand::Read}));
    apply_event(app, event::PresetsRead{bank_marked(4)});
    EXPECT_EQ(app.bank, bank_marked(4));
    EXPECT_EQ(app.status_text, "Read all 16 presets.");
    EXPECT_FALSE(app.busy);
    EXPECT_TRUE(app.awaiting.empty());
}

TEST_F(EventTest, SendWriteRefusesWhileBusy) {
    app.busy = true;
    app.awaiting = {PendingCommand::Read};
    // A refusal must leave no trace. A write queued here without a command sent would wait for a
    // result that never comes.
    EXPECT_FALSE(send_write(app, {3}));
    EXPECT_TRUE(harness.sent().empty());
    EXPECT_TRUE(app.pending_write.empty());
    EXPECT_EQ(app.awaiting, std::deque<PendingCommand>{PendingCommand::Read});
}

TEST(PresetListText, JoinsOneBasedNumbers) {
    // Slots count from 0 and the text from 1, so slot 2 becomes preset 3.
    EXPECT_EQ(preset_list_text({2, 4}), "preset 3, preset 5");
    EXPECT_EQ(preset_list_text({15}), "preset 16");
    EXPECT_EQ(preset_list_text({}), "");
}

TEST_F(EventTest, LogKeepsTheNewest200Lines) {
    for (int i = 0; i < 250; ++i) apply_event(app, event::Log{"line " + std::to_string(i)});
    ASSERT_EQ(app.log.size(), 200u);
    EXPECT_EQ(app.log.front().text, "line 50");
    EXPECT_EQ(app.log.back().text, "line 249");
}

TEST_F(EventTest, ControlChangeMapsTheRecordsRange) {
    struct Case {
        std::uint8_t high, low, value;
        float expected;
    };
    // The expected position is (value - low) / (high - low), held within 0 and 1. High 100, low
    // 20, value 60 gives 40 / 80 = 0.5, and value 10 falls below the range and gives 0. A reversed
    // range works the same way: high 20, low 100, value 30 gives -70 / -80 = 0.875. Equal ends
    // would divide by zero, and 0 is expected instead.
    const Case cases[] = {
        {100, 20, 60, 0.5f}, {100, 20, 10, 0.0f},   {100, 20, 127, 1.0f},
        {20, 100, 60, 0.5f}, {20, 100, 30, 0.875f}, {50, 50, 60, 0.0f},
    };
    for (const Case& c : cases) {
        ControlRecord& knob = app.bank[0].controls[knob_slot(2)];
        knob = ControlRecord{GLOBAL_CHANNEL, 21, c.high, c.low, 0};
        // Emptied so that a value left by the previous case cannot pass for this one's.
        app.live_values = {};
        apply_event(app, event::ControlChange{21, c.value, 10}); // preset channel 10
        // Knobs come after the four faders in the live values, so knob 2 is at index 6. The
        // assertion also guards the dereference below.
        ASSERT_TRUE(app.live_values[4 + 2]) << int(c.high) << "/" << int(c.low);
        EXPECT_FLOAT_EQ(*app.live_values[4 + 2], c.expected)
            << int(c.high) << "/" << int(c.low) << " value " << int(c.value);
    }
}

TEST_F(EventTest, ControlChangeNeedsControllerChannelAndAControllerKind) {
    Preset& preset = app.bank[0];
    preset.controls[fader_slot(0)] = ControlRecord{3, 7, 127, 0, 0};
    preset.controls[fader_slot(1)] = ControlRecord{GLOBAL_CHANNEL, 7, 127, 0, 0};
    preset.controls[fader_slot(2)] = ControlRecord{3, 130, 127, 0, 0}; // a function, not a CC

    apply_event(app, event::ControlChange{7, 127, 3});
    EXPECT_EQ(app.live_values[0], 1.0f);
    EXPECT_FALSE(app.live_values[1]) << "global channel means the preset's channel 10";
    // The event matches the third fader's number and channel exactly, so only the record's being a
    // function can keep the value empty.
    apply_event(app, event::ControlChange{130, 127, 3});
    EXPECT_FALSE(app.live_values[2]);

    apply_event(app, event::ControlChange{7, 0, 10});
    // An empty optional does not equal 0.0f, so this also proves that a value was stored.
    EXPECT_EQ(app.live_values[1], 0.0f);
    EXPECT_EQ(app.live_values[0], 1.0f) << "nothing is cleared";
}

TEST_F(EventTest, NoteOnFlashesEveryMatchingPadThatIsOn) {
    // The four pads share note 36 and differ in channel or kind. Pad 0 reaches channel 10 through
    // the preset's global channel and pad 5 names it outright, so one event has to flash both, the
    // toggle kind included.
    Preset& preset = app.bank[0];
    preset.controls[note_slot(0)] = ControlRecord{GLOBAL_CHANNEL, KIND_NOTE, 127, 0, 36};
    preset.controls[note_slot(5)] = ControlRecord{10, KIND_NOTE_TOGGLE, 127, 0, 36};
    preset.controls[note_slot(6)] = ControlRecord{GLOBAL_CHANNEL, KIND_OFF, 127, 0, 36};
    preset.controls[note_slot(7)] = ControlRecord{2, KIND_NOTE, 127, 0, 36};

    apply_event(app, event::NoteOn{36, 10});
    EXPECT_TRUE(app.pad_hit_times[0]);
    EXPECT_TRUE(app.pad_hit_times[5]);
    EXPECT_FALSE(app.pad_hit_times[6]) << "a pad that is off does not flash";
    EXPECT_FALSE(app.pad_hit_times[7]) << "other channel";
}

} // namespace
} // namespace padloom
