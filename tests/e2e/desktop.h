// The desktop side of a scripted session: a headless X server, pointer and
// keyboard input as a person gives it (xdotool), the window list, and the
// program's accessibility list of widgets.
#pragma once

#include "process.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace padloom::e2e {

using test_support::Process;
using test_support::read_file;
using test_support::run_command;
using test_support::TempDir;
using test_support::wait_until;

struct Widget {
    std::string role;
    std::string name;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0; // in the window's pixels
    bool enabled = true;
    bool visible = true; // a click at its centre reaches it
    std::string value;
    float cx() const { return (x0 + x1) / 2; }
    float cy() const { return (y0 + y1) / 2; }
};

std::vector<Widget> parse_widgets(const std::string& text);

class Desktop {
  public:
    // Starts Xvfb on a free display; logs go to `dir`.
    explicit Desktop(const std::filesystem::path& dir);
    const std::string& display() const { return display_; }
    std::vector<std::string> environment() const { return {"DISPLAY=" + display_}; }

    // Input through xdotool, in screen coordinates of the program's window.
    void move(float x, float y);
    void click(float x, float y, int button = 1);
    void double_click(float x, float y);
    void type(const std::string& text);
    void key(const std::string& keys);
    // Holds one key down for a tenth of a second, as a finger does: the toolkit
    // reads the key state once per frame and misses a press released within it.
    void press(const std::string& key);
    // One xdotool command line ("mousemove", "100", "200", "click", "1", "type",
    // "36", ...): its steps follow each other within milliseconds, as macro keys,
    // remappers and remote desktops deliver input.
    void burst(std::vector<std::string> steps);

    // Windows by their title (WM_NAME), top-level only.
    std::optional<unsigned long> find_window(const std::string& title);
    // Asks the window to close the way a window manager does (WM_DELETE_WINDOW).
    bool close_window(unsigned long window);
    // Gives the window the keyboard focus (there is no window manager).
    void focus(unsigned long window);
    bool screenshot(const std::filesystem::path& png);

  private:
    std::vector<std::string> xdotool(std::vector<std::string> args);
    std::filesystem::path dir_;
    Process server_;
    std::string display_;
    std::optional<std::pair<int, int>> pointer_; // where the last move left it
};

} // namespace padloom::e2e
