#include "desktop.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
            fields.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        if (fields.size() < 4) continue;
        Widget widget;
        widget.role = fields[0];
        widget.name = fields[1];
        std::istringstream box(fields[2]);
        box >> widget.x0 >> widget.y0 >> widget.x1 >> widget.y1;
        widget.enabled = fields[3] == "1";
        if (fields.size() > 4) widget.value = fields[4];
        widgets.push_back(widget);
    }
    return widgets;
}

Desktop::Desktop(const std::filesystem::path& dir) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    // The pipe's write end is inherited by Xvfb, which writes its display number there.
    server_ = Process::start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                              "1280x860x24", "-nolisten", "tcp", "-noreset"},
                             {}, dir / "xvfb.log");
    close(fds[1]);
    std::string number;
    pollfd waiting{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&waiting, 1, 200) <= 0) continue;
        char c = 0;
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
    run_command(xdotool({"mousemove", "--sync", std::to_string(int(x)), std::to_string(int(y))}),
                environment());
}

void Desktop::click(float x, float y, int button) {
    move(x, y);
    run_command(xdotool({"click", std::to_string(button)}), environment());
}

void Desktop::double_click(float x, float y) {
    move(x, y);
    run_command(xdotool({"click", "--repeat", "2", "--delay", "60", "1"}), environment());
}

void Desktop::type(const std::string& text) {
    run_command(xdotool({"type", "--delay", "20", text}), environment());
}

void Desktop::key(const std::string& keys) {
    run_command(xdotool({"key", "--delay", "30", keys}), environment());
}

namespace {
struct DisplayConnection {
    explicit DisplayConnection(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~DisplayConnection() {
        if (display) XCloseDisplay(display);
    }
    Display* display;
};

std::string window_title(Display* display, Window window) {
    XTextProperty property;
    std::string title;
    if (XGetWMName(display, window, &property) && property.value) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}
} // namespace

std::optional<unsigned long> Desktop::find_window(const std::string& title) {
    DisplayConnection connection(display_);
    if (!connection.display) return std::nullopt;
    Window root = DefaultRootWindow(connection.display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::optional<unsigned long> found;
    if (XQueryTree(connection.display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(connection.display, children[i], &attributes)) continue;
            if (attributes.map_state != IsViewable) continue;
            if (window_title(connection.display, children[i]) == title) found = children[i];
        }
        if (children) XFree(children);
    }
    return found;
}

bool Desktop::close_window(unsigned long window) {
    DisplayConnection connection(display_);
    if (!connection.display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(connection.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection.display, window, False, NoEventMask, &event) != 0;
    XFlush(connection.display);
    return sent;
}

void Desktop::focus(unsigned long window) {
    run_command(xdotool({"windowfocus", "--sync", std::to_string(window)}), environment());
}

bool Desktop::screenshot(const std::filesystem::path& png) {
    return run_command({"import", "-window", "root", png.string()}, environment()) == 0;
}

} // namespace padloom::e2e
