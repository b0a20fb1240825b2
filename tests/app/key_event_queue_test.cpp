// Key events held back until the toolkit has seen a frame.
#include "app/platform/key_event_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace padloom {
namespace {

constexpr int CTRL = 341, Z = 90, RETURN = 257, REPEAT = 2;

KeyEvent press(int key) {
    return {key, 0, KEY_PRESS, 0};
}
KeyEvent release(int key) {
    return {key, 0, KEY_RELEASE, 0};
}

// What the toolkit is given, frame by frame: "frame" marks each frame drawn.
struct Toolkit {
    KeyEventQueue queue;
    std::vector<std::string> seen;

    void arrive(const KeyEvent& e) {
        if (queue.arrive(e)) seen.push_back(text(e));
    }
    void frame() {
        seen.push_back("frame");
        queue.frame_drawn([&](const KeyEvent& e) { seen.push_back(text(e)); });
    }
    static std::string text(const KeyEvent& e) {
        const char* name = e.key == CTRL ? "ctrl" : e.key == Z ? "z" : "return";
        return std::string(e.action == KEY_RELEASE ? "-"
                           : e.action == KEY_PRESS ? "+"
                                                   : "~") +
               name;
    }
};

TEST(KeyEventQueue, ATapBetweenTwoFramesIsSeenHeldForOneFrame) {
    Toolkit t;
    // Ctrl+Z typed by a script: all four events before the next frame.
    for (const KeyEvent& e : {press(CTRL), press(Z), release(Z), release(CTRL)}) t.arrive(e);
    t.frame();
    t.frame();
    EXPECT_EQ(t.seen, (std::vector<std::string>{"+ctrl", "+z", "frame", "-z", "-ctrl", "frame"}))
        << "Z is held while Ctrl is, for one frame, in the order typed";
    EXPECT_FALSE(t.queue.waiting());
}

TEST(KeyEventQueue, KeysHeldAcrossFramesPassAtOnce) {
    Toolkit t;
    t.arrive(press(RETURN));
    t.frame();
    t.arrive({RETURN, 0, REPEAT, 0});
    t.arrive(release(RETURN));
    EXPECT_EQ(t.seen, (std::vector<std::string>{"+return", "frame", "~return", "-return"}));
    EXPECT_FALSE(t.queue.waiting());
}

TEST(KeyEventQueue, RepeatedTapsTakeAFrameEach) {
    Toolkit t;
    for (int i = 0; i < 3; ++i) {
        t.arrive(press(RETURN));
        t.arrive(release(RETURN));
    }
    for (int i = 0; i < 3; ++i) t.frame();
    EXPECT_EQ(t.seen, (std::vector<std::string>{"+return", "frame", "-return", "+return", "frame",
                                                "-return", "+return", "frame", "-return"}));
    EXPECT_FALSE(t.queue.waiting());
}

TEST(KeyEventQueue, AReleaseWithoutItsPressPasses) {
    Toolkit t;
    t.arrive(release(CTRL)); // pressed before the window had the keyboard
    EXPECT_EQ(t.seen, (std::vector<std::string>{"-ctrl"}));
}

} // namespace
} // namespace padloom
