/*
 * Sends write commands to a worker running against a simulated unit and compares what comes back
 * with hand-built lists of event lines. A test sets up the unit's faults or memory, starts the
 * harness, sends its entries and drains events until the closing one, then may also look at the
 * bytes the unit received or the banks it stored. Entries, result arrays and the verdict's list
 * count presets from 0, while the log and status lines and encode_preset count from 1. A
 * table-driven part checks the comparison rule behind the verdict, and the last tests move the
 * clocks by hand to pin the reply limit.
 */
#include "protocol/preset_diff.h"
#include "worker_harness.h"

#include "../support/case_names.h"

#include <gmock/gmock.h>

namespace padloom::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Two results with different markers differ in one number alone, so a test can tell which entry
// landed in which place.
Preset edited(std::uint8_t marker) {
    Preset preset = default_preset();
    preset.channel = 3;
    preset.transpose = -2;
    // The marker has to survive the trip to the unit, so it sits in a note slot; a knob's number
    // is carried by no message and would be lost.
    preset.controls[note_slot(2)].number = marker;
    preset.controls[knob_slot(4)].kind = 0x10;
    preset.controls[fader_slot(1)].low = 5;
    return preset;
}

// Builds the full event list of a write that goes through, from 1-based preset numbers in the
// order written. With no numbers it is just the verifying line, the reading lines and the verdict.
std::vector<std::string> successful_write(std::initializer_list<std::size_t> numbers,
                                          const std::string& verdict) {
    std::vector<std::string> lines;
    for (auto number : numbers) {
        auto writing = writing_lines(number);
        lines.insert(lines.end(), writing.begin(), writing.end());
        lines.push_back("Log: Wrote preset " + std::to_string(number));
    }
    // The read-back covers the whole bank, so this part comes once after the last preset and not
    // once per preset.
    lines.push_back("Status: Verifying\u2026");
    auto reading = reading_lines();
    lines.insert(lines.end(), reading.begin(), reading.end());
    lines.push_back(verdict);
    return lines;
}

// Leaves the read-first flag at its default, so tests that want the earlier read build the command
// themselves. Live events are dropped because they may fall anywhere between the others and would
// upset exact lists.
std::vector<WorkerEvent> write(WorkerHarness& harness, std::vector<command::WriteEntry> entries) {
    harness.send(command::Write{std::move(entries)});
    return without_live(harness.until_closing());
}

TEST(Write, SendsEachMessageAfterTheLastIsAcceptedThenVerifies) {
    WorkerHarness harness;
    harness.started();
    const Preset preset = edited(60);
    auto events = write(harness, {{6, preset}});
    // Index 6 in the entry shows up as preset 7 in the lines.
    EXPECT_THAT(describe(events), ElementsAreArray(successful_write({7}, "VerifyResult []")));
    const auto& result = std::get<event::VerifyResult>(events.back());
    // The result is indexed from 0 again; the neighbour at 5 shows that the write did not spill
    // into another preset.
    EXPECT_EQ(result.presets[6], preset);
    EXPECT_EQ(result.presets[5], default_preset());

    auto received = harness.received();
    auto messages = encode_preset(preset, 7);
    ASSERT_GE(received.size(), 11u);
    // Message 0 went out before the write, so the ten blocks of the preset sit at 1 to 10 and the
    // request for the read-back follows at 11.
    for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(received[1 + i], messages[i]);
    EXPECT_EQ(received[11], MidiBytes(DUMP_REQUEST.begin(), DUMP_REQUEST.end()));
}

// Two presets: 20 confirmed messages, then the 160 blocks of the read-back, all
// counted against one total.
TEST(Write, ReportsProgressOfTheWholeCommand) {
    WorkerHarness harness;
    harness.started();
    harness.keep_activity = true;
    write(harness, {{0, edited(40)}, {1, edited(41)}});
    std::vector<std::string> expected;
    // The exact list also rules out a restart: the first block of the read-back is 21 / 180, not 1
    // / 160.
    for (int done = 1; done <= 180; ++done)
        expected.push_back("Progress " + std::to_string(done) + " / 180");
    EXPECT_THAT(harness.progress_lines(), ElementsAreArray(expected));
}

TEST(Write, SeveralPresetsInListOrderAndTheUnitStoresThem) {
    WorkerHarness harness;
    harness.started();
    // The higher index comes first, so a worker that sorted its entries would fail here.
    auto events = write(harness, {{9, edited(1)}, {0, edited(2)}});
    EXPECT_THAT(describe(events), ElementsAreArray(successful_write({10, 1}, "VerifyResult []")));
    // A stored report carries the whole bank as it stood then, which gives one snapshot per preset
    // written.
    std::vector<PresetBank> stored;
    for (auto& report : harness.reports())
        if (auto* s = std::get_if<unit_report::PresetStored>(&report)) stored.push_back(s->memory);
    ASSERT_EQ(stored.size(), 2u);
    // The snapshots follow the order of writing: the first holds index 9, the second index 0.
    EXPECT_EQ(stored[0][9], edited(1));
    EXPECT_EQ(stored[1][0], edited(2));
}

TEST(Write, ReportsPresetsWhoseReadBackDiffers) {
    WorkerHarness harness;
    harness.started();
    Preset preset = edited(3);
    // A MIDI data byte has seven bits, so 200 loses its top bit: 200 - 128 = 72.
    preset.controls[fader_slot(0)].high = 200; // goes out as 72
    auto events = write(harness, {{2, edited(4)}, {4, preset}});
    // A mismatch is a verdict and not an error: both presets are still logged as written, and the
    // list names the second by its index 4, not its number 5.
    EXPECT_THAT(describe(events), ElementsAreArray(successful_write({3, 5}, "VerifyResult [4]")));
    EXPECT_EQ(std::get<event::VerifyResult>(events.back()).presets[4].controls[fader_slot(0)].high,
              72);
}

TEST(Write, EmptyListOnlyVerifies) {
    WorkerHarness harness;
    harness.started();
    // No entries is a valid command: nothing is written, yet the bank is still read and returned.
    auto events = write(harness, {});
    EXPECT_THAT(describe(events), ElementsAreArray(successful_write({}, "VerifyResult []")));
}

TEST(Write, WhileNotConnectedFailsAtTheFirstMessage) {
    InProcessSetup setup;
    // Without a source the worker finds no unit to connect to, although the harness has one.
    setup.sources.clear();
    WorkerHarness harness({}, setup);
    harness.started();
    // The status line announces a message before it is sent, so it appears even though the send
    // fails. The second entry is not tried and no read-back follows.
    EXPECT_THAT(describe(write(harness, {{0, edited(1)}, {1, edited(2)}})),
                ElementsAre("Status: Writing preset 1: 1 / 10",
                            "Error: Write failed on preset 1: the unit is not connected"));
}

TEST(Write, RefusesAnIndexOutOfRangeBeforeSendingAnything) {
    WorkerHarness harness;
    harness.started();
    // Valid indices are 0 to 15. The whole list is checked before the first send, so the good
    // entry 0 is not written either, and the error gives the index as passed, not a number counted
    // from 1.
    EXPECT_THAT(describe(write(harness, {{0, edited(1)}, {16, edited(2)}})),
                ElementsAre("Error: Write failed: preset index 16 is out of range"));
    // Start-up may have sent messages of its own, so the test looks for parameter blocks instead
    // of expecting an empty list.
    for (const auto& message : harness.received()) EXPECT_FALSE(is_parameter_block(message));
}

// Asked to read first, the worker sends the unit's bank as it was before
// anything is written, then writes as always.
TEST(Write, ReadFirstSendsTheUnitsBankBeforeWriting) {
    VirtualUnit unit;
    unit.memory = distinct_bank();
    WorkerHarness harness(unit);
    harness.started();
    // The second member asks for the read before the write.
    harness.send(command::Write{{{6, edited(60)}}, true});
    auto events = without_live(harness.until_closing());
    // The reading lines are expected twice: here for the bank as it was, and again inside
    // successful_write for the verification.
    std::vector<std::string> expected = reading_lines();
    expected.push_back("ReadBeforeWrite");
    const auto written = successful_write({7}, "VerifyResult []");
    expected.insert(expected.end(), written.begin(), written.end());
    EXPECT_THAT(describe(events), ElementsAreArray(expected));
    const auto before = std::find_if(events.begin(), events.end(), [](const WorkerEvent& e) {
        return std::holds_alternative<event::ReadBeforeWrite>(e);
    });
    ASSERT_NE(before, events.end());
    // Index 6 still holds its old content in this bank, while the final result below holds the new
    // one; a read taken after the write would fail the first check.
    EXPECT_EQ(std::get<event::ReadBeforeWrite>(*before).presets, distinct_bank());
    EXPECT_EQ(std::get<event::VerifyResult>(events.back()).presets[6], edited(60));
}

// Nothing is written when what it would replace could not be read.
TEST(Write, ReadFirstThatFailsWritesNothing) {
    VirtualUnit unit;
    // The dump ends after 3 of its 160 blocks, so the first read times out.
    unit.faults.stop_after_blocks = 3;
    WorkerHarness harness(unit);
    harness.started();
    harness.send(command::Write{{{6, edited(60)}}, true});
    auto events = without_live(harness.until_closing());
    EXPECT_EQ(describe(events.back()), "Error: Write stopped before it began: reading the "
                                       "unit's presets first failed: timed out after 3 of 160 "
                                       "messages");
    for (const auto& message : harness.received()) EXPECT_FALSE(is_parameter_block(message));
}

// One fault and where it ends the write. The failing message also says how many status lines to
// expect, and the reason is used only when it is not 0.
struct FaultCase {
    const char* what;
    UnitFaults faults;
    std::size_t failing_message; // 1..10 within preset 2; 0: the write succeeds
    std::string reason;
};

// Lets a table row set a single fault inline; a lambda without captures converts to the plain
// function pointer taken here.
UnitFaults with(void (*set)(UnitFaults&)) {
    UnitFaults faults;
    set(faults);
    return faults;
}

class WriteFault : public ::testing::TestWithParam<FaultCase> {};

// The first entry, preset 2, meets the fault; nothing after it is written.
TEST_P(WriteFault, EndsWithOneErrorNamingThePreset) {
    VirtualUnit unit;
    unit.faults = GetParam().faults;
    WorkerHarness harness(unit);
    harness.started();
    auto events = write(harness, {{1, edited(1)}, {2, edited(2)}});

    std::vector<std::string> expected;
    if (GetParam().failing_message == 0) {
        expected = successful_write({2, 3}, "VerifyResult []");
    } else {
        auto writing = writing_lines(2);
        // Each message is announced before its reply is known, so a failure at message 4 leaves
        // four status lines, then the error. No log line follows, because the preset was not
        // completed.
        expected.assign(writing.begin(), writing.begin() + GetParam().failing_message);
        expected.push_back("Error: Write failed on preset 2: " + GetParam().reason);
    }
    EXPECT_THAT(describe(events), ElementsAreArray(expected)) << GetParam().what;
}

// Two rejections are survived because the third attempt is accepted; a third rejection ends the
// write, still at message 1, since repeats add no status line. Unplugging after six blocks costs
// message 6 its reply, so the failure is reported there and not at 7. Other traffic must be
// ignored while a reply is awaited, so that row succeeds.
INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFault,
    ::testing::Values(FaultCase{"two rejections, then accepted",
                                with([](UnitFaults& f) { f.reject_blocks = 2; }), 0, ""},
                      FaultCase{"three rejections",
                                with([](UnitFaults& f) { f.reject_blocks = 3; }), 1,
                                "the unit kept rejecting the checksum"},
                      FaultCase{"gives up", with([](UnitFaults& f) { f.give_up_at_block = 4; }), 4,
                                "the unit gave up"},
                      FaultCase{"silent", with([](UnitFaults& f) { f.silent = true; }), 1,
                                "no reply from the unit"},
                      FaultCase{"vanishes mid-transfer",
                                with([](UnitFaults& f) { f.unplug_after_blocks = 6; }), 6,
                                "no reply from the unit"},
                      FaultCase{"note and control traffic while waiting",
                                with([](UnitFaults& f) { f.chatter = true; }), 0, ""}),
    case_names::ByWhat{});

TEST(Write, RepeatsARejectedMessageUnchanged) {
    VirtualUnit unit;
    unit.faults.reject_blocks = 2;
    WorkerHarness harness(unit);
    harness.started();
    const Preset preset = edited(9);
    write(harness, {{0, preset}});
    auto received = harness.received();
    auto first = encode_preset(preset, 1).front();
    ASSERT_GE(received.size(), 5u);
    // Two rejections mean three sends of the first block, at 1 to 3 after the start-up message;
    // the block at 4 must be the next one, or the acceptance went unnoticed.
    EXPECT_EQ(received[1], first);
    EXPECT_EQ(received[2], first);
    EXPECT_EQ(received[3], first);
    EXPECT_NE(received[4], first);
}

TEST(Write, AfterTheUnitVanishedTheNextWriteFindsItNotConnected) {
    VirtualUnit unit;
    unit.faults.unplug_after_blocks = 3;
    WorkerHarness harness(unit);
    harness.started();
    // The first write learns of the loss through a missing reply. The second, on the same worker,
    // already knows there is no connection and gives a different reason at its first message.
    auto events = write(harness, {{0, edited(1)}});
    EXPECT_EQ(describe(events.back()), "Error: Write failed on preset 1: no reply from the unit");
    EXPECT_THAT(describe(write(harness, {{0, edited(1)}})),
                ElementsAre("Status: Writing preset 1: 1 / 10",
                            "Error: Write failed on preset 1: the unit is not connected"));
}

TEST(Write, FailureOnTheThirdOfFiveLogsTheFirstTwoAndDoesNotVerify) {
    VirtualUnit unit;
    // The unit counts blocks across presets: two presets take 20, so block 25 is the fifth message
    // of the third.
    unit.faults.give_up_at_block = 25;
    WorkerHarness harness(unit);
    harness.started();
    auto events = write(
        harness, {{0, edited(1)}, {1, edited(2)}, {2, edited(3)}, {3, edited(4)}, {4, edited(5)}});
    std::vector<std::string> logs;
    // Keeps the verifying line in the filter so that its absence from the expected list proves
    // that no read-back began.
    for (const auto& line : describe(events))
        if (line.rfind("Log:", 0) == 0 || line.rfind("Error:", 0) == 0 ||
            line == "Status: Verifying\u2026")
            logs.push_back(line);
    EXPECT_THAT(logs, ElementsAre("Log: Wrote preset 1", "Log: Wrote preset 2",
                                  "Error: Write failed on preset 3: the unit gave up"));
    // The error is the last event, so the one before it shows the message that failed.
    EXPECT_EQ(describe(events[events.size() - 2]), "Status: Writing preset 3: 5 / 10");
}

TEST(Write, ReadBackFailureIsReportedAfterTheWrite) {
    VirtualUnit unit;
    // This fault counts blocks of the dump, not those received, so all ten messages of the write
    // pass and only the read-back breaks off.
    unit.faults.stop_after_blocks = 5;
    WorkerHarness harness(unit);
    harness.started();
    auto events = write(harness, {{0, edited(1)}});
    auto lines = describe(events);
    // Guards the indexing from the end below: with fewer than three lines the unsigned subtraction
    // would wrap.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Log: Wrote preset 1");
    EXPECT_EQ(lines[lines.size() - 2], "Status: Verifying\u2026");
    EXPECT_EQ(lines.back(),
              "Error: Written, but the read-back failed: timed out after 5 of 160 messages");
}

// A byte no message carries (a knob's number) cannot fail the verification
// of a write that put everything else on the unit.
TEST(Write, AByteNoMessageCarriesDoesNotFailTheVerification) {
    WorkerHarness harness;
    harness.started();
    Preset preset = edited(9);
    // Unlike the fader limit that went out as 72, this value never leaves the worker, so the
    // comparison has to pass over it.
    preset.controls[knob_slot(4)].number = 5;
    EXPECT_EQ(describe(write(harness, {{4, preset}}).back()), "VerifyResult []");
}

TEST(Write, AFailedWriteLeavesTheWorkerReadyForTheNext) {
    VirtualUnit unit;
    unit.faults.give_up_at_block = 2;
    WorkerHarness harness(unit);
    harness.started();
    // The unit gives up on the second block it gets. That count is passed by the time the same
    // worker writes again, so the second write can succeed.
    EXPECT_EQ(describe(write(harness, {{0, edited(1)}}).back()),
              "Error: Write failed on preset 1: the unit gave up");
    EXPECT_EQ(describe(write(harness, {{0, edited(1)}}).back()), "VerifyResult []");
}

// Closing the window during a write: the preset on its way is finished, then
// the worker stops without writing the next one or verifying, and its thread ends.
TEST(Write, AClosedWindowStopsTheWriteAfterThePresetOnItsWay) {
    WorkerHarness harness;
    harness.started_and_identified();
    // Armed after the start-up events are consumed and before the command is sent; otherwise the
    // close could fall on another event than the first line of the write.
    harness.close_commands_at_next_event(); // "Writing preset 1: 1 / 10"
    harness.send(command::Write{{{0, edited(1)}, {1, edited(2)}, {2, edited(3)}}});
    std::vector<std::string> lines;
    // Bounds the loop, so a worker thread that fails to end makes the test fail instead of hang.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        auto event = harness.events().recv_for(1s);
        // Running out the second without an event is another error than Closed, and the loop then
        // just waits again.
        if (!event && event.error() == RecvError::Closed) break; // the thread ended
        if (event && !is_activity(*event) && !is_live(*event)) lines.push_back(describe(*event));
    }
    // All ten lines of the first preset are expected although the close came at its first:
    // stopping there would leave a half-written preset.
    std::vector<std::string> expected = writing_lines(1);
    expected.push_back("Log: Wrote preset 1");
    expected.push_back("Error: Write stopped after preset 1: Padloom is closing");
    EXPECT_EQ(lines, expected);
}

// The change is applied to the read-back copy only, so it is the single difference between the two
// presets.
struct DifferCase {
    const char* what;
    void (*change)(Preset&);
    bool differ;
};

class PresetsDiffer : public ::testing::TestWithParam<DifferCase> {};

// The worker's verdict and the window's marks follow the same rule: what the
// unit keeps of what its messages carry.
TEST_P(PresetsDiffer, ComparesWhatTheUnitKeeps) {
    const Preset written = edited(7);
    Preset read_back = written;
    GetParam().change(read_back);
    // The two functions take their presets in opposite order, and both must give the answer in the
    // table.
    EXPECT_EQ(presets_differ(read_back, written), GetParam().differ) << GetParam().what;
    EXPECT_EQ(diff_presets(written, read_back, Compare::KeptByUnit).any(), GetParam().differ)
        << GetParam().what;
}

// The rows favour the ends of each group, where a wrong bound would show: pads at 0 and 15, the
// note layer at 28 and 43, the program layer at 44 and 59. A row that expects a difference needs a
// value edited(7) does not already hold, such as channel 9 against its 3.
INSTANTIATE_TEST_SUITE_P(
    Fields, PresetsDiffer,
    ::testing::Values(
        DifferCase{"same", [](Preset&) {}, false},
        DifferCase{"pad 1 pressure channel", [](Preset& p) { p.controls[0].channel = 9; }, false},
        DifferCase{"pad 16 pressure channel", [](Preset& p) { p.controls[15].channel = 9; }, false},
        // No message carries it: the unit cannot hold another.
        DifferCase{"pad 16 pressure number", [](Preset& p) { p.controls[15].number = 9; }, false},
        DifferCase{"pad 1 pressure kind", [](Preset& p) { p.controls[0].kind = 1; }, true},
        DifferCase{"fader 1 channel", [](Preset& p) { p.controls[16].channel = 9; }, true},
        DifferCase{"note layer channel", [](Preset& p) { p.controls[28].channel = 9; }, true},
        DifferCase{"program layer low", [](Preset& p) { p.controls[59].low = 9; }, true},
        DifferCase{"knob number", [](Preset& p) { p.controls[20].number = 9; }, false},
        DifferCase{"note layer number", [](Preset& p) { p.controls[43].number = 9; }, true},
        DifferCase{"program layer number", [](Preset& p) { p.controls[44].number = 9; }, true},
        DifferCase{"preset channel", [](Preset& p) { p.channel = 9; }, true},
        DifferCase{"transpose", [](Preset& p) { p.transpose = 4; }, true},
        DifferCase{"velocity curve", [](Preset& p) { p.velocity_curve = 3; }, true},
        DifferCase{"pressure", [](Preset& p) { p.pressure = 0; }, true},
        DifferCase{"velocity mode", [](Preset& p) { p.velocity_mode = 4; }, true}),
    case_names::ByWhat{});

// The clock stands still until moved, and the unit answers only what the test plays.
TEST(Write, ARejectionRestartsTheReplyLimit) {
    ManualClock clock;
    // Ties the worker's limits to the manual clock, so a limit passes only when the test advances
    // it.
    const WorkerTimings timings = fast_timings_on(clock);
    const milliseconds limit = timings.reply_limit;
    VirtualUnit unit;
    unit.faults.silent = true;
    WorkerHarness harness(unit, {}, timings);
    harness.started();
    const MessageCallback play = harness.unit_input();
    ASSERT_TRUE(play);
    const Preset preset = edited(8);
    harness.send(command::Write{{{0, preset}}});
    harness.until_line("Status: Writing preset 1: 1 / 10");
    // The status line comes before the send, so seeing it is not enough: moving the clock before
    // the block is out would start the limit later and spoil the sums below.
    harness.wait_sent_blocks(1);
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty()); // sent at clock time 0

    clock.advance(limit); // not yet more than the limit since the first send
    play(reject_reply(1));
    harness.wait_sent_blocks(2);
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty()); // repeated without a new line
    clock.advance(limit); // twice the limit since the first send, the limit since the repeat
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    // The repeat went out at one limit, so this is the first moment past the limit counted from
    // it; reaching the limit exactly did not fail.
    clock.advance(1ms);
    EXPECT_THAT(describe(without_live(harness.until_closing())),
                ElementsAre("Error: Write failed on preset 1: no reply from the unit"));

    std::vector<MidiBytes> blocks;
    for (auto& message : harness.received())
        if (is_parameter_block(message)) blocks.push_back(std::move(message));
    const auto first = encode_preset(preset, 1).front();
    // Exactly two sends: the original and the repeat after the rejection. Running out of time does
    // not cause a third.
    EXPECT_THAT(blocks, ElementsAre(first, first));
}

// A server that stalls holds the unit's answer and its own time alike: the
// wall clock passing the reply limit meanwhile fails nothing; the limit counts
// the service's time, once it runs again.
TEST(Write, TheReplyLimitCountsTheServicesOwnTime) {
    ManualClock clock;
    const WorkerTimings timings = fast_timings_on(clock);
    const milliseconds limit = timings.reply_limit;
    VirtualUnit unit;
    unit.faults.silent = true;
    InProcessSetup setup;
    // The service's time stands at 0 until the test adds to this shared counter, separately from
    // the wall clock.
    setup.service_time = std::make_shared<std::atomic<std::int64_t>>(0);
    WorkerHarness harness(unit, setup, timings);
    harness.started();
    const MessageCallback play = harness.unit_input();
    ASSERT_TRUE(play);
    harness.send(command::Write{{{0, edited(8)}}});
    harness.until_line("Status: Writing preset 1: 1 / 10");
    harness.wait_sent_blocks(1);
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());

    clock.advance(3 * limit); // the server stands still meanwhile
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());
    // Three limits late by the wall clock, the answer is still accepted and the write moves on to
    // message 2.
    play(accept_reply(1));
    harness.until_line("Status: Writing preset 1: 2 / 10");
    // The second block must be out before the service's time moves, so that its limit starts from
    // 0.
    harness.wait_sent_blocks(2);
    EXPECT_THAT(describe(harness.settle(play)), IsEmpty());

    *setup.service_time += std::chrono::nanoseconds(limit + 1ms).count();
    // Only the service's time has moved here, by the limit and 1 ms, and that alone fails the
    // message still waiting.
    EXPECT_THAT(describe(without_live(harness.until_closing())),
                ElementsAre("Error: Write failed on preset 1: no reply from the unit"));
}

} // namespace
} // namespace padloom::testing
