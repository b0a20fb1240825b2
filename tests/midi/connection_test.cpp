/*
 * Checks how the MIDI worker picks the unit's ports by name, turns incoming bytes into events, and
 * connects, fails to connect or connects again. The first tests call the matching and interpreting
 * functions directly on the test's own thread. The later ones start a worker against an in-process
 * unit through the harness and compare its events, as text, with the expected lines. Order matters
 * there: the events of the first connect are taken first, then the firmware answer where one is
 * due, and then commands are sent, each read up to its closing event. One test changes an
 * environment variable, which the whole process shares, and must put it back.
 */
#include "worker_harness.h"

#include "../support/case_names.h"

#include <gmock/gmock.h>

namespace padloom::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Windows has no setenv: there an empty value removes the variable, which the worker
// takes as unset either way.
void set_environment(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    // The last argument lets the call replace a value that is already set; with 0 the second call
    // of a test, the one that empties the variable, would change nothing.
    setenv(name, value, 1);
#endif
}

// The expected value is an index into the names as listed, and nullopt stands for no match. A port
// whose name is nullopt still takes up an index.
struct NameCase {
    std::vector<PortName> names;
    std::optional<std::size_t> expected;
};

class FindDevicePort : public ::testing::TestWithParam<NameCase> {};

TEST_P(FindDevicePort, MatchesTheWordsInAnyCaseAnywhere) {
    EXPECT_EQ(find_device_port(GetParam().names), GetParam().expected);
}

// Builds a test name from the whole list, so cases that differ in one space or one capital stay
// distinct, as GoogleTest requires. An empty list would give an empty name, which GoogleTest
// refuses, hence the fixed word for it.
std::string ports_case_name(const ::testing::TestParamInfo<NameCase>& info) {
    // The ports' names as spelled, so that spacing and case show.
    std::string name;
    for (const PortName& port : info.param.names)
        name += (name.empty() ? "" : "_then_") + (port ? case_names::spelled(*port) : "unnamed");
    return name.empty() ? "no_ports" : name;
}

// The two words must stand in one name with exactly one space between them: a missing space, a
// doubled one or the words split over two ports give no match. Of two matching ports the first
// wins, and an unnamed port ahead of the match moves the result to 1. The bytes C4 B0 are UTF-8
// for a dotted capital I, which must not be folded to a plain i.
INSTANTIATE_TEST_SUITE_P(Names, FindDevicePort,
                         ::testing::Values(NameCase{{"Trigger Finger"}, 0},
                                           NameCase{{"TRIGGER finger MIDI 1"}, 0},
                                           NameCase{{"M-Audio tRiGgEr FiNgEr port 2"}, 0},
                                           NameCase{{"Midi Through", "USB Trigger Finger 20:0"}, 1},
                                           NameCase{{"TriggerFinger"}, std::nullopt},
                                           NameCase{{"Trigger  Finger"}, std::nullopt},
                                           NameCase{{"Trigger", "Finger"}, std::nullopt},
                                           NameCase{{std::nullopt, "Trigger Finger"}, 1},
                                           NameCase{{"Trigger Finger A", "Trigger Finger B"}, 0},
                                           NameCase{{"Tr\xC4\xB0gger Finger"}, std::nullopt},
                                           NameCase{{}, std::nullopt}),
                         ports_case_name);

// handle_incoming without a thread: the events land on a queue the test holds.
struct Interpreter {
    // The worker gets the sending end before any message is handled, and the test keeps the
    // receiving end, so no worker thread is needed to see what was sent.
    Interpreter() {
        auto [sender, receiver] = make_queue<WorkerEvent>();
        worker.events = std::move(sender);
        events = std::move(receiver);
    }
    // handle_incoming runs on the calling thread, so its events are already queued when it returns
    // and a receive that does not wait finds them. Incoming events are left out because they
    // accompany other messages too; otherwise a note off, expected to give nothing here, would
    // give a line.
    std::vector<std::string> handle(const MidiBytes& message) {
        handle_incoming(worker, message);
        std::vector<std::string> lines;
        while (auto event = events.try_recv())
            if (!std::holds_alternative<event::Incoming>(*event)) lines.push_back(describe(*event));
        return lines;
    }
    MidiWorker worker;
    Receiver<WorkerEvent> events;
};

// The activity view sees every message handed over, timing messages aside.
TEST(HandleIncoming, ReportsEveryMessageForTheActivityView) {
    Interpreter interpreter;
    // The opposite filter to Interpreter::handle: here the Incoming events are kept and the
    // interpreted ones dropped.
    const auto activity = [&](const MidiBytes& message) {
        handle_incoming(interpreter.worker, message);
        std::vector<std::string> lines;
        while (auto event = interpreter.events.try_recv())
            if (std::holds_alternative<event::Incoming>(*event)) lines.push_back(describe(*event));
        return lines;
    };
    // The text gives the message's length and then at most its first three bytes in decimal: 0x99
    // is 153. The six-byte message below therefore shows a length of 6 but just 240 126 127.
    EXPECT_THAT(activity({0x99, 36, 100}), ElementsAre("Incoming 3: 153 36 100"));
    EXPECT_THAT(activity({0x80, 36, 0}), ElementsAre("Incoming 3: 128 36 0"));
    EXPECT_THAT(activity({0xC0, 5}), ElementsAre("Incoming 2: 192 5"));
    EXPECT_THAT(activity({0xF0, 0x7E, 0x7F, 0x06, 0x02, 0xF7}),
                ElementsAre("Incoming 6: 240 126 127"));
    // Clock (F8) and active sensing (FE) are sent over and over by many devices, so they must not
    // fill the view.
    EXPECT_THAT(activity({0xF8}), IsEmpty());
    EXPECT_THAT(activity({0xFE}), IsEmpty());
}

// Builds a MIDI identity reply of 17 bytes: a fixed head of 12, the four revision characters and
// the closing F7. The device ID is a parameter so that a reply with an ID other than 7F can be
// shown to be ignored.
MidiBytes identity_reply(std::uint8_t device, std::array<std::uint8_t, 4> revision) {
    MidiBytes reply{0xF0, 0x7E, device, 0x06, 0x02, 0x00, 0x20, 0x08, 0x0B, 0x00, 0x01, 0x00};
    reply.insert(reply.end(), revision.begin(), revision.end());
    reply.push_back(0xF7);
    return reply;
}

struct IncomingCase {
    const char* what;
    MidiBytes message;
    std::vector<std::string> expected;
};

// Shares its name with the plain test above without a clash, because the instantiated suite is
// registered with the prefix Messages/.
class HandleIncoming : public ::testing::TestWithParam<IncomingCase> {};

TEST_P(HandleIncoming, TurnsPadKnobAndIdentityMessagesIntoEvents) {
    Interpreter interpreter;
    EXPECT_EQ(interpreter.handle(GetParam().message), GetParam().expected) << GetParam().what;
}

// Channels are the status byte's low four bits plus one, so BF gives 16 and B0 gives 1. A note on
// with velocity 0 counts as a note off. The revision is trimmed at both ends and its remaining
// characters joined with dots: a space, 1, 0 and 4 become 1.0.4. It is read as Latin-1, where A0
// and 85 are white space and E9 becomes the two UTF-8 bytes C3 A9. A revision of nothing but white
// space still gives an event, with no text after the label.
INSTANTIATE_TEST_SUITE_P(
    Messages, HandleIncoming,
    ::testing::Values(
        IncomingCase{"control change, channel 16", {0xBF, 7, 99}, {"ControlChange 7=99 ch 16"}},
        IncomingCase{"control change, channel 1", {0xB0, 1, 0}, {"ControlChange 1=0 ch 1"}},
        IncomingCase{"note on", {0x99, 36, 1}, {"NoteOn 36 ch 10"}},
        IncomingCase{"note on, velocity 0", {0x90, 36, 0}, {}},
        IncomingCase{"note off", {0x80, 36, 64}, {}}, IncomingCase{"program change", {0xC0, 5}, {}},
        IncomingCase{"clock", {0xF8}, {}}, IncomingCase{"pitch bend", {0xE0, 0, 64}, {}},
        IncomingCase{
            "identity reply", identity_reply(0x7F, {'1', '0', '0', '4'}), {"Firmware: 1.0.0.4"}},
        IncomingCase{"leading space trimmed",
                     identity_reply(0x7F, {' ', '1', '0', '4'}),
                     {"Firmware: 1.0.4"}},
        IncomingCase{"Latin-1 white space trimmed",
                     identity_reply(0x7F, {'2', '1', 0xA0, 0x85}),
                     {"Firmware: 2.1"}},
        IncomingCase{
            "inner space kept", identity_reply(0x7F, {'1', ' ', '0', '4'}), {"Firmware: 1. .0.4"}},
        IncomingCase{"Latin-1 letter becomes UTF-8",
                     identity_reply(0x7F, {'1', 0xE9, '0', '4'}),
                     {"Firmware: 1.\xC3\xA9.0.4"}},
        IncomingCase{
            "all white space", identity_reply(0x7F, {' ', ' ', '\t', ' '}), {"Firmware: "}},
        IncomingCase{"other device ID", identity_reply(0x10, {'1', '0', '0', '4'}), {}},
        IncomingCase{
            "too short",
            MidiBytes{0xF0, 0x7E, 0x7F, 0x06, 0x02, 0, 0x20, 8, 0xB, 0, 1, 0, '1', '0', 0xF7},
            {}},
        IncomingCase{"the unit's accept outside a transaction",
                     MidiBytes{0xF0, 0x00, 0x20, 0x08, 0x10, 0x7F, 0x7F, 0x01, 0xF7},
                     {}}),
    case_names::ByWhat{});

// The connect is reported before the unit has answered, and the firmware follows as an event of
// its own. The exact match on the received messages also shows that the identity request is sent
// once and nothing else goes out.
TEST(Connect, ReportsThePortAndAsksTheUnitWhoItIs) {
    WorkerHarness harness;
    EXPECT_THAT(describe(harness.started()), ElementsAre("Connected: Trigger Finger"));
    auto firmware = harness.next_event();
    ASSERT_TRUE(firmware);
    EXPECT_EQ(describe(*firmware), "Firmware: 1.0.0.4");
    EXPECT_THAT(harness.received(), ElementsAre(MidiBytes{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}));
}

// The source and the destination carry different names here, so the expected text can come from
// the destination alone. That port is second in its list, which shows that the two sides are
// searched separately.
TEST(Connect, PortNameIsTheDestinationsDisplayName) {
    InProcessSetup setup;
    setup.sources = {{"Trigger Finger MIDI In", true}};
    setup.destinations = {{"Other", false}, {"USB trigger finger out", true}};
    WorkerHarness harness({}, setup);
    EXPECT_THAT(describe(harness.started()), ElementsAre("Connected: USB trigger finger out"));
}

struct PortsCase {
    const char* what;
    std::vector<FakePort> sources;
    std::vector<FakePort> destinations;
};

class MissingPort : public ::testing::TestWithParam<PortsCase> {};

// After NotFound a read must close with an error at once instead of waiting for a unit that is not
// there. The empty list at the end shows that no identity request went out either.
TEST_P(MissingPort, GivesNotFoundAndLeavesTheWorkerUnconnected) {
    InProcessSetup setup;
    setup.sources = GetParam().sources;
    setup.destinations = GetParam().destinations;
    WorkerHarness harness({}, setup);
    EXPECT_THAT(describe(harness.started()), ElementsAre("NotFound")) << GetParam().what;
    harness.send(command::ReadAll{});
    EXPECT_THAT(describe(harness.until_closing()),
                ElementsAre("Error: Read failed: not connected"));
    EXPECT_THAT(harness.received(), IsEmpty());
}

// A match on one side is not enough: the unit needs both a source and a destination. Ports with
// unreadable names count as no match.
INSTANTIATE_TEST_SUITE_P(
    Ports, MissingPort,
    ::testing::Values(
        PortsCase{"no ports at all", {}, {}},
        PortsCase{"input only", {{"Trigger Finger", true}}, {{"Midi Through", false}}},
        PortsCase{"output only", {{"Midi Through", false}}, {{"Trigger Finger", true}}},
        PortsCase{"name without space", {{"TriggerFinger", true}}, {{"TriggerFinger", true}}},
        PortsCase{"names unreadable", {{std::nullopt, true}}, {{std::nullopt, true}}}),
    case_names::ByWhat{});

TEST(Connect, UsesTheFirstMatchingSourceInTheSystemsOrder) {
    InProcessSetup setup;
    setup.sources = {
        {"Midi Through", false}, {"Trigger Finger 1", true}, {"Trigger Finger 2", false}};
    WorkerHarness harness({}, setup);
    harness.started();
    // Without this flag the test would pass when no input was opened at all, since the loop would
    // then compare nothing.
    bool opened = false;
    for (const auto& report : harness.reports()) {
        if (const auto* input = std::get_if<unit_report::InputOpened>(&report)) {
            EXPECT_EQ(input->source, "Trigger Finger 1");
            opened = true;
        }
    }
    EXPECT_TRUE(opened);
}

// The list of destinations changes under the worker while it connects: the
// output still goes to the port of that name, wherever it now stands.
TEST(Connect, OpensTheUnitsPortsByNameWhenTheListChangesOnTheWay) {
    InProcessSetup setup;
    setup.destinations = {{"Midi Through", false}, {"Trigger Finger", true}};
    setup.destinations_appearing_on_input = {{"Padloom:tf-in 128:0", false}};
    WorkerHarness harness({}, setup);
    EXPECT_THAT(describe(harness.started()), ElementsAre("Connected: Trigger Finger"));
    auto firmware = harness.next_event();
    // The firmware answer is the proof that the output went to the right port: the event Connected
    // names the port but does not show that bytes arrive there.
    ASSERT_TRUE(firmware) << "the identity request did not reach the unit";
    EXPECT_EQ(describe(*firmware), "Firmware: 1.0.0.4");
    harness.send(command::ReadAll{});
    EXPECT_EQ(describe(without_live(harness.until_closing()).back()), "PresetsRead");
}

// PADLOOM_PORT names the unit's ports instead, in any case; empty means unset.
TEST(Connect, PortChosenByAnotherNameThroughTheEnvironment) {
    InProcessSetup setup;
    setup.sources = {{"Trigger Finger", false}, {"VirMIDI 0-0 16:0", true}};
    setup.destinations = {{"Trigger Finger", false}, {"VirMIDI 0-0 16:0", true}};
    // Set before the harness starts the worker, whose first connect has to see it. The value is in
    // lower case and just a part of the port's name, while the decoy named Trigger Finger stands
    // first and would win under the default name.
    set_environment("PADLOOM_PORT", "virmidi 0-0");
    WorkerHarness harness({}, setup);
    EXPECT_THAT(describe(harness.started()), ElementsAre("Connected: VirMIDI 0-0 16:0"));
    auto firmware = harness.next_event();
    // An expectation and not an assertion, so that a failure here still reaches the lines below
    // that clear the variable for later tests. The pointer test comes first because there may be
    // no event to describe.
    EXPECT_TRUE(firmware && describe(*firmware) == "Firmware: 1.0.0.4");
    set_environment("PADLOOM_PORT", "");
    EXPECT_EQ(wanted_port_name(), DEVICE_NAME);
#if !defined(_WIN32)
    // The empty value set above leaves the variable in place on these systems; this removes it
    // altogether.
    unsetenv("PADLOOM_PORT");
#endif
}

struct OpenFailureCase {
    InProcessSetup setup;
    std::string expected;
};

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

// The write reports its first step before it fails on it, so one status line comes ahead of the
// error. Preset index 0 is shown to the user as preset 1.
TEST_P(OpenFailure, ReportsTheLayersReasonAndStaysUnconnected) {
    WorkerHarness harness({}, GetParam().setup);
    EXPECT_THAT(describe(harness.started()), ElementsAre(GetParam().expected));
    harness.send(command::Write{{{0, default_preset()}}});
    EXPECT_THAT(describe(harness.until_closing()),
                ElementsAre("Status: Writing preset 1: 1 / 10",
                            "Error: Write failed on preset 1: the unit is not connected"));
    EXPECT_THAT(harness.received(), IsEmpty());
}

// An empty optional leaves that side working; a text makes opening it fail with that reason.
InProcessSetup failing(bool clients, std::optional<std::string> input,
                       std::optional<std::string> output) {
    InProcessSetup setup;
    setup.clients_fail = clients;
    setup.input_fails = std::move(input);
    setup.output_fails = std::move(output);
    return setup;
}

std::string failure_case_name(const ::testing::TestParamInfo<OpenFailureCase>& info) {
    // Which layers fail, and how.
    const InProcessSetup& setup = info.param.setup;
    std::string name = setup.clients_fail ? "clients_fail" : "";
    // Input comes before output, so a case where both fail is named in that order, joined by
    // _and_. The inner parentheses below are needed: side is a plain character pointer, and adding
    // a literal to it directly would not compile.
    for (const auto& [side, failure] :
         {std::pair{"input", setup.input_fails}, std::pair{"output", setup.output_fails}})
        if (failure)
            name +=
                (name.empty() ? "" : "_and_") + case_names::from_words(side + (": " + *failure));
    return name;
}

// When both sides fail, the input's reason alone is reported, since the input is opened first and
// its failure ends the connect. A failure to make the clients comes earlier still and carries no
// word about input or output.
INSTANTIATE_TEST_SUITE_P(
    Failures, OpenFailure,
    ::testing::Values(
        OpenFailureCase{failing(true, {}, {}), "Error: MIDI support could not be initialized"},
        OpenFailureCase{failing(false, INPUT_CREATE_FAILED, {}),
                        "Error: Could not open input: error creating MIDI input port"},
        OpenFailureCase{failing(false, INPUT_CONNECT_FAILED, {}),
                        "Error: Could not open input: error connecting MIDI input port"},
        OpenFailureCase{failing(false, {}, OUTPUT_CREATE_FAILED),
                        "Error: Could not open output: error creating MIDI output port"},
        OpenFailureCase{failing(false, INPUT_CREATE_FAILED, OUTPUT_CREATE_FAILED),
                        "Error: Could not open input: error creating MIDI input port"}),
    failure_case_name);

TEST(Connect, AgainWhileConnectedReopensAndAsksForTheFirmwareAgain) {
    WorkerHarness harness;
    harness.started();
    // Takes the first connect's firmware event off the queue; left there, it would turn up among
    // the lines of the second connect, which are expected to hold Connected alone.
    ASSERT_TRUE(harness.next_event()); // Firmware
    harness.send(command::Connect{});
    EXPECT_THAT(describe(harness.until_closing()), ElementsAre("Connected: Trigger Finger"));
    auto firmware = harness.next_event();
    ASSERT_TRUE(firmware);
    EXPECT_EQ(describe(*firmware), "Firmware: 1.0.0.4");
    // One input from the connect at the start and one from the command: a second connect opens the
    // port anew instead of keeping the old one.
    std::size_t inputs = 0;
    for (const auto& report : harness.reports())
        inputs += std::holds_alternative<unit_report::InputOpened>(report);
    EXPECT_EQ(inputs, 2u);
}

// The unit goes away in the middle of a read, which the worker notices when it cannot send an
// answer. The connect that follows finds no port, and the last read then fails with the plainer
// reason that nothing is connected, so the old connection is not kept.
TEST(Connect, AfterTheUnitVanishedGivesNotFound) {
    VirtualUnit unit;
    unit.faults.unplug_after_blocks = 3;
    WorkerHarness harness(unit);
    harness.started();
    harness.send(command::ReadAll{});
    EXPECT_EQ(describe(without_live(harness.until_closing()).back()),
              "Error: Read failed: an answer to the unit could not be sent: the unit is not "
              "connected");
    harness.send(command::Connect{});
    EXPECT_THAT(describe(harness.until_closing()), ElementsAre("NotFound"));
    harness.send(command::ReadAll{});
    EXPECT_THAT(describe(harness.until_closing()),
                ElementsAre("Error: Read failed: not connected"));
}

TEST(Connect, SilentUnitGivesNoFirmware) {
    VirtualUnit unit;
    unit.faults.silent = true;
    WorkerHarness harness(unit);
    EXPECT_THAT(describe(harness.started()), ElementsAre("Connected: Trigger Finger"));
    // A short wait, because the test passes by running into it: no event may come.
    EXPECT_FALSE(harness.next_event(200ms));
}

TEST(Idle, PadHitsAndKnobMovesBecomeEvents) {
    WorkerHarness harness;
    harness.started();
    ASSERT_TRUE(harness.next_event()); // Firmware
    // The in-process unit hands out, with its report of the opened input, the callback that feeds
    // bytes to the worker as if the unit had sent them.
    MessageCallback play;
    for (auto& report : harness.reports())
        if (auto* input = std::get_if<unit_report::InputOpened>(&report)) play = input->play;
    ASSERT_TRUE(play);
    // The low four bits 2 and 3 give channels 3 and 4. The release with velocity 0 in between must
    // give no event, which shows in the second event being the control change.
    play({0x92, 40, 127});
    play({0x92, 40, 0});
    play({0xB3, 20, 5});
    auto first = harness.next_event();
    auto second = harness.next_event();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(describe(*first), "NoteOn 40 ch 3");
    EXPECT_EQ(describe(*second), "ControlChange 20=5 ch 4");
}

} // namespace
} // namespace padloom::testing
