// Keys, typed characters, mouse buttons and pointer moves, handed to the
// toolkit one transition per frame. The toolkit reads keys and buttons as held or not once
// per frame, so two changes that land between the same two frames are seen as
// one state: Ctrl released in the same gap in which Z is pressed turns a quick
// Ctrl+Z into a plain Z, and a click followed at once by typing reaches a text
// box that is not yet there. Every press and release therefore gets a frame of
// its own, in the order it came; a typed character goes with the key press
// before it, and a pointer move that follows a press or release waits for the
// next frame, so a click lands where it was made, not where the pointer went
// on to. A mouse press or release that follows a pointer move waits for the
// next frame too: the toolkit takes a click on a tab only once it has seen the
// pointer over that tab in an earlier frame, as a hand that aims gives it.
// However events are bunched (macro keys, key remappers, remote desktops, a
// loaded machine), none is lost or reordered.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

namespace padloom {

// GLFW's values, kept here so the queue is plain logic.
inline constexpr int KEY_RELEASE = 0;
inline constexpr int KEY_PRESS = 1;
inline constexpr int KEY_REPEAT = 2;

struct InputEvent {
    enum class Kind : std::uint8_t { Key, Char, MouseButton, Pointer };
    Kind kind = Kind::Key;
    int code = 0; // the key, the character's code point or the mouse button
    int scancode = 0;
    int action = 0; // KEY_PRESS, KEY_RELEASE or KEY_REPEAT; none for a character
    int mods = 0;
    double x = 0, y = 0; // a pointer move's place in the window
    double arrived = 0;  // seconds: when the window system handed it over
};

inline InputEvent key_event(int key, int scancode, int action, int mods) {
    return {InputEvent::Kind::Key, key, scancode, action, mods};
}
inline InputEvent char_event(unsigned int codepoint) {
    return {InputEvent::Kind::Char, static_cast<int>(codepoint), 0, 0, 0};
}
inline InputEvent mouse_button_event(int button, int action, int mods) {
    return {InputEvent::Kind::MouseButton, button, 0, action, mods};
}
inline InputEvent pointer_event(double x, double y) {
    return {InputEvent::Kind::Pointer, 0, 0, 0, 0, x, y};
}

class InputQueue {
  public:
    void arrive(const InputEvent& event) { waiting_.push_back(event); }

    // Before a frame: hands `deliver` the events this frame takes, in order: all
    // up to, not including, a second press or release, a pointer move after the
    // first, or a mouse button after a pointer move. Returns how many.
    template <class Deliver> int next_frame(Deliver&& deliver) {
        int delivered = 0;
        bool transition = false;
        bool moved = false;
        while (!waiting_.empty()) {
            const InputEvent event = waiting_.front();
            if (transition && event.kind != InputEvent::Kind::Char) break;
            if (moved && event.kind == InputEvent::Kind::MouseButton) break;
            const bool changes_state =
                event.kind == InputEvent::Kind::Key || event.kind == InputEvent::Kind::MouseButton;
            transition |= changes_state;
            moved |= event.kind == InputEvent::Kind::Pointer;
            waiting_.pop_front();
            deliver(event);
            ++delivered;
        }
        return delivered;
    }

    bool waiting() const { return !waiting_.empty(); }
    // Input made while the window could not take it (a modal dialog was open).
    void drop_all() { waiting_.clear(); }

  private:
    std::deque<InputEvent> waiting_;
};

// Successive clicks of a button, counted on when the presses arrived and not
// on when the frames that deliver them ran: the queue gives the two presses
// of a double-click frames of their own, and on a loaded machine those frames
// lie further apart than a double-click may take, so the toolkit would see
// two single clicks.
class ClickCounter {
  public:
    // The press of `button` at `arrived` seconds, at (x, y): 1 for a single
    // click, 2 for the second of a double-click, and so on; a press counts on
    // when it comes within `within` seconds of the last and `distance` of its place.
    int press(int button, double arrived, double x, double y, double within, double distance) {
        if (button < 0 || button >= static_cast<int>(BUTTONS)) return 1;
        Last& last = last_[static_cast<std::size_t>(button)];
        const double dx = x - last.x;
        const double dy = y - last.y;
        const bool again = last.count > 0 && arrived - last.arrived < within &&
                           dx * dx + dy * dy < distance * distance;
        last = {arrived, again ? last.x : x, again ? last.y : y, again ? last.count + 1 : 1};
        return last.count;
    }

  private:
    static constexpr std::size_t BUTTONS = 5;
    struct Last {
        double arrived = 0, x = 0, y = 0;
        int count = 0;
    };
    std::array<Last, BUTTONS> last_{};
};

} // namespace padloom
