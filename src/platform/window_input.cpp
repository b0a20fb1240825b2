/*
 * Takes GLFW's events in two layers around the toolkit's backend. The gate, installed last, puts
 * keys, characters, pointer moves and mouse buttons into the queue; deliver_input later hands them
 * to the backend's callbacks, which chain to those from install_callbacks. Everything meets in the
 * WindowInput behind the window's user pointer, which the frame loop reads. Setting seen is what
 * makes the loop draw again.
 */
#include "platform/window_input.h"

#include "platform/native_window.h"

#include <imgui.h>

namespace padloom {

namespace {

// The user pointer must be set before any callback can run; open_window does so right after
// creating the window.
WindowInput& input_of(GLFWwindow* window) {
    return *static_cast<WindowInput*>(glfwGetWindowUserPointer(window));
}

void note_input(GLFWwindow* window) {
    input_of(window).seen = true;
}

} // namespace

void install_callbacks(GLFWwindow* window) {
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { note_input(w); });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { note_input(w); });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int, int action, int mods) {
        note_input(w);
        // Key repeats are not GLFW_PRESS, so holding Ctrl+= takes a single step. Once the gate is
        // in place this runs when the queue delivers the key, and the step is applied at the start
        // of the next frame.
        if (action != GLFW_PRESS || (mods & GLFW_MOD_CONTROL) == 0) return;
        // Optional because 0 is a request of its own, back to 100 %. A second step before the loop
        // takes the first replaces it.
        std::optional<int>& view_step = input_of(w).view_step;
        if (key == GLFW_KEY_EQUAL || key == GLFW_KEY_KP_ADD)
            view_step = 1;
        else if (key == GLFW_KEY_MINUS || key == GLFW_KEY_KP_SUBTRACT)
            view_step = -1;
        else if (key == GLFW_KEY_0 || key == GLFW_KEY_KP_0)
            view_step = 0;
    });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow* w, float x, float) {
        input_of(w).new_content_scale = x;
        note_input(w);
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { note_input(w); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { note_input(w); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { note_input(w); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { note_input(w); });
    glfwSetWindowPosCallback(window, [](GLFWwindow* w, int x, int y) {
        input_of(w).geometry.x = x;
        input_of(w).geometry.y = y;
        note_input(w);
    });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int width, int height) {
        // A minimised window may report no size; the last real one is kept.
        if (width > 0 && height > 0) {
            input_of(w).geometry.width = width;
            input_of(w).geometry.height = height;
        }
        note_input(w);
    });
}

// Setting a callback returns the one it replaces, so the result is what input_on needs to put
// back. Pointer, focus, size and position callbacks stay on.
InputCallbacks input_off(GLFWwindow* window) {
    return {glfwSetMouseButtonCallback(window, nullptr), glfwSetScrollCallback(window, nullptr),
            glfwSetKeyCallback(window, nullptr), glfwSetCharCallback(window, nullptr)};
}

void input_on(GLFWwindow* window, const InputCallbacks& callbacks) {
    receive_pending_events(window);
    input_of(window).events.drop_all();
    // Polled while the callbacks are still off, so clicks and keys left over from the dialog reach
    // nobody. Put back earlier, they would act on the editor.
    glfwPollEvents();
    glfwSetMouseButtonCallback(window, callbacks.mouse);
    glfwSetScrollCallback(window, callbacks.scroll);
    glfwSetKeyCallback(window, callbacks.key);
    glfwSetCharCallback(window, callbacks.character);
    note_input(window); // the window may need redrawing where the dialog was
}

void deliver_input(GLFWwindow* window, WindowInput& input, const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::Kind::Key:
        if (input.toolkit_key) input.toolkit_key(window, e.code, e.scancode, e.action, e.mods);
        break;
    case InputEvent::Kind::Char:
        if (input.toolkit_char) input.toolkit_char(window, static_cast<unsigned int>(e.code));
        break;
    case InputEvent::Kind::Pointer:
        input.pointer = {e.x, e.y};
        break;
    case InputEvent::Kind::MouseButton:
        // Only buttons 0 to 4 have a state and a count here; a higher one skips this and still
        // goes to the toolkit's callback below.
        if (e.code >= 0 && static_cast<std::size_t>(e.code) < input.mouse_down.size()) {
            input.mouse_down[static_cast<std::size_t>(e.code)] = e.action == GLFW_PRESS;
            if (e.action == GLFW_PRESS) {
                const ImGuiIO& io = ImGui::GetIO();
                // Until a first pointer event has been delivered, the toolkit's own last position
                // stands in.
                const auto [x, y] =
                    input.pointer.value_or(std::pair<double, double>(io.MousePos.x, io.MousePos.y));
                // Uses the time the press arrived, not the time of this frame, so waiting in the
                // queue does not stretch a double click. draw_frame takes the count and sets it
                // back to 0.
                input.click_count[static_cast<std::size_t>(e.code)] = input.clicks.press(
                    e.code, e.arrived, x, y, io.MouseDoubleClickTime, io.MouseDoubleClickMaxDist);
            }
        }
        if (input.toolkit_mouse_button)
            input.toolkit_mouse_button(window, e.code, e.action, e.mods);
        break;
    }
}

void install_input_gate(GLFWwindow* window) {
    WindowInput& input = input_of(window);
    // Keeps the backend's callback for deliver_input. Calling this function twice would keep the
    // gate itself instead, and each delivered key would go back into the queue.
    input.toolkit_key =
        glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
            input_of(w).events.arrive(key_event(key, scancode, action, mods));
            note_input(w);
        });
    input.toolkit_char = glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int codepoint) {
        input_of(w).events.arrive(char_event(codepoint));
        note_input(w);
    });
    // The callback replaced here is not kept: the position reaches the toolkit through
    // input.pointer, which draw_frame copies into io.MousePos. Queued with the buttons, a move
    // keeps its place among the clicks.
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        input_of(w).events.arrive(pointer_event(x, y));
        note_input(w);
    });
    input.toolkit_mouse_button =
        glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int button, int action, int mods) {
            InputEvent event = mouse_button_event(button, action, mods);
            // Stamped on arrival, before the event can wait in the queue, for the click counting
            // in deliver_input.
            event.arrived = glfwGetTime();
            input_of(w).events.arrive(event);
            note_input(w);
        });
}

} // namespace padloom
