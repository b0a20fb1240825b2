// What GLFW gives out about the program's window only in the window system's
// own terms (X11), kept apart so Xlib's macros stay out of other files.
#pragma once

struct GLFWwindow;

namespace padloom {

// The window's X11 id; 0 when GLFW does not run on X11.
unsigned long x11_window_of(GLFWwindow* window);

// Waits until the X server has sent every event it holds for the window, so the
// next poll sees all input made so far.
void receive_pending_events(GLFWwindow* window);

} // namespace padloom
