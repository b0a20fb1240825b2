// A message lost on the way, either way, in a read or a write, on a service that
// may lose one (PipeWire's JACK drops what a client not run in time should have
// read): the transfer asks again and completes, and a copy that asking again
// brings from a unit that was only late is not answered. A read asks again on
// every service (the unit or its link may still lose one); a write, where the
// service never loses a message, sends nothing twice.
#include "worker_harness.h"

#include "../support/case_names.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace padloom::testing {
namespace {

using ::testing::ElementsAreArray;

enum class Transfer { Read, Write };

struct LostCase {
    const char* name;
    Transfer transfer;
    UnitFaults faults;
    std::size_t accepts_sent; // by the program, lost ones too
    // A unit slow to send again is asked again once more: at least these many.
    std::size_t rejects_sent;
    bool service_loses = true;
};

UnitFaults unheard(std::size_t message) {
    UnitFaults faults;
    faults.unheard_message = message;
    return faults;
}
UnitFaults lost_answer(std::size_t message) {
    UnitFaults faults;
    faults.lost_answer = message;
    return faults;
}
UnitFaults late_dump_block(std::size_t block) {
    UnitFaults faults;
    faults.late_dump_block = block;
    return faults;
}

// Later than ask_again_after, well within the silence limit.
constexpr auto LATE = 250ms;

Preset written() {
    Preset preset = default_preset();
    preset.channel = 5;
    preset.controls[note_slot(3)].number = 61;
    return preset;
}

std::size_t count_of(const std::vector<MidiBytes>& messages, std::uint8_t command) {
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(), [command](const MidiBytes& message) {
            return is_device_message(message) && message[6] == command;
        }));
}

class LostMessage : public ::testing::TestWithParam<LostCase> {};

TEST_P(LostMessage, IsAskedForAgainAndTheTransferCompletes) {
    const LostCase& lost = GetParam();
    VirtualUnit unit;
    unit.memory = distinct_bank();
    unit.faults = lost.faults;
    InProcessSetup setup;
    setup.loses_messages = lost.service_loses;
    setup.late_delay = LATE;
    setup.link_keeps_order = true;
    WorkerHarness harness(unit, setup);
    harness.started();

    PresetBank expected = distinct_bank();
    if (lost.transfer == Transfer::Read) {
        harness.send(command::ReadAll{});
    } else {
        expected[0] = written();
        harness.send(command::Write{{{0, written()}}});
    }
    auto events = without_live(harness.until_closing());
    ASSERT_FALSE(events.empty());
    if (lost.transfer == Transfer::Read) {
        ASSERT_EQ(describe(events.back()), "PresetsRead") << describe(events.back());
        EXPECT_EQ(std::get<event::PresetsRead>(events.back()).presets, expected);
        // Each progress line once, however the block came.
        auto lines = reading_lines();
        lines.push_back("PresetsRead");
        EXPECT_THAT(describe(events), ElementsAreArray(lines));
    } else {
        ASSERT_EQ(describe(events.back()), "VerifyResult []");
        EXPECT_EQ(std::get<event::VerifyResult>(events.back()).presets, expected);
    }
    // One reply of ours per block the unit sent, so none of them is taken for another's.
    const auto received = harness.received();
    EXPECT_EQ(count_of(received, REPLY_ACCEPT), lost.accepts_sent);
    EXPECT_GE(count_of(received, REPLY_REJECT), lost.rejects_sent);
    if (lost.rejects_sent == 0) {
        EXPECT_EQ(count_of(received, REPLY_REJECT), 0u);
    }
}

// The read's device messages: the dump request, then one reply per block; the
// unit's are the blocks. A write of one preset sends ten messages, then reads.
INSTANTIATE_TEST_SUITE_P(
    Transfers, LostMessage,
    ::testing::Values(
        // The unit waits for a reply to a block that never came: a reject brings it again.
        LostCase{"read, a block lost", Transfer::Read, lost_answer(35), 160, 1},
        // The accept of block 35 never came: the unit sends that block again on the reject.
        LostCase{"read, an accept lost", Transfer::Read, unheard(36), 161, 1},
        // Only late: the unit sends the block a second time for the reject, unanswered.
        LostCase{"read, a block late", Transfer::Read, late_dump_block(35), 160, 1},
        LostCase{"read, a block lost, the service losing none", Transfer::Read, lost_answer(35),
                 160, 1, false},
        LostCase{"read, an accept lost, the service losing none", Transfer::Read, unheard(36), 161,
                 1, false},
        LostCase{"read, a block late, the service losing none", Transfer::Read, late_dump_block(35),
                 160, 1, false},
        LostCase{"write, a block lost", Transfer::Write, unheard(4), 160, 0},
        LostCase{"write, a verdict lost", Transfer::Write, lost_answer(4), 160, 0}),
    [](const ::testing::TestParamInfo<LostCase>& info) {
        return case_names::from_words(info.param.name);
    });

// JACK's own server and the ALSA sequencer lose nothing: a write's missing
// verdict is the unit's silence, and ends the write as it always did.
TEST(LostMessage, AWriteDoesNotSendAgainWhereTheServiceLosesNone) {
    VirtualUnit unit;
    unit.faults = unheard(4);
    WorkerHarness harness(unit);
    harness.started();
    harness.send(command::Write{{{0, written()}}});
    auto events = without_live(harness.until_closing());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(describe(events.back()), "Error: Write failed on preset 1: no reply from the unit");
    const auto received = harness.received();
    EXPECT_EQ(count_of(received, REPLY_REJECT), 0u);
    const auto fourth = encode_preset(written(), 1)[3];
    EXPECT_LE(std::count(received.begin(), received.end(), fourth), 1);
}

} // namespace
} // namespace padloom::testing
