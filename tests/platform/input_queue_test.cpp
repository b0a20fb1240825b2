// Keys, characters and mouse buttons reach the toolkit one press or release per
// frame, in the order they came, however they were bunched.
#include "platform/input_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace padloom {
namespace {

constexpr int CTRL = 341, SHIFT = 340, Z = 90, THREE = 51, SIX = 54, RETURN = 257, MOUSE = 0;

std::string name_of(int code) {
    switch (code) {
    case CTRL:
        return "ctrl";
    case SHIFT:
        return "shift";
    case Z:
        return "z";
    case THREE:
        return "3";
    case SIX:
        return "6";
    case RETURN:
        return "return";
    default:
        return "?";
    }
}

std::string text(const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::Kind::Char:
        return "'" + std::string(1, static_cast<char>(e.code)) + "'";
    case InputEvent::Kind::MouseButton:
        return e.action == KEY_PRESS ? "+click" : "-click";
    case InputEvent::Kind::Pointer:
        return "@" + std::to_string(static_cast<int>(e.x));
    case InputEvent::Kind::Key:
        break;
    }
    const char* sign = e.action == KEY_PRESS ? "+" : e.action == KEY_RELEASE ? "-" : "~";
    return sign + name_of(e.code);
}

InputEvent press(int key) {
    return key_event(key, 0, KEY_PRESS, 0);
}
InputEvent release(int key) {
    return key_event(key, 0, KEY_RELEASE, 0);
}

// What each frame gives the toolkit, as "+ctrl +z | -z", events arriving at the
// places marked by "frame" in `script`.
struct Case {
    const char* name;
    std::vector<std::vector<InputEvent>> arrivals; // a burst before each frame
    std::vector<std::string> frames;
};

std::vector<std::string> run(const Case& c, InputQueue& queue) {
    std::vector<std::string> frames;
    std::size_t burst = 0;
    // Frames go on while input waits, as the window's loop does.
    while (burst < c.arrivals.size() || queue.waiting()) {
        if (burst < c.arrivals.size())
            for (const InputEvent& e : c.arrivals[burst++]) queue.arrive(e);
        std::string frame;
        queue.next_frame([&](const InputEvent& e) {
            if (!frame.empty()) frame += ' ';
            frame += text(e);
        });
        frames.push_back(frame);
    }
    return frames;
}

class InputQueueTest : public testing::TestWithParam<Case> {};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

TEST_P(InputQueueTest, EachPressAndReleaseGetsAFrameInOrder) {
    InputQueue queue;
    EXPECT_EQ(run(GetParam(), queue), GetParam().frames);
    EXPECT_FALSE(queue.waiting());
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, InputQueueTest,
    testing::Values(
        // xdotool key ctrl+z: all four events within a millisecond.
        Case{"ChordInOneGap",
             {{press(CTRL), press(Z), release(Z), release(CTRL)}},
             {"+ctrl", "+z", "-z", "-ctrl"}},
        // Ctrl seen alone in one frame, then Z and the release of Ctrl bunched:
        // Z must still be seen with Ctrl held.
        Case{"ModifierReleasedInTheSameGapAsThePress",
             {{press(CTRL)}, {press(Z), release(Z), release(CTRL)}},
             {"+ctrl", "+z", "-z", "-ctrl"}},
        Case{"ShiftedChord",
             {{press(CTRL), press(SHIFT), press(Z), release(Z), release(SHIFT), release(CTRL)}},
             {"+ctrl", "+shift", "+z", "-z", "-shift", "-ctrl"}},
        // Typed text: a character goes with the press that typed it.
        Case{"TypedInOneGap",
             {{press(THREE), char_event('3'), release(THREE), press(SIX), char_event('6'),
               release(SIX), press(RETURN), release(RETURN)}},
             {"+3 '3'", "-3", "+6 '6'", "-6", "+return", "-return"}},
        // A click and the typing right after it stay in order.
        Case{"ClickThenTyping",
             {{mouse_button_event(MOUSE, KEY_PRESS, 0), mouse_button_event(MOUSE, KEY_RELEASE, 0),
               press(SIX), char_event('6'), release(SIX)}},
             {"+click", "-click", "+6 '6'", "-6"}},
        // A click and the pointer's move away right after: the click lands where it
        // was made, and the move waits for the release's frame to pass.
        Case{"ClickThenMoveAway",
             {{mouse_button_event(MOUSE, KEY_PRESS, 0), mouse_button_event(MOUSE, KEY_RELEASE, 0),
               pointer_event(5, 5), pointer_event(6, 6)}},
             {"+click", "-click", "@5 @6"}},
        // The pointer arrives and clicks in one gap: it is seen over its target
        // for a frame before the press, as the toolkit's tabs need.
        Case{"MoveAndClickInOneGap",
             {{pointer_event(299, 200), pointer_event(300, 200),
               mouse_button_event(MOUSE, KEY_PRESS, 0), mouse_button_event(MOUSE, KEY_RELEASE, 0),
               pointer_event(5, 5)}},
             {"@299 @300", "+click", "-click", "@5"}},
        // Keys need no aim: a key pressed as the pointer moves is not held back.
        Case{"MoveThenKey", {{pointer_event(300, 200), press(Z), release(Z)}}, {"@300 +z", "-z"}},
        // Held keys repeat; each repeat is a press of its own.
        Case{"Repeats",
             {{press(Z), key_event(Z, 0, KEY_REPEAT, 0), key_event(Z, 0, KEY_REPEAT, 0)},
              {release(Z)}},
             {"+z", "~z", "~z", "-z"}},
        // Slow typing is not held back.
        Case{"OneEventPerGap",
             {{press(CTRL)}, {press(Z)}, {release(Z)}, {release(CTRL)}},
             {"+ctrl", "+z", "-z", "-ctrl"}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(InputQueue, InputMadeWhileTheWindowCouldNotTakeItIsDropped) {
    InputQueue queue;
    queue.arrive(press(Z));
    queue.arrive(release(Z));
    queue.drop_all();
    EXPECT_FALSE(queue.waiting());
    EXPECT_EQ(queue.next_frame([](const InputEvent&) {}), 0);
}

// The counts go by when the presses arrived: frames a loaded machine draws far
// apart do not split a double-click, and slow clicks stay single.
TEST(ClickCounter, CountsOnThePressesOwnTimesAndPlaces) {
    struct Press {
        int button;
        double arrived, x, y;
        int count;
    };
    const struct {
        const char* what;
        std::vector<Press> presses;
    } cases[] = {
        {"quick pair", {{0, 10.0, 5, 5, 1}, {0, 10.2, 6, 5, 2}}},
        {"triple", {{0, 10.0, 5, 5, 1}, {0, 10.2, 5, 5, 2}, {0, 10.4, 5, 5, 3}}},
        {"slow pair", {{0, 10.0, 5, 5, 1}, {0, 10.31, 5, 5, 1}}},
        {"moved away", {{0, 10.0, 5, 5, 1}, {0, 10.1, 15, 5, 1}}},
        {"other button", {{0, 10.0, 5, 5, 1}, {1, 10.1, 5, 5, 1}, {0, 10.2, 5, 5, 2}}},
        {"after a pair", {{0, 10.0, 5, 5, 1}, {0, 10.1, 5, 5, 2}, {0, 11.0, 5, 5, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClickCounter counter;
        for (const Press& p : c.presses)
            EXPECT_EQ(counter.press(p.button, p.arrived, p.x, p.y, 0.30, 6.0), p.count);
    }
}

} // namespace
} // namespace padloom
