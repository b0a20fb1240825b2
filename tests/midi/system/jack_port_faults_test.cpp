// The port layer on each MIDI service against the standalone virtual unit:
// a SysEx cut short or split around a clock byte costs nothing that follows, and
// Connect after Connect under a stream of notes never brings the program down.
#include "jack_fixture.h"

#include "midi/input_stream.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <iostream>

namespace padloom::testing {
namespace {

using ::testing::Contains;

bool is_note(const WorkerEvent& e, std::uint8_t note) {
    const auto* on = std::get_if<event::NoteOn>(&e);
    return on != nullptr && on->note == note;
}

// The note and the identity reply that follow a cut SysEx arrive, and a write
// whose every reply is preceded by one is confirmed and verified.
TEST_P(MidiService, CutSysexBeforeEveryAnswerLosesNothingAfterIt) {
    ASSERT_TRUE(start_unit_speaking_in_pieces({"--cut-sysex"}));
    RunningWorker ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends)); // the identity reply came after a cut SysEx

    ends.command_sender.send(command::Write{{{4, distinct_bank()[4]}}});
    const auto written = until_closing(ends.event_receiver);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(describe(written.back()), "VerifyResult []");
    EXPECT_THAT(describe(written), Contains("Log: Wrote preset 5"));
    // The unit plays the same note before each of the 10 replies to the write and
    // the 160 blocks read back. Each reply came after its cut SysEx (the write was
    // confirmed and verified); the notes arrive too, but identical notes that wait
    // for the window together are passed on as one, so they are not counted.
    const auto notes = std::count_if(written.begin(), written.end(), [](const WorkerEvent& e) {
        return is_note(e, CUT_SYSEX_NOTE[1]);
    });
    EXPECT_GE(notes, 1);
    EXPECT_LE(notes, 10 + 160);
    end_worker(ends);
}

// Every answer arrives in two pieces with a clock byte between them: the
// clock is taken out and the answer, whole again, confirms the write.
TEST_P(MidiService, ClockByteInsideSysexPiecesIsTakenOut) {
    ASSERT_TRUE(start_unit_speaking_in_pieces({"--clock-in-sysex"}));
    RunningWorker ends = spawn_worker(nullptr);
    ASSERT_TRUE(connected(ends));
    ends.command_sender.send(command::Write{{{9, distinct_bank()[9]}}});
    const auto written = until_closing(ends.event_receiver);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(describe(written.back()), "VerifyResult []");
    end_worker(ends);
}

// The drops are noted once for the whole burst, not once per cut message.
TEST_P(MidiService, CutSysexBurstIsNotedOnce) {
    ASSERT_TRUE(start_unit_speaking_in_pieces({"--cut-sysex"}));
    RunningWorker ends = spawn_worker(nullptr);
    ends.command_sender.send(command::ReadAll{});
    std::vector<WorkerEvent> events;
    for (int closing = 0; closing < 2;) {
        auto event = ends.event_receiver.recv_for(std::chrono::seconds(15));
        ASSERT_TRUE(event) << "no event";
        closing += is_closing(*event) ? 1 : 0;
        events.push_back(std::move(*event));
    }
    ASSERT_TRUE(std::holds_alternative<event::PresetsRead>(events.back()))
        << describe(events.back());
    // The sequencer's own encoder holds a short SysEx until its F7 and forgets it
    // when another status byte comes: there nothing cut ever reaches Padloom.
    const long expected = service_ == "alsa" ? 0 : 1;
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const WorkerEvent& e) {
                                const auto* log = std::get_if<event::Log>(&e);
                                return log != nullptr && log->text == CUT_SYSEX_LOG;
                            }),
              expected);
    end_worker(ends);
}

// A message no cycle of this server can carry is refused when it is sent, with
// the reason, and the next message still goes out.
TEST_F(JackServer, AMessageLargerThanACycleIsRefusedWithTheReason) {
    ASSERT_TRUE(start_unit({}));
    auto clients = make_system_backend()->create_clients();
    ASSERT_TRUE(clients) << clients.error();
    const auto destinations = (*clients)->destination_names();
    const auto unit = find_device_port(destinations);
    ASSERT_TRUE(unit);
    auto output = (*clients)->open_output(*destinations[*unit]);
    ASSERT_TRUE(output) << output.error();
    std::vector<std::uint8_t> huge(60000, 0x10);
    huge.front() = 0xF0;
    huge.back() = 0xF7;
    const auto refused = (*output)->send(huge);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), ::testing::HasSubstr("is larger than one JACK cycle can carry"));
    const std::uint8_t identity[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    EXPECT_TRUE((*output)->send(identity));
}

// A connection carries the first message placed after it was made: the
// identity request sent at once is answered every time, without asking again.
TEST_P(MidiService, EveryConnectionCarriesItsFirstMessage) {
    ASSERT_TRUE(start_unit({}));
    RunningWorker ends = spawn_worker(nullptr);
    constexpr int CONNECTS = 60;
    for (int i = 0; i < CONNECTS; ++i) {
        if (i > 0) ends.command_sender.send(command::Connect{});
        bool was_connected = false;
        std::optional<WorkerEvent> answer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!answer && std::chrono::steady_clock::now() < deadline) {
            auto event = ends.event_receiver.recv_for(std::chrono::seconds(1));
            if (!event) continue;
            if (std::holds_alternative<event::Connected>(*event)) {
                was_connected = true;
                continue;
            }
            const auto* log = std::get_if<event::Log>(&*event);
            if (std::holds_alternative<event::Firmware>(*event) || is_closing(*event) ||
                (was_connected && log != nullptr && log->text.starts_with("No answer")))
                answer = std::move(*event);
        }
        ASSERT_TRUE(answer) << "connect " << i << ": no answer to the identity request";
        ASSERT_TRUE(std::holds_alternative<event::Firmware>(*answer))
            << "connect " << i << ": " << describe(*answer);
    }
    end_worker(ends);
}

// PADLOOM_RECONNECTS sets the count for a longer soak (tools/reconnect-soak.sh).
std::size_t reconnects() {
    if (const char* text = std::getenv("PADLOOM_RECONNECTS"))
        return std::strtoul(text, nullptr, 10);
    return 200;
}

// Every Connect closes the open ports while the unit's notes keep arriving, and
// every connection it makes carries them: the next Connect is sent only once a
// note came through the last one.
TEST_P(MidiService, ConnectAgainAndAgainUnderNoteTraffic) {
    ASSERT_TRUE(start_unit({"--note-stream", "1000"}));
    RunningWorker ends = spawn_worker(nullptr);
    const std::size_t count = reconnects();
    std::size_t connects = 0;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i <= count; ++i) {
        if (i > 0) ends.command_sender.send(command::Connect{});
        std::optional<WorkerEvent> outcome;
        bool noted = false;
        // The stream's other messages keep events coming: the wait has a deadline of its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            auto event = ends.event_receiver.recv_for(std::chrono::seconds(1));
            if (!event) continue;
            // What the server refused on the way, for a run under load to show.
            if (const auto* log = std::get_if<event::Log>(&*event))
                if (log->text.starts_with("JACK refused")) std::cout << log->text << "\n";
            // Notes of the last connection still waiting count for nothing.
            if (outcome && std::holds_alternative<event::NoteOn>(*event)) {
                noted = true;
                break;
            }
            if (is_closing(*event)) {
                outcome = std::move(*event);
                if (!std::holds_alternative<event::Connected>(*outcome)) break;
            }
        }
        ASSERT_TRUE(outcome) << "no answer to connect " << i;
        ASSERT_TRUE(std::holds_alternative<event::Connected>(*outcome))
            << "connect " << i << ": " << describe(*outcome);
        ASSERT_TRUE(noted) << "no note arrived through connection " << i;
        ++connects;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << connects << " connects in " << seconds
              << " s under 1000 notes/s, each with a note through it\n";
    RecordProperty("connects", std::to_string(connects));
    end_worker(ends);
    EXPECT_EQ(unit_.stop(), 0) << tail_of(dir_ / "unit.log");
}

} // namespace
} // namespace padloom::testing
