// padloom-window, the window's program: opens the window, builds the editor
// and runs the frame loop until the window is closed.
#include "editor/quit_guard.h"
#include "library/atomic_file.h"
#include "platform/accessibility_bus.h"
#include "platform/file_dialogs.h"
#include "platform/fonts.h"
#include "platform/frame_pacer.h"
#include "platform/native_window.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/view_scale.h"
#include "platform/window_command_line.h"
#include "platform/window_editor.h"
#include "platform/window_input.h"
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

// Set by GLFW's error callback, which is given no window.
std::string last_glfw_error;

void remember_error(int, const char* description) {
    last_glfw_error = description ? description : "unknown GLFW error";
}

int fail(const std::string& reason) {
    std::fprintf(stderr, "Error: %s\n", reason.c_str());
    return 1;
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

void draw_frame(GLFWwindow* window, WindowInput& input, EditorApp& app, float scale) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    for (std::size_t button = 0; button < input.mouse_down.size(); ++button)
        io.MouseDown[button] = input.mouse_down[button];
    // The backend reads where the pointer is now; the queue says where it was.
    if (input.pointer && ImGui::IsMousePosValid(&io.MousePos))
        io.MousePos = ImVec2(static_cast<float>(input.pointer->first),
                             static_cast<float>(input.pointer->second));
    scale_display(window, scale);
    ImGui::NewFrame();
    // The toolkit counted clicks on its frames' times; the presses' own times say.
    for (std::size_t button = 0; button < input.click_count.size(); ++button) {
        const int count = std::exchange(input.click_count[button], 0);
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

// ---- The steps of a run ------------------------------------------------------

// The settings file and what it held at the start.
struct Settings {
    std::optional<std::filesystem::path> file; // none: nowhere to keep them
    StoredSettings stored;
};

// The size of what is drawn: the monitor's content scale times the View scale.
struct Scale {
    std::optional<float> forced; // PADLOOM_CONTENT_SCALE: the monitor's is not followed
    float content = 1.0f;
    float view = 1.0f;
    float pixels() const { return content * view; }
};

// The window's state from one frame to the next. It stays in place: the
// window's user pointer points at its input.
struct Shell {
    Settings settings;
    Scale scale;
    WindowInput input;
    GLFWwindow* window = nullptr;
    BakedFonts fonts; // owns the atlas in use
    std::optional<Receiver<BakedFonts>> more_fonts;
    // While a file dialog is open: the input callbacks taken off the window.
    std::optional<InputCallbacks> held_for_dialog;
};

Settings load_settings() {
    Settings settings;
    const std::optional<std::filesystem::path> folder = settings_folder();
    if (!folder) {
        std::fprintf(stderr, "padloom: no configuration folder; settings are not kept\n");
        return settings;
    }
    settings.file = *folder / SETTINGS_FILE_NAME;
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    settings.stored = load_settings_file(*settings.file);
    return settings;
}

// Before the window: the primary monitor's scale.
Scale starting_scale(const StoredSettings& stored) {
    Scale scale;
    scale.forced = content_scale_override(std::getenv("PADLOOM_CONTENT_SCALE"));
    scale.content = scale.forced.value_or(1.0f);
    if (!scale.forced) {
        float x = 1.0f, y = 1.0f;
        if (GLFWmonitor* primary = glfwGetPrimaryMonitor())
            glfwGetMonitorContentScale(primary, &x, &y);
        scale.content = x > 0.0f ? x : 1.0f;
    }
    scale.view = usable_view_scale(stored.view_scale.value_or(1.0f), scale.content);
    return scale;
}

// The size the window opens with, in pixels.
WindowGeometry opening_geometry(const StoredSettings& stored, float content_scale) {
    WindowGeometry geometry{0, 0, static_cast<int>(std::lround(INITIAL_WIDTH * content_scale)),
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
    return geometry;
}

// The window with its OpenGL context current, shown where it was last left
// when that place is on a monitor; none when it cannot be opened.
GLFWwindow* open_window(Shell& shell) {
    const StoredSettings& stored = shell.settings.stored;
    WindowGeometry& geometry = shell.input.geometry;
    geometry = opening_geometry(stored, shell.scale.content);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_SAMPLES, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window =
        glfwCreateWindow(geometry.width, geometry.height, "Padloom", nullptr, nullptr);
    if (!window) return nullptr;
    glfwSetWindowUserPointer(window, &shell.input);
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
    return window;
}

// The toolkit's context made around the opening fonts, and its backends on the
// window; why not, when drawing cannot be set up.
tl::expected<BakedFonts, std::string> start_toolkit(GLFWwindow* window,
                                                    Receiver<BakedFonts>& opening_fonts) {
    tl::expected<BakedFonts, RecvError> opening = opening_fonts.recv_for(std::chrono::hours(1));
    if (!opening) return tl::unexpected(std::string("the fonts could not be prepared"));
    BakedFonts fonts = std::move(*opening);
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
        return tl::unexpected(std::string("cannot set up OpenGL drawing"));
    install_input_gate(window);
    return fonts;
}

// The window's own monitor may have another scale than the primary one: the
// fonts are baked again for it.
void fit_scale_to_window(Shell& shell) {
    Scale& scale = shell.scale;
    const float baked_scale = scale.pixels();
    if (!scale.forced) scale.content = window_content_scale(shell.window);
    scale.view = usable_view_scale(shell.settings.stored.view_scale.value_or(1.0f), scale.content);
    const bool rebake = scale.pixels() != baked_scale;
    apply_scale(shell.window, scale.pixels(), rebake, false);
    if (rebake) shell.fonts.sizes = FontSizes::All;
}

// The editor with its worker, the stored choices, the file dialogs and the library.
EditorApp open_editor(Shell& shell) {
    const StoredSettings& stored = shell.settings.stored;
    EditorApp app = start_window_editor([] { glfwPostEmptyEvent(); }, stored.naming);
    if (stored.right_panel_width) app.right_panel_width = *stored.right_panel_width;
    app.select_by_touch = select_by_touch_from(stored.select_by_touch);
    app.files =
        native_file_chooser({native_window_handle(shell.window), [] { glfwPostEmptyEvent(); }});
    // Opened on the library's own thread: the first frame does not wait for it.
    start_library(app, chosen_library_path(), [] { glfwPostEmptyEvent(); });
    return app;
}

// Sleeps until there is something to draw: input, a worker event, a timer, or
// frames still due; then as long as the pacer asks. Gives the frames now due.
int wait_for_frame(Shell& shell, const EditorApp& app, FramePacer& pacer, int frames_due) {
    if (frames_due > 0 || shell.input.seen) {
        glfwPollEvents();
    } else {
        const double timeout = idle_timeout(app, ImGui::GetIO());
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
    if (shell.input.seen) {
        shell.input.seen = false;
        frames_due = SETTLE_FRAMES;
    }
    pacer.frame_started(std::chrono::steady_clock::now());
    return frames_due;
}

// A View step asked for, or a monitor of another scale: the fonts are rebaked
// whole and the View scale in use is kept.
void follow_scale_change(Shell& shell) {
    WindowInput& input = shell.input;
    Scale& scale = shell.scale;
    const bool monitor_changed = input.new_content_scale && !scale.forced;
    if (!input.view_step && !monitor_changed) return;
    if (input.view_step) scale.view = step_view_scale(scale.view, *input.view_step);
    if (monitor_changed) scale.content = *input.new_content_scale;
    scale.view = usable_view_scale(scale.view, scale.content);
    input.view_step.reset();
    input.new_content_scale.reset();
    apply_scale(shell.window, scale.pixels(), true, true);
    shell.fonts.sizes = FontSizes::All; // rebaked whole, in place
    StoredSettings& stored = shell.settings.stored;
    if (stored.view_scale.value_or(1.0f) != scale.view) {
        stored.view_scale = scale.view;
        ImGui::MarkIniSettingsDirty();
    }
}

// The fonts the window opened with are followed by all of them, baked on a
// thread of their own once the first frame is up, and taken between frames.
void bake_the_other_fonts(Shell& shell) {
    if (!shell.more_fonts && shell.fonts.sizes == FontSizes::Opening && shell.fonts.system_fonts)
        shell.more_fonts = bake_on_a_thread(shell.scale.pixels(), FontSizes::All);
}

void take_the_other_fonts(Shell& shell) {
    if (shell.more_fonts && take_more_fonts(*shell.more_fonts, shell.fonts, shell.scale.pixels()))
        shell.more_fonts.reset();
}

void hold_input_while_dialog(Shell& shell, const EditorApp& app) {
    if (app.file_question && !shell.held_for_dialog) {
        shell.held_for_dialog = input_off(shell.window);
    } else if (!app.file_question && shell.held_for_dialog) {
        input_on(shell.window, *shell.held_for_dialog);
        shell.held_for_dialog.reset();
    }
}

void keep_settings(const Shell& shell) {
    if (shell.settings.file) write_settings_file(*shell.settings.file, shell.settings.stored);
}

std::optional<ExposedItemsFile> exposed_items_file() {
    std::optional<ExposedItemsFile> file;
    if (const char* path = std::getenv("PADLOOM_ACCESSIBILITY_FILE"); path && *path)
        file.emplace(path);
    return file;
}

// Frame after frame until the window closes: a close request with unsaved
// edits asks first, and the loop ends after "Quit".
void run_frames(Shell& shell, EditorApp& app) {
    std::optional<ExposedItemsFile> accessibility = exposed_items_file();
    const auto bus = AccessibilityBus::start([] { glfwPostEmptyEvent(); });
    FramePacer pacer(display_refresh_hz(shell.window));
    int frames_due = SETTLE_FRAMES;
    while (!should_quit(app, glfwWindowShouldClose(shell.window))) {
        if (glfwWindowShouldClose(shell.window)) {
            glfwSetWindowShouldClose(shell.window, GLFW_FALSE);
            frames_due = SETTLE_FRAMES; // show the question at once
        }
        frames_due = wait_for_frame(shell, app, pacer, frames_due);
        follow_scale_change(shell);
        take_the_other_fonts(shell);
        save_settings(app, shell.input.geometry, shell.settings.stored);
        shell.input.events.next_frame(
            [&shell](const InputEvent& e) { deliver_input(shell.window, shell.input, e); });
        draw_frame(shell.window, shell.input, app, shell.scale.pixels());
        --frames_due;
        hold_input_while_dialog(shell, app);
        bake_the_other_fonts(shell);
        if (bus)
            bus->serve(shell.window, shell.held_for_dialog.has_value(),
                       [&shell](const InputEvent& e) { shell.input.events.arrive(e); });
        // Input still waiting gets the frames it needs, one press or release each.
        if (shell.input.events.waiting()) frames_due = std::max(frames_due, 1);
        if (ImGuiIO& io = ImGui::GetIO(); io.WantSaveIniSettings) {
            io.WantSaveIniSettings = false;
            keep_settings(shell);
        }
        if (accessibility) accessibility->publish();
    }
}

// What was typed is kept, the settings saved and the threads ended. A thread
// that does not end in time leaves the program by _Exit, with what is left to
// keep said.
void close_editor(Shell& shell, EditorApp& app) {
    keep_typing_on_close(app);
    save_settings(app, shell.input.geometry, shell.settings.stored);
    keep_settings(shell);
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

void close_window(GLFWwindow* window) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    // GLFW stays initialised: the detached worker may still ask for a repaint
    // (glfwPostEmptyEvent) until the process ends.
}

} // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = handle_command_line(argc, argv)) return *status;
    survive_file_size_limit();
    glfwSetErrorCallback(remember_error);
    if (!glfwInit()) return fail("cannot start the window system: " + last_glfw_error);

    Shell shell;
    shell.settings = load_settings();
    shell.scale = starting_scale(shell.settings.stored);
    // Start-up: the fonts are baked (FreeType) on a thread of their own while the
    // window and its OpenGL context are made, and come back through a queue; the
    // ImGui context is made around them. Only the sizes the window opens with are
    // baked first: all fifty-one take longer than the window, and their larger
    // atlas costs the first frame more. The rest follow once the first frame is
    // up (bake_the_other_fonts). No cache: it would go stale with the system's fonts.
    Receiver<BakedFonts> opening_fonts = bake_on_a_thread(shell.scale.pixels(), FontSizes::Opening);
    shell.window = open_window(shell);
    if (!shell.window) return fail("cannot open the window: " + last_glfw_error);
    tl::expected<BakedFonts, std::string> fonts = start_toolkit(shell.window, opening_fonts);
    if (!fonts) return fail(fonts.error());
    shell.fonts = std::move(*fonts);
    fit_scale_to_window(shell);
    {
        EditorApp app = open_editor(shell);
        run_frames(shell, app);
        close_editor(shell, app);
    }
    close_window(shell.window);
    return 0;
}
