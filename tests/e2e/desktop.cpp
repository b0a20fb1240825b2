/*
 * Runs a private X server and drives it by launching short-lived commands for input, window
 * queries and screenshots. The constructor starts Xvfb and learns its display number through a
 * pipe; the later commands get that number as DISPLAY, so it must be known first. Pointer moves
 * share a remembered position, which lets a repeated move be skipped. A separate parser turns
 * tab-separated text into widgets whose centres can be clicked.
 */
#include "desktop.h"

#include <chrono>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace padloom::e2e {

std::vector<Widget> parse_widgets(const std::string& text) {
    std::vector<Widget> widgets;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            // On the last field `tab` is npos, so the length is larger than what is left and
            // substr takes the rest of the line.
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        // Blank or cut-short lines are dropped. A line of exactly four fields is kept, but counts
        // as not visible.
        if (fields.size() < 4) continue;
        Widget widget;
        widget.role = fields[0];
        widget.name = fields[1];
        std::istringstream box(fields[2]);
        box >> widget.x0 >> widget.y0 >> widget.x1 >> widget.y1;
        widget.enabled = fields[3] == "1";
        widget.visible = fields.size() > 4 && fields[4] == "1";
        if (fields.size() > 5) widget.value = fields[5];
        widgets.push_back(widget);
    }
    return widgets;
}

Desktop::Desktop(const std::filesystem::path& dir) : dir_(dir) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    // The pipe's write end is inherited by Xvfb, which writes its display number there.
    server_ = Process::start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                              "1280x860x24", "-nolisten", "tcp", "-noreset"},
                             {}, dir / "xvfb.log");
    // With this copy closed, Xvfb holds the only write end: if it dies, the read below returns 0
    // at once instead of waiting out the deadline.
    close(fds[1]);
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&waiting, 1, 200) <= 0) continue;
        char c = 0;
        // The number arrives as digits and a newline, so "99\n" becomes the display ":99".
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start: " + read_file(dir / "xvfb.log"));
    display_ = ":" + number;
}

std::vector<std::string> Desktop::xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return args;
}

void Desktop::move(float x, float y) {
    // xdotool's --sync waits for the pointer to leave where it was: a move to
    // where it already is would wait out xdotool's 15 s.
    const std::pair<int, int> to{int(x), int(y)};
    // Positions are compared after dropping fractions: 100.2 and 100.7 are the same pixel. The
    // first move always runs, as `pointer_` starts empty.
    if (pointer_ == to) return;
    run_command(
        xdotool({"mousemove", "--sync", std::to_string(to.first), std::to_string(to.second)}),
        environment());
    pointer_ = to;
}

void Desktop::click(float x, float y, int button) {
    move(x, y);
    run_command(xdotool({"click", std::to_string(button)}), environment());
}

void Desktop::double_click(float x, float y) {
    move(x, y);
    // Both clicks come from one command, so the time to start a process does not stretch the gap
    // between them.
    run_command(xdotool({"click", "--repeat", "2", "--delay", "60", "1"}), environment());
}

void Desktop::type(const std::string& text) {
    run_command(xdotool({"type", "--delay", "20", text}), environment());
}

void Desktop::key(const std::string& keys) {
    run_command(xdotool({"key", "--delay", "30", keys}), environment());
}

void Desktop::press(const std::string& key) {
    run_command(xdotool({"keydown", key, "sleep", "0.1", "keyup", key}), environment());
}

void Desktop::burst(std::vector<std::string> steps) {
    pointer_.reset(); // its steps may move the pointer
    run_command(xdotool(std::move(steps)), environment());
}

std::optional<unsigned long> Desktop::find_window(const std::string& title) {
    // xdotool's title match is a regular expression; the titles looked for are plain.
    const std::filesystem::path found = dir_ / "xdotool-search.txt";
    // Without this, a search that fails to run could return the window id of an earlier one.
    std::filesystem::remove(found);
    // The shell is needed for the redirection, because run_command discards output. The anchors
    // make the whole title match, not a part of it.
    run_command(
        {"sh", "-c",
         "xdotool search --onlyvisible --name '^" + title + "$' > '" + found.string() + "'"},
        environment());
    std::istringstream ids(read_file(found));
    unsigned long window = 0;
    // If several windows match, the first one listed is taken.
    if (ids >> window) return window;
    return std::nullopt;
}

bool Desktop::close_window(unsigned long window) {
    return run_command({CLOSE_WINDOW_BINARY, std::to_string(window)}, environment()) == 0;
}

void Desktop::focus(unsigned long window) {
    run_command(xdotool({"windowfocus", "--sync", std::to_string(window)}), environment());
}

bool Desktop::screenshot(const std::filesystem::path& png) {
    return run_command({"import", "-window", "root", png.string()}, environment()) == 0;
}

} // namespace padloom::e2e
