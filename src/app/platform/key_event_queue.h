// Key events held back until the toolkit has seen a frame. The toolkit reads
// keys as held or not once per frame, so a key pressed and released between two
// frames never counts as pressed: a quick Ctrl+Z, or a Return typed while frames
// are paced to the display, would be lost. A release of a key pressed since the
// last frame therefore waits for the next frame, and so does every key event
// after it, so their order is kept.
#pragma once

#include <deque>
#include <vector>

namespace padloom {

struct KeyEvent {
    int key = 0;
    int scancode = 0;
    int action = 0; // KEY_PRESS, KEY_RELEASE or a repeat
    int mods = 0;
};

// GLFW's values, kept here so the queue is plain logic.
inline constexpr int KEY_RELEASE = 0;
inline constexpr int KEY_PRESS = 1;

class KeyEventQueue {
  public:
    // True when `event` goes to the toolkit now; false when it waits for a frame.
    bool arrive(const KeyEvent& event);

    // After a frame: hands `deliver` the waiting events that may go before the
    // next frame, in order. Returns how many were delivered.
    template <class Deliver> int frame_drawn(Deliver&& deliver) {
        pressed_.clear();
        int delivered = 0;
        while (!waiting_.empty() && may_pass(waiting_.front())) {
            const KeyEvent event = waiting_.front();
            waiting_.pop_front();
            deliver(event);
            ++delivered;
        }
        return delivered;
    }

    bool waiting() const { return !waiting_.empty(); }

  private:
    // Notes a press; false for a release that must wait for a frame.
    bool may_pass(const KeyEvent& event);

    std::vector<int> pressed_; // keys pressed since the last frame
    std::deque<KeyEvent> waiting_;
};

} // namespace padloom
