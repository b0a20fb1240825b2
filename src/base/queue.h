// First-in-first-out queues between threads. Senders never wait; a receive
// with a time limit returns as soon as a value arrives. A queue may merge a
// new value into those still waiting (see Join) to bound its length. The receiving
// side sees the queue closed once every sender is gone and it is empty; a
// sender sees it closed once the receiver is gone. Several queues may share a
// Doorbell, so that one thread can sleep until any of them has news.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

#include <tl/expected.hpp>

namespace padloom {

enum class RecvError { Empty, Closed };

// Rung after every send and when a queue's last sender goes. A waiter notes
// rung() before it looks at its queues and then waits for a later ring, so a
// ring between the look and the wait is never missed.
class Doorbell {
  public:
    void ring() {
        {
            std::lock_guard lock(mutex_);
            ++rings_;
        }
        rang_.notify_all();
    }
    std::uint64_t rung() {
        std::lock_guard lock(mutex_);
        return rings_;
    }
    // Returns once rung() differs from `seen`.
    void wait_past(std::uint64_t seen) {
        std::unique_lock lock(mutex_);
        rang_.wait(lock, [&] { return rings_ != seen; });
    }
    // The same, giving up at `deadline`: false when it passed without a ring.
    bool wait_past_until(std::uint64_t seen, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        return rang_.wait_until(lock, deadline, [&] { return rings_ != seen; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable rang_;
    std::uint64_t rings_ = 0;
};

// How a sent value joins the values not yet received; none: appended.
template <class T> using Join = void (*)(std::deque<T>& waiting, T&& value);

namespace detail {
template <class T> struct QueueState {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<T> items;
    std::size_t senders = 1;
    bool receiver_alive = true;
    std::shared_ptr<Doorbell> doorbell; // may be empty
    Join<T> join = nullptr;
};
} // namespace detail

template <class T> class Sender {
  public:
    Sender() = default;
    explicit Sender(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
    Sender(const Sender& other) : state_(other.state_) { retain(); }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { release(); }

    // False when the receiver is gone (or this sender is empty); never waits.
    bool send(T value) const {
        if (!state_) return false;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->receiver_alive) return false;
            if (state_->join)
                state_->join(state_->items, std::move(value));
            else
                state_->items.push_back(std::move(value));
        }
        state_->arrived.notify_one();
        if (state_->doorbell) state_->doorbell->ring();
        return true;
    }

    bool is_open() const {
        if (!state_) return false;
        std::lock_guard lock(state_->mutex);
        return state_->receiver_alive;
    }

  private:
    void retain() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void release() {
        if (!state_) return;
        bool last = false;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last) {
            state_->arrived.notify_all();
            if (state_->doorbell) state_->doorbell->ring();
        }
        state_.reset();
    }

    std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T> class Receiver {
  public:
    Receiver() = default;
    explicit Receiver(std::shared_ptr<detail::QueueState<T>> state) : state_(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { close(); }

    tl::expected<T, RecvError> try_recv() {
        if (!state_) return tl::unexpected(RecvError::Closed);
        std::lock_guard lock(state_->mutex);
        return take_locked();
    }

    // Waits at most `limit`, returning at once when a value arrives or the last sender goes.
    template <class Rep, class Period>
    tl::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> limit) {
        if (!state_) return tl::unexpected(RecvError::Closed);
        std::unique_lock lock(state_->mutex);
        state_->arrived.wait_for(lock, limit,
                                 [&] { return !state_->items.empty() || state_->senders == 0; });
        return take_locked();
    }

    // Every sender is gone, whether or not values are still waiting.
    bool senders_gone() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->senders == 0;
    }

  private:
    tl::expected<T, RecvError> take_locked() {
        if (!state_->items.empty()) {
            T value = std::move(state_->items.front());
            state_->items.pop_front();
            return value;
        }
        if (state_->senders == 0) return tl::unexpected(RecvError::Closed);
        return tl::unexpected(RecvError::Empty);
    }
    void close() {
        if (!state_) return;
        std::deque<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            dropped.swap(state_->items);
        }
        state_.reset();
    }

    std::shared_ptr<detail::QueueState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_queue(std::shared_ptr<Doorbell> doorbell = nullptr,
                                             Join<T> join = nullptr) {
    auto state = std::make_shared<detail::QueueState<T>>();
    state->doorbell = std::move(doorbell);
    state->join = join;
    return {Sender<T>(state), Receiver<T>(state)};
}

} // namespace padloom
