// Which of the unit's replies decide on a message being written: only a whole
// reply carrying the message's preset number, received after the send, and
// not within one reply limit of a failed write.
#include "worker_harness.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace padloom::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

MidiBytes reply(std::uint8_t kind, std::uint8_t preset_number) {
    MidiBytes message(DEVICE_HEADER.begin(), DEVICE_HEADER.end());
    message.insert(message.end(), {kind, preset_number, 0xF7});
    return message;
}

std::vector<MidiBytes> blocks_sent(WorkerHarness& harness) {
    std::vector<MidiBytes> blocks;
    for (auto& message : harness.received())
        if (is_parameter_block(message)) blocks.push_back(std::move(message));
    return blocks;
}

// A silent unit on a clock that stands still until moved: every reply is one
// the test plays, at a known point of the exchange.
class PlayedReplies : public ::testing::Test {
  protected:
    static VirtualUnit silent() {
        VirtualUnit unit;
        unit.faults.silent = true;
        return unit;
    }
    // Starts a write of preset 1 and returns once its first message is out and
    // the worker waits for the verdict, at clock time 0.
    void first_message_sent() {
        harness.started();
        play = harness.unit_input();
        ASSERT_TRUE(play);
        harness.send(command::Write{{{0, preset}}});
        harness.until_line("Status: Writing preset 1: 1 / 10");
        harness.wait_sent_blocks(1);
        EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    }
    std::vector<std::string> rest_of_write() {
        return describe(without_live(harness.until_closing()));
    }

    ManualClock clock;
    const milliseconds limit = fast_timings().reply_limit;
    WorkerHarness harness{silent(), {}, fast_timings_on(clock)};
    MessageCallback play;
    const Preset preset = default_preset();
    const std::vector<SysexMessage> messages = encode_preset(preset, 1);
};

struct NotAnswerCase {
    const char* name;
    MidiBytes reply;
};

class NotAnAnswer : public PlayedReplies, public ::testing::WithParamInterface<NotAnswerCase> {};

// Each would otherwise be taken as the verdict: the write would go on, repeat
// the message, or give up.
TEST_P(NotAnAnswer, DecidesNothingAndDoesNotRestartTheLimit) {
    first_message_sent();
    clock.advance(limit); // not yet more than the limit since the send
    play(GetParam().reply);
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    clock.advance(1ms);
    EXPECT_THAT(rest_of_write(),
                ElementsAre("Error: Write failed on preset 1: no reply from the unit"));
    EXPECT_THAT(blocks_sent(harness), ElementsAre(messages[0]));
}

MidiBytes cut(MidiBytes message) {
    message.pop_back();
    return message;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, NotAnAnswer,
    ::testing::Values(NotAnswerCase{"AcceptForAnotherPreset", reply(REPLY_ACCEPT, 2)},
                      NotAnswerCase{"RejectForAnotherPreset", reply(REPLY_REJECT, 16)},
                      NotAnswerCase{"GaveUpForAnotherPreset", reply(REPLY_GAVE_UP, 3)},
                      NotAnswerCase{"AcceptCutBeforeItsEnd", cut(reply(REPLY_ACCEPT, 1))},
                      NotAnswerCase{"DumpRequest",
                                    MidiBytes(DUMP_REQUEST.begin(), DUMP_REQUEST.end())}),
    [](const ::testing::TestParamInfo<NotAnswerCase>& info) { return info.param.name; });

// The unit answers the first message twice; the copy is already waiting when
// the second message goes out and must not be taken as its verdict.
TEST_F(PlayedReplies, AReplyWaitingBeforeTheSendDecidesNothing) {
    first_message_sent();
    harness.play_at_next_event(reply(REPLY_ACCEPT, 1)); // after "2 / 10", before the send
    play(reply(REPLY_ACCEPT, 1));
    harness.wait_sent_blocks(2);
    EXPECT_THAT(describe(harness.settle(play)), ElementsAre("Status: Writing preset 1: 2 / 10"));
    clock.advance(limit + 1ms);
    EXPECT_THAT(rest_of_write(),
                ElementsAre("Error: Write failed on preset 1: no reply from the unit"));
    EXPECT_THAT(blocks_sent(harness), ElementsAre(messages[0], messages[1]));
}

// The unit may still answer the message a write failed on; until one reply
// limit has passed, the next write neither sends nor listens.
TEST_F(PlayedReplies, RepliesWithinOneLimitAfterAFailureAreVoid) {
    first_message_sent();
    clock.advance(limit + 1ms);
    EXPECT_THAT(rest_of_write(),
                ElementsAre("Error: Write failed on preset 1: no reply from the unit"));

    harness.send(command::Write{{{0, preset}}});
    harness.until_line("Status: Writing preset 1: 1 / 10");
    play(reply(REPLY_ACCEPT, 1)); // the late answer to the failed message
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    clock.advance(limit - 1ms); // still within one limit of the failure
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    EXPECT_THAT(blocks_sent(harness), ElementsAre(messages[0]));

    clock.advance(2ms);
    harness.wait_sent_blocks(2);
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    play(reply(REPLY_ACCEPT, 1)); // the answer to the new send counts
    harness.wait_sent_blocks(3);
    EXPECT_THAT(describe(harness.settle(play)), ElementsAre("Status: Writing preset 1: 2 / 10"));
    clock.advance(limit + 1ms);
    EXPECT_THAT(rest_of_write(),
                ElementsAre("Error: Write failed on preset 1: no reply from the unit"));
    EXPECT_THAT(blocks_sent(harness), ElementsAre(messages[0], messages[0], messages[1]));
}

// The same faults from the unit itself, answering from its own thread.
struct UnitCase {
    const char* name;
    void (*faults)(UnitFaults&);
    std::vector<std::string> ending; // the last events of a write of preset 1
    std::size_t first_message_sends;
    bool stored; // the unit ends up holding the written preset
};

class LinkFault : public ::testing::TestWithParam<UnitCase> {};

// The written preset differs from the unit's only in pad 1's pressure-layer
// channel, which the read-back comparison leaves out: only the unit's own
// memory shows whether it was written.
TEST_P(LinkFault, NothingIsReportedWrittenThatTheUnitDoesNotHold) {
    VirtualUnit unit;
    GetParam().faults(unit.faults);
    WorkerHarness harness(unit);
    harness.started();
    Preset preset = default_preset();
    preset.controls[0].channel = 7;
    harness.send(command::Write{{{0, preset}}});
    const auto lines = describe(without_live(harness.until_closing()));

    ASSERT_GE(lines.size(), GetParam().ending.size());
    EXPECT_THAT(std::vector<std::string>(lines.end() - GetParam().ending.size(), lines.end()),
                ElementsAreArray(GetParam().ending));
    const bool logged = std::find(lines.begin(), lines.end(), "Log: Wrote preset 1") != lines.end();
    EXPECT_EQ(logged, GetParam().stored);

    const auto first = encode_preset(preset, 1).front();
    const auto blocks = blocks_sent(harness);
    EXPECT_EQ(std::count(blocks.begin(), blocks.end(), first), GetParam().first_message_sends);
    bool stored = false;
    for (auto& report : harness.reports())
        if (auto* s = std::get_if<unit_report::PresetStored>(&report))
            stored = s->memory[0] == preset;
    EXPECT_EQ(stored, GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LinkFault,
    ::testing::Values(UnitCase{"StrayAcceptBeforeARejection",
                               [](UnitFaults& f) {
                                   f.stray_reply_at_block = 1;
                                   f.reject_blocks = 1;
                               },
                               {"Status: Reading\u2026 160 / 160", "VerifyResult []"},
                               2,
                               true},
                      UnitCase{"CutAcceptBeforeARejection",
                               [](UnitFaults& f) {
                                   f.cut_reply_at_block = 1;
                                   f.reject_blocks = 1;
                               },
                               {"Status: Reading\u2026 160 / 160", "VerifyResult []"},
                               2,
                               true},
                      UnitCase{"StrayAcceptBeforeTheUnitGivesUpOnTheLastMessage",
                               [](UnitFaults& f) {
                                   f.stray_reply_at_block = 10;
                                   f.give_up_at_block = 10;
                               },
                               {"Status: Writing preset 1: 10 / 10",
                                "Error: Write failed on preset 1: the unit gave up"},
                               1,
                               false},
                      UnitCase{"LateReplyToTheFirstMessage",
                               [](UnitFaults& f) { f.late_reply_at_block = 1; },
                               {"Status: Writing preset 1: 1 / 10",
                                "Error: Write failed on preset 1: no reply from the unit"},
                               1,
                               false}),
    [](const ::testing::TestParamInfo<UnitCase>& info) { return info.param.name; });

} // namespace
} // namespace padloom::testing
