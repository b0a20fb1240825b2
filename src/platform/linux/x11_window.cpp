// The window under X11: its id and a round trip to the X server.
#include "platform/native_window.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace padloom {

std::uintptr_t native_window_handle(GLFWwindow* window) {
    // GLFW reports an error (and gives 0) when its platform is not X11.
    return glfwGetX11Display() ? glfwGetX11Window(window) : 0;
}

void receive_pending_events(GLFWwindow*) {
    if (Display* display = glfwGetX11Display()) XSync(display, False);
}

} // namespace padloom
