/*
 * Matches incoming messages against answers queued beforehand, so a reply can be answered on the
 * input's thread. A transaction fills waiting_ through prepare() or send_then(); arrived() numbers
 * each message, tests it against the front entry and records what it sent in released_, where
 * released_by() finds it by that number. One mutex is held even while send_, fit and the builder
 * run, so none of them may call back into this object.
 */
#include "prepared_answers.h"

#include <utility>

namespace padloom {

void PreparedAnswers::attach_output(Send send) {
    std::lock_guard lock(mutex_);
    send_ = std::move(send);
}

void PreparedAnswers::detach_output() {
    {
        // Taking the lock waits out a send already under way.
        std::lock_guard lock(mutex_);
        send_ = nullptr;
        waiting_.clear();
    }
    settled_.notify_all();
}

SendResult PreparedAnswers::send(std::span<const std::uint8_t> message) {
    return send_then(message, nullptr, 0);
}

bool PreparedAnswers::take_locked(const Build& answers, std::uint64_t taken) {
    // An empty builder is refused first, so send() prepares nothing whatever count it passes.
    if (!answers || arrived_ != taken || !send_) return false; // its reply may have come already
    auto prepared = answers();
    waiting_.assign(std::make_move_iterator(prepared.begin()),
                    std::make_move_iterator(prepared.end()));
    return true;
}

SendResult PreparedAnswers::send_then(std::span<const std::uint8_t> message, const Build& answers,
                                      std::uint64_t taken) {
    bool gave_up = false;
    SendResult sent;
    {
        std::lock_guard lock(mutex_);
        // Noted before new answers may refill the queue; a waiter woken then finds waiting_ filled
        // and sleeps on.
        gave_up = !waiting_.empty();
        waiting_.clear();
        if (!send_) {
            sent = tl::unexpected(std::string(OUTPUT_CLOSED));
        } else {
            // In place before the send: the input judges nothing meanwhile, as
            // every arrival waits for this lock.
            take_locked(answers, taken);
            sent = send_(message);
            if (!sent) {
                gave_up = gave_up || !waiting_.empty();
                waiting_.clear();
            }
        }
    }
    if (gave_up) settled_.notify_all();
    return sent;
}

void PreparedAnswers::arrived(std::span<const std::uint8_t> message) {
    bool settled = false;
    {
        std::lock_guard lock(mutex_);
        // Counted before any return, so messages that release nothing still keep the numbering in
        // step with the worker's.
        const std::uint64_t number = ++arrived_;
        if (waiting_.empty()) return;
        MidiBytes answer;
        switch (waiting_.front().fit(message, answer)) {
        case ReplyFit::PassesBy:
            return;
        case ReplyFit::Spoils:
            waiting_.clear();
            break;
        case ReplyFit::Releases: {
            // An entry with 3 replies stays in front until its third release; a count starting at
            // zero would wrap around.
            if (--waiting_.front().replies == 0) waiting_.pop_front();
            SendResult sent = send_ ? send_(answer) : tl::unexpected(std::string(OUTPUT_CLOSED));
            // After a failed send the next answer could only go out of turn.
            if (!sent) waiting_.clear();
            released_.push_back({number, std::move(answer), std::move(sent)});
            break;
        }
        }
        settled = waiting_.empty();
    }
    if (settled) settled_.notify_all();
}

bool PreparedAnswers::prepare(const Build& answers, std::uint64_t taken) {
    std::lock_guard lock(mutex_);
    return take_locked(answers, taken);
}

bool PreparedAnswers::caught_up(std::uint64_t taken) const {
    std::lock_guard lock(mutex_);
    return arrived_ == taken && send_;
}

bool PreparedAnswers::preparing() const {
    std::lock_guard lock(mutex_);
    return !waiting_.empty();
}

// With records for messages 4, 5 and 7, asking for 5 drops 4 and returns 5; asking for 6 then
// returns nothing and keeps 7.
std::optional<ReleasedAnswer> PreparedAnswers::released_by(std::uint64_t message) {
    std::lock_guard lock(mutex_);
    while (!released_.empty() && released_.front().message < message) released_.pop_front();
    if (released_.empty() || released_.front().message != message) return std::nullopt;
    ReleasedAnswer released = std::move(released_.front());
    released_.pop_front();
    return released;
}

bool PreparedAnswers::withdraw(std::uint64_t taken) {
    bool gave_up = false;
    bool still_to_take = false;
    {
        std::lock_guard lock(mutex_);
        gave_up = !waiting_.empty();
        waiting_.clear();
        // Numbers rise towards the back, so the last record decides: with taken at 5, one for
        // message 7 gives true.
        still_to_take = !released_.empty() && released_.back().message > taken;
    }
    if (gave_up) settled_.notify_all();
    return still_to_take;
}

MessageCallback looked_at_first(std::shared_ptr<PreparedAnswers> answers,
                                MessageCallback on_message) {
    return [answers = std::move(answers), on_message = std::move(on_message)](MidiBytes message) {
        // Comes first so that the record exists before the worker can take the message and ask for
        // it.
        answers->arrived(message);
        on_message(std::move(message));
    };
}

void PreparedAnswers::wait_while_preparing(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The flag also catches an interrupt that came before the wait; clearing it afterwards keeps
    // it from ending later ones.
    settled_.wait_for(lock, limit, [this] { return waiting_.empty() || interrupted_; });
    interrupted_ = false;
}

void PreparedAnswers::interrupt() {
    {
        std::lock_guard lock(mutex_);
        interrupted_ = true;
    }
    settled_.notify_all();
}

} // namespace padloom
