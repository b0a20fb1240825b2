// The window's widgets on the desktop's accessibility bus (AT-SPI), through
// ATK and its bridge, so that screen readers can read and drive the window.
#pragma once

#include "platform/input_queue.h"
#include "ui/accessibility.h"

#include <functional>
#include <memory>
#include <vector>

struct GLFWwindow;

namespace padloom {

class AccessibilityBus {
  public:
    // None where no session bus is there to find the accessibility bus on, or
    // where NO_AT_BRIDGE asks for none. The bus is found on the bus's own thread,
    // without waiting for it here. `wake` is called from the bus's own
    // thread when a request (a press, a value) waits for the window.
    static std::unique_ptr<AccessibilityBus> start(std::function<void()> wake);
    ~AccessibilityBus();

    // After each frame, on the window's thread: hands the frame's widget list
    // over when it changed (nothing is sent or allocated when it did not), and
    // gives the window, as its own input, what assistive tools asked for.
    // `dialog_open` while a file dialog is asked for: the dialog, GTK's, is
    // reachable beside the window's widgets while it is open.
    void serve(GLFWwindow* window, bool dialog_open,
               const std::function<void(const InputEvent&)>& input);

    // The hand-over alone: `items` with the window's place on the screen and
    // its pixels per point. False when nothing changed and nothing was sent, or
    // while the accessibility bus is still being found (or was not found).
    bool publish(const std::vector<ExposedItem>& items, int x, int y, float pixels_per_point);

    struct Impl;

  private:
    explicit AccessibilityBus(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace padloom
