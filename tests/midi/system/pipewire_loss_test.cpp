// PipeWire's JACK loses a message now and then (a client not run in time never
// reads what its writer's next cycle replaced): Padloom's layer says so, and a
// transfer asks the unit again. Here the unit's own link faults lose one, each
// way, on the real layer.
#include "jack_fixture.h"

#include "protocol/syx_file.h"

namespace padloom::testing {
namespace {

TEST_F(PipeWireServer, AMessageLostOnTheWayIsAskedForAgain) {
    struct Case {
        const char* name;
        std::vector<std::string> fault;
        bool write;
    };
    // Counted among the device messages each way: the read's dump request and
    // replies, the unit's blocks; a write's ten messages and the unit's verdicts.
    const Case cases[] = {
        {"read, a block lost", {"--lost-answer", "35"}, false},
        {"read, an accept lost", {"--unheard-message", "36"}, false},
        {"write, a block lost", {"--unheard-message", "4"}, true},
        {"write, a verdict lost", {"--lost-answer", "4"}, true},
    };
    const PresetBank initial = distinct_bank();
    write_file(dir_ / "initial.syx", bank_to_syx(initial));
    for (const Case& lost : cases) {
        SCOPED_TRACE(lost.name);
        std::vector<std::string> options = lost.fault;
        options.insert(options.end(), {"--load", (dir_ / "initial.syx").string()});
        ASSERT_TRUE(start_unit(options));
        RunningWorker ends = spawn_worker(nullptr);
        ASSERT_TRUE(connected(ends));

        PresetBank expected = initial;
        if (lost.write) {
            expected[7] = default_preset();
            expected[7].transpose = 3;
            ends.command_sender.send(command::Write{{{7, expected[7]}}});
        } else {
            ends.command_sender.send(command::ReadAll{});
        }
        const auto events = without_live(until_closing(ends.event_receiver));
        ASSERT_FALSE(events.empty());
        if (lost.write) {
            ASSERT_EQ(describe(events.back()), "VerifyResult []");
            EXPECT_EQ(std::get<event::VerifyResult>(events.back()).presets, expected);
        } else {
            ASSERT_EQ(describe(events.back()), "PresetsRead");
            EXPECT_EQ(std::get<event::PresetsRead>(events.back()).presets, expected);
        }
        end_worker(ends);
        unit_.stop();
        std::filesystem::remove(dir_ / "unit.log"); // the next unit's "ready" is looked for there
    }
}

} // namespace
} // namespace padloom::testing
