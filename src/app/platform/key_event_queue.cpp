/*
 * Holds back a release whose press came within the same frame, and every event after it.
 */
#include "app/platform/key_event_queue.h"

#include <algorithm>

namespace padloom {

bool KeyEventQueue::may_pass(const KeyEvent& event) {
    if (event.action == KEY_RELEASE)
        return std::find(pressed_.begin(), pressed_.end(), event.key) == pressed_.end();
    if (event.action == KEY_PRESS) pressed_.push_back(event.key);
    return true;
}

bool KeyEventQueue::arrive(const KeyEvent& event) {
    // The empty check comes first because may_pass records a press, which a queued event must do
    // only when it is delivered.
    if (waiting_.empty() && may_pass(event)) return true;
    waiting_.push_back(event);
    return false;
}

} // namespace padloom
