// Answers the worker prepares ahead of the replies that call for them. An
// input whose service wakes a thread of its own for every arrival (RtMidi's on
// the ALSA sequencer) looks at every whole message here before it queues it
// for the worker: when the message is exactly the reply the first prepared
// answer awaits, the answer goes out at once from that thread, and the unit
// has it without waiting for the worker's. The worker still takes every
// message from its queue and judges it as ever; it learns here which of them
// an answer went out for, and prepares again when the answers ran out.
//
// Messages are counted from 1 in the order they arrive; the worker counts the
// same messages as it takes them from its queue. The output is used by one
// thread at a time: every send, the worker's own and a prepared one, runs
// under this object's lock.
#pragma once

#include "midi_backend.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

// What a whole message that arrives means to the first prepared answer.
enum class ReplyFit {
    Releases, // the awaited reply: the answer goes out
    PassesBy, // no reply at all (a note, a clock): the answer waits on
    Spoils,   // a reply, but not the awaited one: every prepared answer is given up
};

struct PreparedAnswer {
    // Runs on the input's thread, under the lock, for each whole message while
    // this answer is first: quick, and pure but for its own place among the
    // replies it awaits. On Releases, what goes out is in `answer`.
    std::function<ReplyFit(std::span<const std::uint8_t> message, MidiBytes& answer)> fit;
    // The replies it answers in turn before the next prepared answer is first:
    // a read's accepts, one per block, need not be prepared one by one.
    std::size_t replies = 1;
};

using SendResult = tl::expected<void, std::string>;

// An answer that went out: for which message, what, and how its send went.
struct ReleasedAnswer {
    std::uint64_t message = 0;
    MidiBytes answer;
    SendResult sent;
};

inline constexpr const char* OUTPUT_CLOSED = "the output is closed";

class PreparedAnswers {
  public:
    using Send = std::function<SendResult(std::span<const std::uint8_t>)>;
    // The answers a transaction prepares, made only when they are taken.
    using Build = std::function<std::vector<PreparedAnswer>()>;

    // The output side. After detach_output() returns, nothing is sent any more.
    void attach_output(Send send);
    void detach_output();
    // The worker's own send. It takes the output back first: answers still
    // prepared are given up, so the two never go out interleaved.
    SendResult send(std::span<const std::uint8_t> message);
    // The same, with the answers to what `message` calls forth prepared in
    // the same step, as prepare() would (when nothing arrived after the first
    // `taken` messages): the first reply cannot come before they are in place,
    // however soon the unit answers. Nothing is prepared after a failed send.
    SendResult send_then(std::span<const std::uint8_t> message, const Build& answers,
                         std::uint64_t taken);

    // The input side, on its delivering thread: every whole message, in the
    // order they arrive, before it is queued for the worker.
    void arrived(std::span<const std::uint8_t> message);

    // The worker, once it has taken `taken` messages and every one after them
    // is to be judged by what `answers` makes, in turn. Refused (false, and
    // nothing made) when more messages than that have arrived already: the
    // first answer's reply may be among them.
    bool prepare(const Build& answers, std::uint64_t taken);
    // Whether prepare() would take answers now: nothing arrived after the
    // first `taken` messages, and the output is open.
    bool caught_up(std::uint64_t taken) const;
    // Whether answers are still prepared.
    bool preparing() const;
    // The answer that message number `message` released, if any; answers
    // released by earlier messages are forgotten.
    std::optional<ReleasedAnswer> released_by(std::uint64_t message);
    // Gives up the answers still prepared. True when answers went out for
    // messages after the first `taken`, which the worker is still to take.
    bool withdraw(std::uint64_t taken);
    // Waits at most `limit` while answers are prepared: returns when the last
    // went out or they were given up, or when interrupted.
    void wait_while_preparing(std::chrono::milliseconds limit);
    // From any thread: the worker has something else to look at (the
    // service's news), so a wait under way, or the next, returns at once.
    void interrupt();

  private:
    // Under mutex_: takes what `answers` makes when nothing arrived after the
    // first `taken` messages and the output is open.
    bool take_locked(const Build& answers, std::uint64_t taken);

    mutable std::mutex mutex_;
    std::condition_variable settled_;
    Send send_;                           // under mutex_
    std::deque<PreparedAnswer> waiting_;  // under mutex_
    std::deque<ReleasedAnswer> released_; // under mutex_, oldest first
    std::uint64_t arrived_ = 0;           // under mutex_
    bool interrupted_ = false;            // under mutex_
};

// An input's message callback with the prepared answers looking at every
// message first, on the input's one delivering thread.
MessageCallback looked_at_first(std::shared_ptr<PreparedAnswers> answers,
                                MessageCallback on_message);

} // namespace padloom
