// The window's input as GLFW's callbacks take it: what they change, the queue
// that hands keys, characters and mouse buttons to the toolkit one press or
// release per frame, and the input held back while a file dialog is open.
#pragma once

#include "platform/input_queue.h"
#include "platform/settings.h"

#include <GLFW/glfw3.h>

#include <array>
#include <optional>
#include <utility>

namespace padloom {

// What GLFW's callbacks on the window change, reached through the window's
// user pointer. GUI thread only: the callbacks run inside glfwPollEvents/WaitEvents.
struct WindowInput {
    bool seen = false;
    WindowGeometry geometry;
    // A "View" scale step asked for with Ctrl+= (+1), Ctrl+- (-1) or Ctrl+0 (0).
    std::optional<int> view_step;
    // The monitor's scale, when the window moved to another monitor or the desktop changed it.
    std::optional<float> new_content_scale;
    // Keys, characters and mouse buttons pass through this queue to the toolkit's
    // own callbacks, one press or release per frame.
    InputQueue events;
    GLFWkeyfun toolkit_key = nullptr;
    GLFWcharfun toolkit_char = nullptr;
    GLFWmousebuttonfun toolkit_mouse_button = nullptr;
    // The buttons as the toolkit is to see them in the next frame. The toolkit's
    // backend reads the live button state at each frame, which would undo the queue.
    std::array<bool, 5> mouse_down{};
    // The pointer as the toolkit is to see it in the next frame, in window coordinates.
    std::optional<std::pair<double, double>> pointer;
    // Clicks counted on when they arrived; the count of a press delivered for the next frame.
    ClickCounter clicks;
    std::array<int, 5> click_count{};
};

// The window's user pointer points at its WindowInput before these are installed.
// Installed before the toolkit's backend, which chains to them.
void install_callbacks(GLFWwindow* window);
// Installed after the toolkit's backend, in front of it.
void install_input_gate(GLFWwindow* window);

// An event the queue hands over for the next frame, given to the toolkit.
void deliver_input(GLFWwindow* window, WindowInput& input, const InputEvent& e);

// While a file dialog is open the window keeps drawing but takes no clicks or
// keys: they are taken with the input callbacks off, so none reaches ImGui;
// focus changes still do, and clear the keys held when the dialog opened.
struct InputCallbacks {
    GLFWmousebuttonfun mouse = nullptr;
    GLFWscrollfun scroll = nullptr;
    GLFWkeyfun key = nullptr;
    GLFWcharfun character = nullptr;
};

InputCallbacks input_off(GLFWwindow* window);
// After the dialog: input made meanwhile that still waits in the queue is dropped first.
void input_on(GLFWwindow* window, const InputCallbacks& callbacks);

} // namespace padloom
