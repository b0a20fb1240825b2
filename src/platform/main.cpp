// Entry point: opens the window, builds the application state and runs the
// frame loop until the window is closed.
#include "editor/atomic_file.h"
#include "editor/quit_guard.h"
#include "platform/app_start.h"
#include "platform/command_line.h"
#include "platform/fonts.h"
#include "platform/frame_pacer.h"
#include "platform/input_queue.h"
#include "platform/linux/accessibility_bus.h"
#include "platform/native_file_chooser.h"
#include "platform/native_window.h"
#include "platform/settings.h"
#include "platform/view_scale.h"
#include "ui/accessibility.h"
#include "ui/frame.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <utility>

using namespace padloom;

namespace {

constexpr int INITIAL_WIDTH = 1180;
constexpr int INITIAL_HEIGHT = 760;
constexpr int MIN_WIDTH = 900;
constexpr int MIN_HEIGHT = 600;
constexpr float SETTINGS_SAVE_SECONDS = 30.0f;
// Frames drawn after input so that widgets that react one frame late settle.
constexpr int SETTLE_FRAMES = 3;
// While a text field has the keyboard, its caret blinks.
constexpr double CARET_BLINK_SECONDS = 0.5;

// GUI thread only: set by GLFW's callbacks, which run inside glfwPollEvents/WaitEvents.
std::string last_glfw_error;
bool input_seen = false;
WindowGeometry geometry;
// A "View" scale step asked for with Ctrl+= (+1), Ctrl+- (-1) or Ctrl+0 (0).
std::optional<int> view_step;
// The monitor's scale, when the window moved to another monitor or the desktop changed it.
std::optional<float> new_content_scale;
// Keys, characters and mouse buttons pass through this queue to the toolkit's
// own callbacks, one press or release per frame.
InputQueue input_events;

void remember_error(int, const char* description) {
    last_glfw_error = description ? description : "unknown GLFW error";
}

int fail(const std::string& reason) {
    std::fprintf(stderr, "Error: %s\n", reason.c_str());
    return 1;
}

void note_input() {
    input_seen = true;
}

// Installed before the ImGui backend, which chains to them.
void install_callbacks(GLFWwindow* window) {
    glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { note_input(); });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { note_input(); });
    glfwSetKeyCallback(window, [](GLFWwindow*, int key, int, int action, int mods) {
        note_input();
        if (action != GLFW_PRESS || (mods & GLFW_MOD_CONTROL) == 0) return;
        if (key == GLFW_KEY_EQUAL || key == GLFW_KEY_KP_ADD)
            view_step = 1;
        else if (key == GLFW_KEY_MINUS || key == GLFW_KEY_KP_SUBTRACT)
            view_step = -1;
        else if (key == GLFW_KEY_0 || key == GLFW_KEY_KP_0)
            view_step = 0;
    });
    glfwSetWindowContentScaleCallback(window, [](GLFWwindow*, float x, float) {
        new_content_scale = x;
        note_input();
    });
    glfwSetCharCallback(window, [](GLFWwindow*, unsigned int) { note_input(); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { note_input(); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { note_input(); });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { note_input(); });
    glfwSetWindowPosCallback(window, [](GLFWwindow*, int x, int y) {
        geometry.x = x;
        geometry.y = y;
        note_input();
    });
    glfwSetWindowSizeCallback(window, [](GLFWwindow*, int width, int height) {
        // A minimised window may report no size; the last real one is kept.
        if (width > 0 && height > 0) {
            geometry.width = width;
            geometry.height = height;
        }
        note_input();
    });
}

// While a file dialog is open the window keeps drawing but takes no clicks or
// keys: they are taken with the input callbacks off, so none reaches ImGui;
// focus changes still do, and clear the keys held when the dialog opened.
struct InputCallbacks {
    GLFWmousebuttonfun mouse = nullptr;
    GLFWscrollfun scroll = nullptr;
    GLFWkeyfun key = nullptr;
    GLFWcharfun character = nullptr;
};

InputCallbacks input_off(GLFWwindow* window) {
    return {glfwSetMouseButtonCallback(window, nullptr), glfwSetScrollCallback(window, nullptr),
            glfwSetKeyCallback(window, nullptr), glfwSetCharCallback(window, nullptr)};
}

// After the dialog: input made meanwhile that still waits in the queue is dropped first.
void input_on(GLFWwindow* window, const InputCallbacks& callbacks) {
    receive_pending_events(window);
    input_events.drop_all();
    glfwPollEvents();
    glfwSetMouseButtonCallback(window, callbacks.mouse);
    glfwSetScrollCallback(window, callbacks.scroll);
    glfwSetKeyCallback(window, callbacks.key);
    glfwSetCharCallback(window, callbacks.character);
    note_input(); // the window may need redrawing where the dialog was
}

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

void deliver_input(GLFWwindow* window, const InputEvent& e) {
    switch (e.kind) {
    case InputEvent::Kind::Key:
        if (toolkit_key) toolkit_key(window, e.code, e.scancode, e.action, e.mods);
        break;
    case InputEvent::Kind::Char:
        if (toolkit_char) toolkit_char(window, static_cast<unsigned int>(e.code));
        break;
    case InputEvent::Kind::Pointer:
        pointer = {e.x, e.y};
        break;
    case InputEvent::Kind::MouseButton:
        if (e.code >= 0 && static_cast<std::size_t>(e.code) < mouse_down.size()) {
            mouse_down[static_cast<std::size_t>(e.code)] = e.action == GLFW_PRESS;
            if (e.action == GLFW_PRESS) {
                const ImGuiIO& io = ImGui::GetIO();
                const auto [x, y] = pointer.value_or(std::pair<double, double>(io.MousePos.x, io.MousePos.y));
                click_count[static_cast<std::size_t>(e.code)] = clicks.press(
                    e.code, e.arrived, x, y, io.MouseDoubleClickTime, io.MouseDoubleClickMaxDist);
            }
        }
        if (toolkit_mouse_button) toolkit_mouse_button(window, e.code, e.action, e.mods);
        break;
    }
}

// Installed after the toolkit's backend, in front of it.
void install_input_gate(GLFWwindow* window) {
    toolkit_key =
        glfwSetKeyCallback(window, [](GLFWwindow*, int key, int scancode, int action, int mods) {
            input_events.arrive(key_event(key, scancode, action, mods));
            note_input();
        });
    toolkit_char = glfwSetCharCallback(window, [](GLFWwindow*, unsigned int codepoint) {
        input_events.arrive(char_event(codepoint));
        note_input();
    });
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double x, double y) {
        input_events.arrive(pointer_event(x, y));
        note_input();
    });
    toolkit_mouse_button =
        glfwSetMouseButtonCallback(window, [](GLFWwindow*, int button, int action, int mods) {
            InputEvent event = mouse_button_event(button, action, mods);
            event.arrived = glfwGetTime();
            input_events.arrive(event);
            note_input();
        });
}

// A remembered place is used only while its top edge is on some monitor.
bool on_a_monitor(const WindowGeometry& g) {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        glfwGetMonitorWorkarea(monitors[i], &x, &y, &w, &h);
        if (g.x < x + w && g.x + g.width > x && g.y >= y && g.y < y + h) return true;
    }
    return false;
}

// The largest monitor work area; none without monitors.
std::optional<std::pair<int, int>> largest_work_area() {
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    std::optional<std::pair<int, int>> largest;
    for (int i = 0; i < count; ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        glfwGetMonitorWorkarea(monitors[i], &x, &y, &w, &h);
        if (w > 0 && h > 0)
            largest = {std::max(largest ? largest->first : 0, w),
                       std::max(largest ? largest->second : 0, h)};
    }
    return largest;
}

std::optional<PixelSize> screen_size() {
    const auto screen = largest_work_area();
    if (!screen) return std::nullopt;
    return PixelSize{screen->first, screen->second};
}

// The refresh rate of the monitor the window is mostly on (the primary one when
// GLFW cannot tell); 0 when unknown.
double display_refresh_hz(GLFWwindow* window) {
    GLFWmonitor* monitor = glfwGetWindowMonitor(window);
    if (!monitor) monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode ? mode->refreshRate : 0.0;
}

// How long the loop may sleep before it has to draw without input.
double idle_timeout(const EditorApp& app, const ImGuiIO& io) {
    double timeout = -1.0; // none: wait for input or a worker event
    auto limit = [&](double seconds) {
        seconds = std::max(seconds, 0.0);
        timeout = timeout < 0.0 ? seconds : std::min(timeout, seconds);
    };
    if (app.repaint_at)
        limit(std::chrono::duration<double>(*app.repaint_at - std::chrono::steady_clock::now())
                  .count());
    if (io.WantTextInput) limit(CARET_BLINK_SECONDS);
    if (GImGui->SettingsDirtyTimer > 0.0f) limit(GImGui->SettingsDirtyTimer);
    return timeout;
}

// The window's size and the pointer, from the window system's pixels into points.
void scale_display(GLFWwindow* window, float scale) {
    ImGuiIO& io = ImGui::GetIO();
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    const ViewTransform view = view_transform(width, height, scale);
    const ImVec2 pixels_per_coordinate = io.DisplayFramebufferScale;
    io.DisplaySize = ImVec2(view.display_width, view.display_height);
    io.DisplayFramebufferScale = ImVec2(view.pixels_per_point, view.pixels_per_point);
    if (ImGui::IsMousePosValid(&io.MousePos))
        io.MousePos = ImVec2(io.MousePos.x * pixels_per_coordinate.x / view.pixels_per_point,
                             io.MousePos.y * pixels_per_coordinate.y / view.pixels_per_point);
}

// Fonts are rasterised for the scale in use; a change rebakes them.
void apply_scale(GLFWwindow* window, float scale, bool rebake, bool rebuild_texture) {
    ImGuiIO& io = ImGui::GetIO();
    if (rebuild_texture) ImGui_ImplOpenGL3_DestroyFontsTexture();
    if (rebake) load_fonts(*io.Fonts, scale);
    if (rebuild_texture) ImGui_ImplOpenGL3_CreateFontsTexture();
    io.FontGlobalScale = 1.0f / scale;
    // The smallest window keeps 900 x 600 points, as far as the screen allows;
    // a window left smaller (no window manager held it to the limit) grows.
    const PixelSize smallest = min_window_pixels(scale, screen_size());
    glfwSetWindowSizeLimits(window, smallest.width, smallest.height, GLFW_DONT_CARE,
                            GLFW_DONT_CARE);
    PixelSize now;
    glfwGetWindowSize(window, &now.width, &now.height);
    const PixelSize grown = grown_window(now, smallest);
    if (!(grown == now)) glfwSetWindowSize(window, grown.width, grown.height);
}

// The View scale in use: the one asked for, as far as the screen holds the
// smallest window at it.
float usable_view_scale(float asked, float content_scale) {
    const std::optional<PixelSize> screen = screen_size();
    return screen ? std::min(asked, largest_view_scale(*screen, content_scale)) : asked;
}

float window_content_scale(GLFWwindow* window) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(window, &x, &y);
    return x > 0.0f ? x : 1.0f;
}

// Fonts baked on a thread of their own; the loop is woken when they are ready.
Receiver<BakedFonts> bake_on_a_thread(float scale, FontSizes which) {
    auto [sender, receiver] = make_queue<BakedFonts>();
    std::thread([sender = std::move(sender), scale, which] {
        sender.send(bake_fonts(scale, which));
        glfwPostEmptyEvent();
    }).detach();
    return std::move(receiver);
}

// Between frames: the whole set replaces the opening one, unless the fonts were
// rebaked meanwhile (a scale change bakes every size at once). True once the
// whole set is in use, or none will come.
bool take_more_fonts(Receiver<BakedFonts>& more, BakedFonts& fonts, float scale) {
    tl::expected<BakedFonts, RecvError> all = more.try_recv();
    if (!all && all.error() == RecvError::Empty) return false;
    if (all && fonts.sizes == FontSizes::Opening && all->system_fonts &&
        all->pixel_scale == scale) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui::GetIO().Fonts = all->atlas.get();
        use_fonts(*all);
        ImGui_ImplOpenGL3_CreateFontsTexture();
        fonts = std::move(*all); // the opening atlas goes here
    }
    fonts.sizes = FontSizes::All;
    return true;
}

void draw_frame(GLFWwindow* window, EditorApp& app, float scale) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    for (std::size_t button = 0; button < mouse_down.size(); ++button)
        io.MouseDown[button] = mouse_down[button];
    // The backend reads where the pointer is now; the queue says where it was.
    if (pointer && ImGui::IsMousePosValid(&io.MousePos))
        io.MousePos =
            ImVec2(static_cast<float>(pointer->first), static_cast<float>(pointer->second));
    scale_display(window, scale);
    ImGui::NewFrame();
    // The toolkit counted clicks on its frames' times; the presses' own times say.
    for (std::size_t button = 0; button < click_count.size(); ++button) {
        const int count = std::exchange(click_count[button], 0);
        if (count == 0 || !io.MouseClicked[button]) continue;
        io.MouseClickedCount[button] = static_cast<ImU16>(count);
        io.MouseClickedLastCount[button] = static_cast<ImU16>(count);
        io.MouseDoubleClicked[button] = count == 2;
    }
    app.repaint_at.reset(); // the surface asks again while a flash is showing
    update(app);
    ImGui::Render();
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = handle_command_line(argc, argv)) return *status;
    // A full disk or a file size limit shows up as a failed write, not a dead program.
    std::signal(SIGXFSZ, SIG_IGN);
    glfwSetErrorCallback(remember_error);
    if (!glfwInit()) return fail("cannot start the window system: " + last_glfw_error);

    StoredSettings stored;
    const std::optional<std::filesystem::path> folder = settings_folder();
    std::optional<std::filesystem::path> settings_file;
    if (folder) {
        settings_file = *folder / SETTINGS_FILE_NAME;
        std::error_code ignored;
        std::filesystem::create_directories(*folder, ignored);
        stored = load_settings_file(*settings_file);
    } else {
        std::fprintf(stderr, "padloom: no configuration folder; settings are not kept\n");
    }

    const std::optional<float> forced_scale =
        content_scale_override(std::getenv("PADLOOM_CONTENT_SCALE"));
    float content_scale = forced_scale.value_or(1.0f);
    if (!forced_scale) {
        float x = 1.0f, y = 1.0f;
        if (GLFWmonitor* primary = glfwGetPrimaryMonitor())
            glfwGetMonitorContentScale(primary, &x, &y);
        content_scale = x > 0.0f ? x : 1.0f;
    }
    float view_scale = usable_view_scale(stored.view_scale.value_or(1.0f), content_scale);

    // Start-up: the fonts are baked (FreeType) on a thread of their own while the
    // window and its OpenGL context are made, and come back through a queue; the
    // ImGui context is made around them. Only the sizes the window opens with are
    // baked first: all fifty-one take longer than the window, and their larger
    // atlas costs the first frame more. The rest follow once the first frame is
    // up (more_fonts). No cache: it would go stale with the system's fonts.
    Receiver<BakedFonts> fonts_receiver =
        bake_on_a_thread(content_scale * view_scale, FontSizes::Opening);

    geometry = {0, 0, static_cast<int>(std::lround(INITIAL_WIDTH * content_scale)),
                static_cast<int>(std::lround(INITIAL_HEIGHT * content_scale))};
    // A first window fits a small screen too.
    if (const auto screen = largest_work_area()) {
        geometry.width = std::min(geometry.width, screen->first);
        geometry.height = std::min(geometry.height, screen->second);
    }
    if (stored.window) {
        // A stored size never exceeds the screen: a damaged or foreign settings
        // file must not give a window whose edges cannot be reached.
        const auto screen = largest_work_area();
        const int max_width = std::max(screen ? screen->first : stored.window->width, MIN_WIDTH);
        const int max_height =
            std::max(screen ? screen->second : stored.window->height, MIN_HEIGHT);
        geometry.width = std::clamp(stored.window->width, MIN_WIDTH, max_width);
        geometry.height = std::clamp(stored.window->height, MIN_HEIGHT, max_height);
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window =
        glfwCreateWindow(geometry.width, geometry.height, "Padloom", nullptr, nullptr);
    if (!window) return fail("cannot open the window: " + last_glfw_error);
    if (stored.window) {
        const WindowGeometry wanted{stored.window->x, stored.window->y, geometry.width,
                                    geometry.height};
        if (on_a_monitor(wanted)) glfwSetWindowPos(window, wanted.x, wanted.y);
    }
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    glEnable(GL_DITHER);
    install_callbacks(window);
    glfwShowWindow(window);
    glfwGetWindowPos(window, &geometry.x, &geometry.y);
    glfwGetWindowSize(window, &geometry.width, &geometry.height);

    tl::expected<BakedFonts, RecvError> opening = fonts_receiver.recv_for(std::chrono::hours(1));
    if (!opening) return fail("the fonts could not be prepared");
    BakedFonts fonts = std::move(*opening); // owns the atlas in use
    IMGUI_CHECKVERSION();
    ImGui::CreateContext(fonts.atlas.get());
    ImGuiIO& io = ImGui::GetIO();
    // The toolkit keeps nothing between runs: the program reads and writes its own
    // few values, so no stored text ever reaches the toolkit's parser. Its dirty
    // timer still paces the periodic save (WantSaveIniSettings).
    io.IniFilename = nullptr;
    io.IniSavingRate = SETTINGS_SAVE_SECONDS;
    use_fonts(fonts);

    if (!ImGui_ImplGlfw_InitForOpenGL(window, true) || !ImGui_ImplOpenGL3_Init("#version 130"))
        return fail("cannot set up OpenGL drawing");
    install_input_gate(window);
    const float baked_scale = content_scale * view_scale;
    if (!forced_scale) content_scale = window_content_scale(window);
    view_scale = usable_view_scale(stored.view_scale.value_or(1.0f), content_scale);
    // On another monitor than the primary one, the fonts are baked again for it.
    apply_scale(window, content_scale * view_scale, content_scale * view_scale != baked_scale,
                false);
    if (content_scale * view_scale != baked_scale) fonts.sizes = FontSizes::All;
    std::optional<Receiver<BakedFonts>> more_fonts;

    {
        EditorApp app = new_app([] { glfwPostEmptyEvent(); }, stored.c3_is_60);
        if (stored.right_panel_width) app.right_panel_width = *stored.right_panel_width;
        app.select_by_touch = select_by_touch_from(stored.select_by_touch);
        app.files = native_file_chooser({x11_window_of(window), [] { glfwPostEmptyEvent(); }});
        // Opened on the library's own thread: the first frame does not wait for it.
        start_library(app, chosen_library_path(), [] { glfwPostEmptyEvent(); });
        InputCallbacks input_while_dialog;
        bool dialog_input_off = false; // while a file dialog is open
        std::optional<ExposedItemsFile> accessibility;
        if (const char* path = std::getenv("PADLOOM_ACCESSIBILITY_FILE"); path && *path)
            accessibility.emplace(path);
        const auto bus = AccessibilityBus::start([] { glfwPostEmptyEvent(); });

        FramePacer pacer(display_refresh_hz(window));
        int frames_due = SETTLE_FRAMES;
        // A close request with unsaved edits asks first; the loop ends after "Quit".
        while (!should_quit(app, glfwWindowShouldClose(window))) {
            if (glfwWindowShouldClose(window)) {
                glfwSetWindowShouldClose(window, GLFW_FALSE);
                frames_due = SETTLE_FRAMES; // show the question at once
            }
            if (frames_due > 0 || input_seen) {
                glfwPollEvents();
            } else {
                const double timeout = idle_timeout(app, io);
                if (timeout < 0.0)
                    glfwWaitEvents();
                else
                    glfwWaitEventsTimeout(timeout);
                frames_due = 1; // a worker event, a timer or input: draw
            }
            // Input that comes in meanwhile is taken by the callbacks and drawn with this frame.
            for (double wait = 0.0;
                 (wait = pacer.wait_before_frame(std::chrono::steady_clock::now())) > 0.0;)
                glfwWaitEventsTimeout(wait);
            // Checked after the pacer's wait, which takes input too: a click that
            // came in there still gets the frames that show its effect.
            if (input_seen) {
                input_seen = false;
                frames_due = SETTLE_FRAMES;
            }
            pacer.frame_started(std::chrono::steady_clock::now());
            if (view_step || (new_content_scale && !forced_scale)) {
                if (view_step) view_scale = step_view_scale(view_scale, *view_step);
                if (new_content_scale && !forced_scale) content_scale = *new_content_scale;
                view_scale = usable_view_scale(view_scale, content_scale);
                view_step.reset();
                new_content_scale.reset();
                apply_scale(window, content_scale * view_scale, true, true);
                fonts.sizes = FontSizes::All; // rebaked whole, in place
                if (stored.view_scale.value_or(1.0f) != view_scale) {
                    stored.view_scale = view_scale;
                    ImGui::MarkIniSettingsDirty();
                }
            }
            if (more_fonts && take_more_fonts(*more_fonts, fonts, content_scale * view_scale))
                more_fonts.reset();
            save_settings(app, geometry, stored);
            input_events.next_frame([window](const InputEvent& e) { deliver_input(window, e); });
            draw_frame(window, app, content_scale * view_scale);
            --frames_due;
            if (app.file_question && !dialog_input_off) {
                input_while_dialog = input_off(window);
                dialog_input_off = true;
            } else if (!app.file_question && dialog_input_off) {
                input_on(window, input_while_dialog);
                dialog_input_off = false;
            }
            if (!more_fonts && fonts.sizes == FontSizes::Opening && fonts.system_fonts)
                more_fonts = bake_on_a_thread(content_scale * view_scale, FontSizes::All);
            if (bus)
                bus->serve(window, dialog_input_off,
                           [](const InputEvent& e) { input_events.arrive(e); });
            // Input still waiting gets the frames it needs, one press or release each.
            if (input_events.waiting()) frames_due = std::max(frames_due, 1);
            if (io.WantSaveIniSettings) {
                io.WantSaveIniSettings = false;
                if (settings_file) write_settings_file(*settings_file, stored);
            }
            if (accessibility) accessibility->publish();
        }

        keep_typing_on_close(app);
        save_settings(app, geometry, stored);
        if (settings_file) write_settings_file(*settings_file, stored);
        const ThreadsEnded ended = end_threads(app);
        if (!ended.library) {
            std::fputs("padloom: the library did not finish keeping what was left to keep; "
                       "closing anyway\n",
                       stderr);
        }
        if (!ended.worker) {
            // Settings are saved, the library has kept what it was given, and
            // the unit's write has ended or was never started: only the MIDI
            // service's goodbye is missing.
            std::fputs("padloom: the MIDI service did not answer while closing; closing anyway\n",
                       stderr);
        }
        if (!ended.library || !ended.worker) {
            std::fflush(stderr);
            std::_Exit(0);
        }
    }

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    // GLFW stays initialised: the detached worker may still ask for a repaint
    // (glfwPostEmptyEvent) until the process ends.
    return 0;
}
