// What the window system knows about the program's window beyond what GLFW
// gives every system: its own handle for the window, and its event queue.
// Each system's face implements it (linux/x11_window.cpp), so that the window
// system's headers and macros stay out of the shared files.
#pragma once

#include <cstdint>

struct GLFWwindow;

namespace padloom {

// The window system's own handle of the window (on X11 the window's id); 0 when
// GLFW does not run on that window system.
std::uintptr_t native_window_handle(GLFWwindow* window);

// Waits until the window system has handed over every event it holds for the
// window, so the next poll sees all input made so far.
void receive_pending_events(GLFWwindow* window);

} // namespace padloom
