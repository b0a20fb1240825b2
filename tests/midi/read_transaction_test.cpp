#include "worker_harness.h"

#include "../support/case_names.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>

namespace padloom::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

VirtualUnit unit_holding(const PresetBank& memory) {
    VirtualUnit unit;
    unit.memory = memory;
    return unit;
}

std::vector<WorkerEvent> read_all(WorkerHarness& harness) {
    harness.started();
    harness.send(command::ReadAll{});
    return without_live(harness.until_closing());
}

TEST(ReadAll, RebuildsEveryPresetAndReportsEveryTenthBlock) {
    const PresetBank memory = distinct_bank();
    WorkerHarness harness(unit_holding(memory));
    auto events = read_all(harness);
    auto expected = reading_lines();
    expected.push_back("PresetsRead");
    EXPECT_THAT(describe(events), ElementsAreArray(expected));
    ASSERT_TRUE(std::holds_alternative<event::PresetsRead>(events.back()));
    EXPECT_EQ(std::get<event::PresetsRead>(events.back()).presets, memory);
}

// A unit left in the middle of a dump by an editor that died: it waits for
// the reply to its 35th block. One that hears a new request starts again;
// one that does not goes on with the old dump once asked again, and the read
// asks for the blocks before it with a dump of its own.
VirtualUnit left_mid_dump(bool deaf) {
    VirtualUnit unit = unit_holding(distinct_bank());
    unit.faults.deaf_mid_dump = deaf;
    unit_receive(unit, DUMP_REQUEST);
    for (std::size_t block = 1; block < 35; ++block)
        unit_receive(unit, accept_reply(static_cast<std::uint8_t>((block - 1) / 10 + 1)));
    return unit;
}

TEST(ReadAll, ReadsAUnitLeftInTheMiddleOfAnotherDump) {
    for (const bool deaf : {false, true}) {
        // The accepts sent by the input, as on the sequencer, or by the worker.
        for (const bool answers_ahead : {false, true}) {
            SCOPED_TRACE(deaf ? "deaf to a request mid-dump" : "starting again on a request");
            SCOPED_TRACE(answers_ahead ? "answered ahead" : "answered by the worker");
            InProcessSetup setup;
            setup.answers_ahead = answers_ahead;
            WorkerHarness harness(left_mid_dump(deaf), setup);
            auto events = read_all(harness);
            ASSERT_FALSE(events.empty());
            ASSERT_EQ(describe(events.back()), "PresetsRead") << describe(events.back());
            EXPECT_EQ(std::get<event::PresetsRead>(events.back()).presets, distinct_bank());
        }
    }
}

// Every accepted block moves the progress on by one, of 160.
TEST(ReadAll, ReportsProgressBlockByBlock) {
    WorkerHarness harness(unit_holding(distinct_bank()));
    harness.keep_activity = true;
    read_all(harness);
    std::vector<std::string> expected;
    for (int done = 1; done <= 160; ++done)
        expected.push_back("Progress " + std::to_string(done) + " / 160");
    EXPECT_THAT(harness.progress_lines(), ElementsAreArray(expected));
}

TEST(ReadAll, AnswersEveryBlockWithAnAcceptForItsPreset) {
    WorkerHarness harness;
    read_all(harness);
    auto received = harness.received();
    ASSERT_EQ(received.size(), 2u + 160u); // identity request, dump request, replies
    EXPECT_EQ(received[1], MidiBytes(DUMP_REQUEST.begin(), DUMP_REQUEST.end()));
    for (std::size_t i = 0; i < 160; ++i)
        EXPECT_EQ(received[2 + i], accept_reply(static_cast<std::uint8_t>(i / 10 + 1))) << i;
}

struct CorruptCase {
    std::size_t block;
    std::optional<std::string> repeated_line; // the count at the rejection is a multiple of 10
};

class CorruptBlock : public ::testing::TestWithParam<CorruptCase> {};

// The unit sends a rejected block again, so the read still completes.
TEST_P(CorruptBlock, IsRejectedWithItsPresetNumberAndNotCounted) {
    VirtualUnit unit = unit_holding(distinct_bank());
    unit.faults.corrupt_block = GetParam().block;
    WorkerHarness harness(unit);
    auto events = read_all(harness);

    auto expected = reading_lines();
    if (const auto& line = GetParam().repeated_line) {
        auto at = std::find(expected.begin(), expected.end(), *line);
        expected.insert(at == expected.end() ? expected.begin() : at, *line); // count 0 comes first
    }
    expected.push_back("PresetsRead");
    EXPECT_THAT(describe(events), ElementsAreArray(expected));
    EXPECT_EQ(std::get<event::PresetsRead>(events.back()).presets, distinct_bank());

    const auto preset_number = static_cast<std::uint8_t>((GetParam().block - 1) / 10 + 1);
    auto received = harness.received();
    ASSERT_GT(received.size(), 1 + GetParam().block);
    EXPECT_EQ(received[1 + GetParam().block], reject_reply(preset_number));
}

std::string block_case_name(const ::testing::TestParamInfo<CorruptCase>& info) {
    return "block_" + std::to_string(info.param.block);
}

INSTANTIATE_TEST_SUITE_P(Blocks, CorruptBlock,
                         ::testing::Values(CorruptCase{1, "Status: Reading\u2026 0 / 160"},
                                           CorruptCase{11, "Status: Reading\u2026 10 / 160"},
                                           CorruptCase{25, std::nullopt},
                                           CorruptCase{151, "Status: Reading\u2026 150 / 160"},
                                           CorruptCase{160, std::nullopt}),
                         block_case_name);

TEST(ReadAll, StopsWhenTheUnitFallsSilentAndCountsWhatWasAccepted) {
    VirtualUnit unit;
    unit.faults.stop_after_blocks = 25;
    WorkerHarness harness(unit);
    auto events = read_all(harness);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(describe(events.back()), "Error: Read failed: timed out after 25 of 160 messages");
    EXPECT_EQ(describe(events[events.size() - 2]), "Status: Reading\u2026 20 / 160");
}

// Counting every acceptance would end the read one block early and hand back
// preset 16 with default settings as if it had been read.
TEST(ReadAll, ABlockSentTwiceIsAnsweredTwiceButCountedOnce) {
    VirtualUnit unit = unit_holding(distinct_bank());
    unit.faults.repeat_block = 5;
    WorkerHarness harness(unit);
    auto events = read_all(harness);
    auto expected = reading_lines();
    expected.push_back("PresetsRead");
    EXPECT_THAT(describe(events), ElementsAreArray(expected));
    EXPECT_EQ(std::get<event::PresetsRead>(events.back()).presets, distinct_bank());
    auto received = harness.received();
    ASSERT_EQ(received.size(), 2u + 161u);
    EXPECT_EQ(received[2 + 4], accept_reply(1));
    EXPECT_EQ(received[2 + 5], accept_reply(1));
}

TEST(ReadAll, PadAndKnobTrafficDuringTheDumpStillArrives) {
    VirtualUnit unit = unit_holding(distinct_bank());
    unit.faults.chatter = true;
    WorkerHarness harness(unit);
    harness.started();
    harness.send(command::ReadAll{});
    auto events = harness.until_closing();
    // Repeats of one note or controller that the window has not taken yet are
    // merged into the latest, which then stands after the progress it followed:
    // the playing was passed on during the dump, not held back until its end.
    std::optional<std::size_t> first_progress, last_note, last_control;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (std::holds_alternative<event::Status>(events[i]) && !first_progress) first_progress = i;
        if (std::holds_alternative<event::NoteOn>(events[i])) last_note = i;
        if (std::holds_alternative<event::ControlChange>(events[i])) last_control = i;
    }
    ASSERT_TRUE(first_progress && last_note && last_control);
    EXPECT_GT(*last_note, *first_progress);
    EXPECT_GT(*last_control, *first_progress);
    ASSERT_TRUE(std::holds_alternative<event::PresetsRead>(events.back()));
    EXPECT_EQ(std::get<event::PresetsRead>(events.back()).presets, distinct_bank());
}

// Replies that the unit sends on its own are not blocks: they neither count
// nor keep a silent dump alive.
TEST(ReadAll, IgnoresTheUnitsOwnRepliesDuringADump) {
    VirtualUnit unit;
    unit.faults.stop_after_blocks = 12;
    WorkerHarness harness(unit);
    harness.started();
    MessageCallback play = harness.unit_input();
    ASSERT_TRUE(play);
    harness.send(command::ReadAll{});
    while (auto event = harness.next_event()) {
        if (describe(*event) == "Status: Reading\u2026 10 / 160") break;
    }
    for (std::uint8_t kind : {REPLY_ACCEPT, REPLY_REJECT, REPLY_GAVE_UP})
        play(MidiBytes{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, kind, 0x01, 0xF7});
    auto events = without_live(harness.until_closing());
    EXPECT_EQ(describe(events.back()), "Error: Read failed: timed out after 12 of 160 messages");
}

// The unit stops after ten blocks; the clock stands still until moved. Returns
// the unit's input once the tenth block has been accepted, at clock time 0.
class SilenceClock : public ::testing::Test {
  protected:
    static VirtualUnit stopping_after_ten() {
        VirtualUnit unit;
        unit.faults.stop_after_blocks = 10;
        return unit;
    }
    MessageCallback ten_blocks_read() {
        harness.started();
        MessageCallback play = harness.unit_input();
        harness.send(command::ReadAll{});
        harness.until_line("Status: Reading\u2026 10 / 160");
        return play;
    }

    ManualClock clock;
    const milliseconds limit = fast_timings().silence_limit;
    WorkerHarness harness{stopping_after_ten(), {}, fast_timings_on(clock)};
};

TEST_F(SilenceClock, ARefusedBlockRestartsIt) {
    const MessageCallback play = ten_blocks_read();
    ASSERT_TRUE(play);
    SysexMessage refused = encode_preset(default_preset(), 2).front();
    refused[refused.size() - 2] ^= 0x01;

    clock.advance(limit); // not yet more than the limit since the tenth block
    play(refused);
    EXPECT_THAT(describe(harness.settle(play)), ElementsAre("Status: Reading\u2026 10 / 160"));
    clock.advance(limit); // twice the limit since the tenth block, the limit since the refusal
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    clock.advance(1ms);
    EXPECT_THAT(describe(without_live(harness.until_closing())),
                ElementsAre("Error: Read failed: timed out after 10 of 160 messages"));
    EXPECT_EQ(harness.received().back(), reject_reply(2));
}

TEST_F(SilenceClock, TheUnitsOwnRepliesDoNotRestartIt) {
    const MessageCallback play = ten_blocks_read();
    ASSERT_TRUE(play);
    clock.advance(limit);
    for (std::uint8_t kind : {REPLY_ACCEPT, REPLY_REJECT, REPLY_GAVE_UP})
        play(MidiBytes{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, kind, 0x01, 0xF7});
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    clock.advance(1ms);
    EXPECT_THAT(describe(without_live(harness.until_closing())),
                ElementsAre("Error: Read failed: timed out after 10 of 160 messages"));
}

// A server that stalls holds the unit's blocks and its own time alike: the
// wall clock passing the silence limit meanwhile ends nothing; the limit counts
// the service's time, once it runs again.
TEST(SilenceLimit, CountsTheServicesOwnTime) {
    ManualClock clock;
    const milliseconds limit = fast_timings().silence_limit;
    VirtualUnit unit;
    unit.faults.stop_after_blocks = 10;
    InProcessSetup setup;
    setup.service_time = std::make_shared<std::atomic<std::int64_t>>(0);
    WorkerHarness harness(unit, setup, fast_timings_on(clock));
    harness.started();
    const MessageCallback play = harness.unit_input();
    ASSERT_TRUE(play);
    harness.send(command::ReadAll{});
    harness.until_line("Status: Reading\u2026 10 / 160");

    clock.advance(3 * limit); // the server stands still meanwhile
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    *setup.service_time += std::chrono::nanoseconds(limit + 1ms).count();
    EXPECT_THAT(describe(without_live(harness.until_closing())),
                ElementsAre("Error: Read failed: timed out after 10 of 160 messages"));
}

// The unit sends its first block again after every reply: the dump never
// completes and is never silent.
VirtualUnit endless() {
    VirtualUnit unit;
    unit.faults.endless_block = true;
    return unit;
}

struct EndlessCase {
    const char* name;
    WorkerCommand command;
    std::string error;
};

class EndlessDump : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessDump, EndsAtTheLimitForAReadThatGetsNoNewBlock) {
    WorkerTimings timings = fast_timings();
    timings.progress_limit = 300ms;
    WorkerHarness harness(endless(), {}, timings);
    harness.started();
    harness.send(GetParam().command);
    const auto lines = describe(without_live(harness.until_closing()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Error: " + GetParam().error + "timed out after 1 of 160 messages");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EndlessDump,
    ::testing::Values(EndlessCase{"ReadAll", command::ReadAll{}, "Read failed: "},
                      EndlessCase{"Write", command::Write{{{0, default_preset()}}},
                                  "Written, but the read-back failed: "}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return info.param.name; });

// The first block is the last new one, taken at time 0; its copies move nothing.
TEST(ProgressLimit, CountsFromTheLastNewBlockWhateverArrives) {
    ManualClock clock;
    const WorkerTimings timings = fast_timings_on(clock);
    const milliseconds step = timings.silence_limit / 2;
    // A unit answers in its own time; answering at once, the endless dump would
    // flood the harness while the clock stands still.
    InProcessSetup setup;
    setup.reply_delay = 1ms;
    WorkerHarness harness(endless(), setup, timings);
    harness.started_and_identified(); // the identity request is among the messages received
    const MessageCallback play = harness.unit_input();
    ASSERT_TRUE(play);
    const std::size_t before = harness.received().size();
    harness.send(command::ReadAll{});
    harness.wait_sent_messages(before + 2); // the request, and the first block's accept at time 0
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    for (milliseconds passed{0}; passed + step <= timings.progress_limit; passed += step) {
        const std::size_t sent = harness.received().size();
        clock.advance(step);
        harness.wait_sent_messages(sent + 1); // a block was taken after the move
        EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    }
    clock.advance(timings.progress_limit % step + 1ms);
    EXPECT_THAT(describe(without_live(harness.until_closing())),
                ElementsAre("Error: Read failed: timed out after 1 of 160 messages"));
}

TEST(ProgressLimit, IsTenSecondsInRealUse) {
    EXPECT_EQ(WorkerTimings{}.progress_limit, std::chrono::seconds(10));
    EXPECT_EQ(WorkerTimings{}.silence_limit, 2500ms);
}

// A unit that answers every message late, over a whole read: the read takes
// longer than any limit on its length would allow, but it is never silent
// for long, and it completes. Once with the real limits and the 200 ms of a
// slow unit (about 32 s), once scaled down.
struct SlowCase {
    const char* name;
    WorkerTimings timings;
    milliseconds reply_delay;
};

class SlowUnit : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowUnit, AReadThatKeepsGettingBlocksCompletes) {
    const PresetBank memory = distinct_bank();
    InProcessSetup setup;
    setup.reply_delay = GetParam().reply_delay;
    WorkerHarness harness(unit_holding(memory), setup, GetParam().timings);
    const auto start = WorkerClock::now();
    auto events = read_all(harness);
    const auto took = WorkerClock::now() - start;
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(describe(events.back()), "PresetsRead") << describe(events.back());
    EXPECT_EQ(std::get<event::PresetsRead>(events.back()).presets, memory);
    // Longer than the progress limit, so no limit on the whole read can be in force.
    EXPECT_GT(took, 160 * GetParam().reply_delay);
    EXPECT_GT(took, GetParam().timings.progress_limit);
}

WorkerTimings real_timings() {
    return WorkerTimings{};
}

INSTANTIATE_TEST_SUITE_P(
    Delays, SlowUnit,
    ::testing::Values(SlowCase{"real limits, 200 ms a reply", real_timings(), 200ms},
                      SlowCase{"short limits, 20 ms a reply", fast_timings(), 20ms}),
    [](const ::testing::TestParamInfo<SlowCase>& info) {
        return case_names::from_words(info.param.name);
    });

} // namespace
} // namespace padloom::testing
