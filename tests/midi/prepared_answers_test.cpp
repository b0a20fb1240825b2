// Answers prepared ahead: which whole messages release them, from an input
// that delivers on a thread of its own as RtMidi's does, and that a worker
// whose input sends them gets exactly what one without it gets.
#include "midi/input_stream.h"
#include "midi/prepared_answers.h"
#include "worker_harness.h"

#include "../support/case_names.h"

#include <gmock/gmock.h>

#include <bitset>
#include <thread>

namespace padloom::testing {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Bytes as the service hands them over, after a pause of the unit's.
struct Chunk {
    MidiBytes bytes;
    std::chrono::milliseconds pause{1};
};

// What the sends of the answers record: the unit's side of the output.
class Sent {
  public:
    Sent() {
        auto [sender, receiver] = make_queue<MidiBytes>();
        sender_ = std::move(sender);
        receiver_ = std::move(receiver);
    }
    PreparedAnswers::Send send() {
        return [sender = sender_](std::span<const std::uint8_t> message) -> SendResult {
            sender.send(MidiBytes(message.begin(), message.end()));
            return {};
        };
    }
    std::vector<MidiBytes> so_far() {
        std::vector<MidiBytes> messages;
        while (auto message = receiver_.try_recv()) messages.push_back(std::move(*message));
        return messages;
    }

  private:
    Sender<MidiBytes> sender_;
    Receiver<MidiBytes> receiver_;
};

// An input as RtInput puts one together: bytes through the assembler, every
// whole message past the prepared answers, then onto the worker's queue,
// all on the input's own thread.
class ThreadedInput {
  public:
    explicit ThreadedInput(std::shared_ptr<PreparedAnswers> answers) {
        auto [sender, receiver] = make_queue<MidiBytes>();
        queue_ = std::move(receiver);
        stream_.emplace(
            looked_at_first(std::move(answers), [sender = std::move(sender)](MidiBytes message) {
                sender.send(std::move(message));
            }));
    }
    ~ThreadedInput() { wait_played(); }

    void play(std::vector<Chunk> chunks) {
        wait_played();
        thread_ = std::thread([this, chunks = std::move(chunks)] {
            for (const auto& chunk : chunks) {
                std::this_thread::sleep_for(chunk.pause); // the unit's own pace
                stream_->feed(chunk.bytes, StreamClock::now());
            }
        });
    }
    void wait_played() {
        if (thread_.joinable()) thread_.join();
    }
    // Takes every message queued so far, as the worker does, counting them.
    std::vector<MidiBytes> take_all() {
        std::vector<MidiBytes> messages;
        while (auto message = queue_.try_recv()) {
            ++taken;
            messages.push_back(std::move(*message));
        }
        return messages;
    }
    std::uint64_t taken = 0;

  private:
    Receiver<MidiBytes> queue_;
    std::optional<InputStream> stream_;
    std::thread thread_;
};

MidiBytes reply(std::uint8_t kind, std::uint8_t preset_number) {
    MidiBytes message(DEVICE_HEADER.begin(), DEVICE_HEADER.end());
    message.insert(message.end(), {kind, preset_number, 0xF7});
    return message;
}

MidiBytes without_end(MidiBytes message) {
    message.pop_back();
    return message;
}

MidiBytes bad_checksum(MidiBytes message) {
    message[message.size() - 2] ^= 0x01;
    return message;
}

const MidiBytes NOTE{0x90, 36, 100};
const MidiBytes IDENTITY_REQUEST{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
const std::vector<SysexMessage> PRESET_1 = encode_preset(default_preset(), 1);
const MidiBytes ACCEPT_1 = reply(REPLY_ACCEPT, 1);

std::vector<Chunk> played(std::initializer_list<MidiBytes> messages) {
    std::vector<Chunk> chunks;
    for (const auto& message : messages) chunks.push_back({message});
    return chunks;
}

enum class Prepared { NextMessageOfAWrite, AcceptsOfARead };

struct ReleaseCase {
    const char* name;
    Prepared prepared;
    std::vector<Chunk> before; // arrived before the answers were prepared, not yet taken
    std::vector<Chunk> chunks;
    std::vector<MidiBytes> sent;
};

class ReleaseRule : public ::testing::TestWithParam<ReleaseCase> {};

std::vector<PreparedAnswer> prepared(Prepared kind) {
    if (kind == Prepared::NextMessageOfAWrite) return {next_on_accept(PRESET_1[0], PRESET_1[1])};
    return accepts_for_missing(std::bitset<BLOCKS_PER_READ>{});
}

TEST_P(ReleaseRule, SendsOnlyForTheAwaitedReplyWhole) {
    const ReleaseCase& c = GetParam();
    auto answers = std::make_shared<PreparedAnswers>();
    Sent sent;
    answers->attach_output(sent.send());
    ThreadedInput input(answers);
    input.play(c.before);
    input.wait_played();
    const bool taken = answers->prepare([&] { return prepared(c.prepared); }, input.taken);
    EXPECT_EQ(taken, c.before.empty());
    input.play(c.chunks);
    input.wait_played();
    EXPECT_THAT(sent.so_far(), ElementsAreArray(c.sent));

    // The worker, taking the messages in turn, learns which were answered,
    // and by which: never by a message that is no reply.
    std::vector<MidiBytes> answered;
    const auto messages = input.take_all();
    for (std::uint64_t number = 1; number <= messages.size(); ++number) {
        if (auto released = answers->released_by(number)) {
            EXPECT_TRUE(released->sent);
            EXPECT_TRUE(is_device_message(messages[number - 1])) << number;
            answered.push_back(released->answer);
        }
    }
    EXPECT_THAT(answered, ElementsAreArray(c.sent));
    EXPECT_FALSE(answers->withdraw(input.taken));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReleaseRule,
    ::testing::Values(ReleaseCase{"TheAwaitedAccept",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  played({ACCEPT_1}),
                                  {PRESET_1[1]}},
                      ReleaseCase{"AnAcceptForAnotherPresetFirst",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  played({reply(REPLY_ACCEPT, 2), ACCEPT_1}),
                                  {}},
                      ReleaseCase{"ARejection",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  played({reply(REPLY_REJECT, 1), ACCEPT_1}),
                                  {}},
                      ReleaseCase{"TheUnitGivingUp",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  played({reply(REPLY_GAVE_UP, 1), ACCEPT_1}),
                                  {}},
                      ReleaseCase{"AnAcceptFromBeforeStillWaiting",
                                  Prepared::NextMessageOfAWrite,
                                  played({ACCEPT_1}),
                                  played({ACCEPT_1}),
                                  {}},
                      ReleaseCase{"TheAwaitedAcceptTwice",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  played({ACCEPT_1, ACCEPT_1}),
                                  {PRESET_1[1]}},
                      ReleaseCase{"AnAcceptCutShortByANote",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  played({without_end(ACCEPT_1), NOTE}),
                                  {}},
                      ReleaseCase{"ANoteInBetween",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  played({NOTE, ACCEPT_1}),
                                  {PRESET_1[1]}},
                      ReleaseCase{"AnAcceptInPieces",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  {{MidiBytes(ACCEPT_1.begin(), ACCEPT_1.begin() + 4)},
                                   {MidiBytes(ACCEPT_1.begin() + 4, ACCEPT_1.end()),
                                    std::chrono::milliseconds(5)}},
                                  {PRESET_1[1]}},
                      ReleaseCase{"AClockInsideTheAccept",
                                  Prepared::NextMessageOfAWrite,
                                  {},
                                  {{MidiBytes(ACCEPT_1.begin(), ACCEPT_1.begin() + 7)},
                                   {{0xF8}},
                                   {MidiBytes(ACCEPT_1.begin() + 7, ACCEPT_1.end())}},
                                  {PRESET_1[1]}},
                      ReleaseCase{"TheBlocksInTurn",
                                  Prepared::AcceptsOfARead,
                                  {},
                                  played({PRESET_1[0], NOTE, PRESET_1[1], PRESET_1[2]}),
                                  {accept_reply(1), accept_reply(1), accept_reply(1)}},
                      ReleaseCase{"ABlockWithABadChecksum",
                                  Prepared::AcceptsOfARead,
                                  {},
                                  played({bad_checksum(PRESET_1[0]), PRESET_1[0]}),
                                  {}},
                      ReleaseCase{"ABlockOutOfTurn",
                                  Prepared::AcceptsOfARead,
                                  {},
                                  played({PRESET_1[1], PRESET_1[0]}),
                                  {}},
                      ReleaseCase{"ABlockTwice",
                                  Prepared::AcceptsOfARead,
                                  {},
                                  played({PRESET_1[0], PRESET_1[0], PRESET_1[1]}),
                                  {accept_reply(1)}},
                      ReleaseCase{"ABlockCutShortThenWhole",
                                  Prepared::AcceptsOfARead,
                                  {},
                                  played({without_end(PRESET_1[0]), NOTE, PRESET_1[0]}),
                                  {accept_reply(1)}},
                      ReleaseCase{"TheUnitsAcceptDuringARead",
                                  Prepared::AcceptsOfARead,
                                  {},
                                  played({ACCEPT_1, PRESET_1[0]}),
                                  {accept_reply(1)}}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return std::string(info.param.name); });

// The output changes hands only through the answers' lock: once taken back,
// by closing, withdrawing or the worker's own send, nothing prepared goes out.
class HandOver : public ::testing::Test {
  protected:
    HandOver() { answers->attach_output(sent.send()); }
    void prepare_next_message() {
        ASSERT_TRUE(
            answers->prepare([&] { return prepared(Prepared::NextMessageOfAWrite); }, input.taken));
    }
    std::shared_ptr<PreparedAnswers> answers = std::make_shared<PreparedAnswers>();
    Sent sent;
    ThreadedInput input{answers};
};

TEST_F(HandOver, ClosingTheOutputWhileAnAnswerWaitsSendsNothing) {
    prepare_next_message();
    answers->detach_output();
    input.play(played({ACCEPT_1}));
    input.wait_played();
    EXPECT_THAT(sent.so_far(), IsEmpty());
    input.take_all();
    EXPECT_FALSE(answers->released_by(1));
    EXPECT_FALSE(answers->caught_up(input.taken)); // nor is anything prepared again
}

TEST_F(HandOver, WithdrawnAnswersAreNotSent) {
    prepare_next_message();
    EXPECT_FALSE(answers->withdraw(input.taken));
    EXPECT_FALSE(answers->preparing());
    input.play(played({ACCEPT_1}));
    input.wait_played();
    EXPECT_THAT(sent.so_far(), IsEmpty());
}

TEST_F(HandOver, TheWorkersOwnSendTakesTheOutputBack) {
    prepare_next_message();
    EXPECT_TRUE(answers->send(PRESET_1[0]));
    input.play(played({ACCEPT_1}));
    input.wait_played();
    EXPECT_THAT(sent.so_far(), ElementsAreArray({PRESET_1[0]}));
}

// Answers prepared with the worker's send are in place for its first reply,
// but only where nothing the worker has not taken arrived before: its reply
// may be among that.
TEST_F(HandOver, AnswersPreparedWithASendAwaitWhatComesAfterIt) {
    input.play(played({NOTE}));
    input.wait_played();
    const auto next_message = [] { return prepared(Prepared::NextMessageOfAWrite); };
    EXPECT_TRUE(answers->send_then(PRESET_1[0], next_message, input.taken));
    EXPECT_FALSE(answers->preparing());
    input.take_all();
    EXPECT_TRUE(answers->send_then(PRESET_1[0], next_message, input.taken));
    EXPECT_TRUE(answers->preparing());
    input.play(played({ACCEPT_1}));
    input.wait_played();
    EXPECT_THAT(sent.so_far(), ElementsAreArray({PRESET_1[0], PRESET_1[0], PRESET_1[1]}));
}

// An answer that went out for a message the worker has not taken yet keeps
// it from giving up the wait: it takes that message first.
TEST_F(HandOver, AWithdrawalSaysWhatWentOutStillToBeTaken) {
    prepare_next_message();
    input.play(played({ACCEPT_1}));
    input.wait_played();
    EXPECT_TRUE(answers->withdraw(input.taken));
    input.take_all();
    EXPECT_FALSE(answers->withdraw(input.taken));
    EXPECT_EQ(answers->released_by(1)->answer, PRESET_1[1]);
}

// The service's news wake a worker that waits while the input answers: a wait
// ends at once when interrupted, from another thread or just before it began.
TEST_F(HandOver, AnInterruptEndsTheWaitWhileAnswersAreStillPrepared) {
    prepare_next_message();
    const auto limit = std::chrono::seconds(20);
    auto started = std::chrono::steady_clock::now();
    std::thread news([this] { answers->interrupt(); });
    answers->wait_while_preparing(limit);
    news.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, limit);

    answers->interrupt();
    started = std::chrono::steady_clock::now();
    answers->wait_while_preparing(limit);
    EXPECT_LT(std::chrono::steady_clock::now() - started, limit);
    EXPECT_TRUE(answers->preparing()); // nothing was given up
}

// After a failed send the next answer could only go out of turn.
TEST(PreparedAnswersSend, AFailedSendGivesUpTheAnswersAfterIt) {
    auto answers = std::make_shared<PreparedAnswers>();
    std::atomic<int> sends{0};
    answers->attach_output([&](std::span<const std::uint8_t>) -> SendResult {
        ++sends;
        return tl::unexpected(std::string("refused"));
    });
    ThreadedInput input(answers);
    ASSERT_TRUE(answers->prepare([&] { return prepared(Prepared::AcceptsOfARead); }, 0));
    input.play(played({PRESET_1[0], PRESET_1[1]}));
    input.wait_played();
    EXPECT_EQ(sends.load(), 1);
    input.take_all();
    const auto released = answers->released_by(1);
    ASSERT_TRUE(released);
    ASSERT_FALSE(released->sent);
    EXPECT_EQ(released->sent.error(), "refused");
    EXPECT_FALSE(answers->released_by(2));
    // Nor does a refused send leave the answers prepared with it.
    input.take_all();
    const auto accepts = [] { return prepared(Prepared::AcceptsOfARead); };
    EXPECT_FALSE(answers->send_then(DUMP_REQUEST, accepts, input.taken));
    EXPECT_FALSE(answers->preparing());
}

// The input's thread answers while the worker's sends, prepares and finally
// closes: the two never send at once, and nothing goes out after the close.
TEST(PreparedAnswersSend, TheTwoThreadsNeverSendAtOnceNorAfterTheClose) {
    auto answers = std::make_shared<PreparedAnswers>();
    std::atomic<bool> sending{false};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> sent_after_close{false};
    answers->attach_output([&](std::span<const std::uint8_t>) -> SendResult {
        if (sending.exchange(true)) overlapped = true;
        if (closed) sent_after_close = true;
        std::this_thread::yield(); // a send takes a while: let the other thread try
        sending = false;
        return {};
    });
    ThreadedInput input(answers);
    std::vector<Chunk> replies;
    for (int i = 0; i < 2000; ++i) replies.push_back({ACCEPT_1, std::chrono::milliseconds(0)});
    input.play(replies);
    std::uint64_t arrived_seen = 0;
    for (int i = 0; i < 2000; ++i) {
        answers->send(PRESET_1[0]);
        input.take_all();
        arrived_seen = input.taken;
        answers->prepare([&] { return prepared(Prepared::NextMessageOfAWrite); }, arrived_seen);
    }
    answers->detach_output();
    closed = true;
    input.wait_played();
    EXPECT_FALSE(overlapped.load());
    EXPECT_FALSE(sent_after_close.load());
}

// A worker whose input sends the prepared answers ends every command with the
// same events, and the unit hears the same messages in the same order, as
// one whose input does not, whatever the unit does wrong.
struct AheadCase {
    std::string name;
    WorkerCommand command;
    UnitFaults faults;
    // Some answers at least went out from the unit's thread (of enough messages).
    bool answered_ahead = true;
};

class AnswersAheadWorker : public ::testing::TestWithParam<AheadCase> {};

struct CommandRun {
    std::vector<std::string> events;
    std::vector<MidiBytes> received;
    std::size_t answered_ahead = 0;
};

CommandRun run_command(const AheadCase& c, bool answers_ahead) {
    VirtualUnit unit;
    unit.memory = distinct_bank();
    unit.faults = c.faults;
    InProcessSetup setup;
    setup.answers_ahead = answers_ahead;
    // Time for the worker to prepare before the unit answers, most of the time.
    setup.reply_delay = std::chrono::milliseconds(1);
    WorkerHarness harness(unit, setup);
    harness.started();
    harness.send(c.command);
    CommandRun run{describe(without_live(harness.until_closing())), {}};
    // The identity request goes out again only when the unit is slow to answer it.
    for (auto& report : harness.reports()) {
        auto* received = std::get_if<unit_report::Received>(&report);
        if (received == nullptr || received->message == IDENTITY_REQUEST) continue;
        run.received.push_back(received->message);
        if (received->answered_ahead) ++run.answered_ahead;
    }
    return run;
}

TEST_P(AnswersAheadWorker, EndsAsAWorkerWithoutThem) {
    const CommandRun without = run_command(GetParam(), false);
    const CommandRun with = run_command(GetParam(), true);
    EXPECT_THAT(with.events, ElementsAreArray(without.events));
    EXPECT_THAT(with.received, ElementsAreArray(without.received));
    EXPECT_EQ(without.answered_ahead, 0u);
    if (GetParam().answered_ahead) {
        EXPECT_GT(with.answered_ahead, 0u);
    }
}

UnitFaults with(void (*set)(UnitFaults&)) {
    UnitFaults faults;
    set(faults);
    return faults;
}

const command::Write WRITE_TWO{{{2, distinct_bank()[0]}, {9, distinct_bank()[1]}}};

INSTANTIATE_TEST_SUITE_P(
    Faults, AnswersAheadWorker,
    ::testing::Values(
        AheadCase{"read", command::ReadAll{}, {}}, AheadCase{"write", WRITE_TWO, {}},
        AheadCase{"read, a corrupt block", command::ReadAll{},
                  with([](UnitFaults& f) { f.corrupt_block = 23; })},
        AheadCase{"read, a block twice", command::ReadAll{},
                  with([](UnitFaults& f) { f.repeat_block = 5; })},
        AheadCase{"read, the unit stops", command::ReadAll{},
                  with([](UnitFaults& f) { f.stop_after_blocks = 12; })},
        AheadCase{"read, notes between", command::ReadAll{},
                  with([](UnitFaults& f) { f.chatter = true; })},
        AheadCase{"read, unplugged", command::ReadAll{},
                  with([](UnitFaults& f) { f.unplug_after_blocks = 30; })},
        AheadCase{"write, rejections", WRITE_TWO, with([](UnitFaults& f) { f.reject_blocks = 2; })},
        AheadCase{"write, the unit gives up", WRITE_TWO,
                  with([](UnitFaults& f) { f.give_up_at_block = 14; })},
        AheadCase{"write, a stray accept first", WRITE_TWO,
                  with([](UnitFaults& f) { f.stray_reply_at_block = 3; })},
        AheadCase{"write, a cut accept first", WRITE_TWO,
                  with([](UnitFaults& f) { f.cut_reply_at_block = 4; })},
        AheadCase{"write, an answer later than the limit", WRITE_TWO,
                  with([](UnitFaults& f) { f.late_reply_at_block = 5; }), false},
        AheadCase{"write, notes between", WRITE_TWO, with([](UnitFaults& f) { f.chatter = true; })},
        AheadCase{"write, unplugged", WRITE_TWO,
                  with([](UnitFaults& f) { f.unplug_after_blocks = 6; })},
        AheadCase{"write, silent", WRITE_TWO, with([](UnitFaults& f) { f.silent = true; }), false}),
    [](const ::testing::TestParamInfo<AheadCase>& info) {
        return case_names::from_words(info.param.name);
    });

// On a single processor the unit answers each message of the worker's before
// the worker runs again. Answers prepared only after that message had gone out
// found its reply there already and were refused; the worker then answered
// itself, and so every reply after: a read had none of its accepts sent from
// the input, a write none of its messages.
struct OneProcessorCase {
    std::string name;
    WorkerCommand command;
    // Sent by the input and by the worker itself: the presets' messages, the accepts.
    std::size_t messages_from_the_input = 0;
    std::size_t messages_from_the_worker = 0;
    std::size_t accepts_from_the_input = 0;
};

class OnOneProcessor : public ::testing::TestWithParam<OneProcessorCase> {};

TEST_P(OnOneProcessor, TheInputAnswersAllButWhatStartsAPreset) {
    VirtualUnit unit;
    unit.memory = distinct_bank();
    InProcessSetup setup;
    setup.answers_ahead = true;
    setup.answered_before_the_sender_runs = true;
    WorkerHarness harness(unit, setup);
    harness.started_and_identified();
    harness.send(GetParam().command);
    const auto events = harness.until_closing();
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(std::holds_alternative<event::PresetsRead>(events.back()) ||
                std::holds_alternative<event::VerifyResult>(events.back()))
        << describe(events.back());
    std::size_t messages[2] = {0, 0}; // [from the input, from the worker]
    std::size_t accepts[2] = {0, 0};
    for (auto& report : harness.reports()) {
        const auto* received = std::get_if<unit_report::Received>(&report);
        if (received == nullptr || !is_device_message(received->message)) continue;
        const std::size_t by = received->answered_ahead ? 0 : 1;
        if (is_parameter_block(received->message)) ++messages[by];
        if (received->message[6] == REPLY_ACCEPT) ++accepts[by];
    }
    EXPECT_EQ(messages[0], GetParam().messages_from_the_input);
    EXPECT_EQ(messages[1], GetParam().messages_from_the_worker);
    EXPECT_EQ(accepts[0], GetParam().accepts_from_the_input);
    EXPECT_EQ(accepts[1], 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OnOneProcessor,
    ::testing::Values(OneProcessorCase{"read", command::ReadAll{}, 0, 0, BLOCKS_PER_READ},
                      // Each preset's first message is the worker's; the read-back follows.
                      OneProcessorCase{"write two presets", WRITE_TWO, 18, 2, BLOCKS_PER_READ}),
    [](const ::testing::TestParamInfo<OneProcessorCase>& info) {
        return case_names::from_words(info.param.name);
    });

} // namespace
} // namespace padloom::testing
