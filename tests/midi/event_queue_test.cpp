// The worker's event queue while nobody takes from it (a busy or blocked
// window): live playing is merged, everything else is kept in order.
#include "midi/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padloom {
namespace {

std::vector<WorkerEvent> take_all(Receiver<WorkerEvent>& receiver) {
    std::vector<WorkerEvent> all;
    while (auto event = receiver.try_recv()) all.push_back(std::move(*event));
    return all;
}

TEST(EventQueue, AnEventIsAFewWordsWhateverItCarries) {
    // A bank travels by pointer; the largest alternatives are the texts and the
    // verify result's list.
    EXPECT_LE(sizeof(WorkerEvent), 64u);
    const PresetBank bank = default_bank();
    const event::PresetsRead read{bank};
    EXPECT_EQ(read.presets, bank);
}

// A long stream of playing with nothing taken: the waiting events stay within
// one per controller, one per note and the last few messages, however long it runs.
TEST(EventQueue, LivePlayingStaysBoundedWhileNobodyTakesIt) {
    auto [sender, receiver] = make_event_queue();
    sender.send(event::Status{"Reading"});
    constexpr int MESSAGES = 200000;
    for (int i = 0; i < MESSAGES; ++i) {
        const auto note = static_cast<std::uint8_t>(36 + i % 16);
        const auto value = static_cast<std::uint8_t>(i % 128);
        sender.send(event::Incoming{{0x90, note, 100}, 3});
        sender.send(event::NoteOn{note, 10});
        sender.send(event::ControlChange{static_cast<std::uint8_t>(20 + i % 4), value, 1});
        if (i == MESSAGES / 2) sender.send(event::Log{"half way"});
    }
    sender.send(event::Status{"Done"});

    const std::vector<WorkerEvent> all = take_all(receiver);
    EXPECT_EQ(all.size(), 2 + 1 + 16 + 4 + LIVE_MESSAGES_KEPT);

    std::vector<std::string> kept;
    std::vector<int> notes, controllers, values;
    std::size_t messages = 0;
    for (const WorkerEvent& e : all) {
        if (const auto* s = std::get_if<event::Status>(&e)) kept.push_back(s->text);
        if (const auto* l = std::get_if<event::Log>(&e)) kept.push_back(l->text);
        if (const auto* n = std::get_if<event::NoteOn>(&e)) notes.push_back(n->note);
        if (const auto* c = std::get_if<event::ControlChange>(&e)) {
            controllers.push_back(c->controller);
            values.push_back(c->value);
        }
        messages += std::holds_alternative<event::Incoming>(e);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"Reading", "half way", "Done"}));
    EXPECT_EQ(messages, LIVE_MESSAGES_KEPT);
    // In the order of their latest: the last 16 messages hit notes 36..51 in turn.
    std::vector<int> in_order;
    for (int k = MESSAGES - 16; k < MESSAGES; ++k) in_order.push_back(36 + k % 16);
    EXPECT_EQ(notes, in_order);
    // Each controller keeps the latest value it was sent.
    std::vector<int> latest_controllers, latest_values;
    for (int k = MESSAGES - 4; k < MESSAGES; ++k) {
        latest_controllers.push_back(20 + k % 4);
        latest_values.push_back(k % 128);
    }
    EXPECT_EQ(controllers, latest_controllers);
    EXPECT_EQ(values, latest_values);
}

// The same controller on another channel, or the same note on another channel, is another control.
TEST(EventQueue, ChannelsAreKeptApart) {
    auto [sender, receiver] = make_event_queue();
    sender.send(event::ControlChange{7, 1, 1});
    sender.send(event::ControlChange{7, 2, 2});
    sender.send(event::NoteOn{36, 1});
    sender.send(event::NoteOn{36, 10});
    sender.send(event::ControlChange{7, 3, 1});
    const std::vector<WorkerEvent> all = take_all(receiver);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(std::get<event::ControlChange>(all[0]).channel, 2);
    EXPECT_EQ(std::get<event::NoteOn>(all[1]).channel, 1);
    EXPECT_EQ(std::get<event::NoteOn>(all[2]).channel, 10);
    EXPECT_EQ(std::get<event::ControlChange>(all[3]).value, 3);
}

} // namespace
} // namespace padloom
