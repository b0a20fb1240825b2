// The arrow keys on the surface in a frame, once the surface has the focus.
#include "shell_fixture.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

constexpr SelectedControl P(std::size_t pad) {
    return {ControlGroup::Pad, pad - 1};
}

TEST(SurfaceKeys, ArrowsMoveTheSelectionOnceTheSurfaceHasFocus) {
    ShellHarness shell;
    EditorApp& app = shell.app;
    ImGuiIO& io = ImGui::GetIO();
    constexpr int RIGHT = 262, UP = 265; // the window backend's codes for the arrows
    io.KeyMap[ImGuiKey_RightArrow] = RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = UP;
    const auto press = [&](int key) {
        io.KeysDown[key] = true;
        shell.checked_frame();
        io.KeysDown[key] = false;
        shell.checked_frame();
    };
    shell.checked_frame();
    press(RIGHT);
    EXPECT_FALSE(app.selected_control) << "the surface has no focus yet";

    ASSERT_TRUE(shell.gui.click(app, "Pad 1"));
    press(RIGHT);
    EXPECT_EQ(app.selected_control, P(2));
    press(UP);
    EXPECT_EQ(app.selected_control, P(6));
}

} // namespace
} // namespace padloom
