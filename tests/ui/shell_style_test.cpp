// The widget states drawn in the program's colours, read from the vertices the
// frame produced.
#include "headless_gui.h"
#include "protocol/drumkit.h"
#include "ui/editor_colours.h"
#include "ui/style.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

namespace padloom {
namespace {

bool draws(std::string_view window_part, Rgb colour) {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
        if (!window->Active ||
            std::string_view(window->Name).find(window_part) == std::string::npos)
            continue;
        for (const ImDrawVert& vertex : window->DrawList->VtxBuffer)
            if (vertex.col == packed(colour)) return true;
    }
    return false;
}

class Style : public testing::Test {
  protected:
    HeadlessGui gui{ImVec2(1180, 760)};
    EditorApp app;
    void SetUp() override {
        setup_style();
        app.bank[0] = drumkit_preset(36);
        app.bank_loaded = true;
        gui.frame(app);
        gui.frame(app);
    }
};

TEST_F(Style, PlainLabelsAreMuted) {
    // The central panel's own texts are the preset header and the settings row's labels.
    EXPECT_TRUE(draws("##central_panel", colour::MUTED));
    app.selected_control = SelectedControl{ControlGroup::Knob, 0};
    gui.frame(app);
    EXPECT_TRUE(draws("##right_panel", colour::MUTED)) << "the grid's field names";
}

TEST_F(Style, OpenBoxHasTheHoverFillAndAmberOutlineItsPopupAPlainBorder) {
    EXPECT_FALSE(draws("##central_panel", colour::AMBER));
    ASSERT_TRUE(gui.click(app, "Preset/Channel"));
    gui.move_to(ImVec2(5, 5)); // away from the box: the fill is the open one, not the hover
    gui.frame(app);
    ASSERT_TRUE(find_exposed("Ch 1")) << "the popup is open";
    EXPECT_TRUE(draws("##central_panel", colour::HOVER));
    EXPECT_TRUE(draws("##central_panel", colour::AMBER));
    EXPECT_TRUE(draws("##Combo_", colour::RULE)) << "border";
    EXPECT_TRUE(draws("##Combo_", colour::AMBER)) << "the current option's outline";
}

TEST_F(Style, FieldBeingTypedIntoIsAWell) {
    EXPECT_FALSE(draws("##central_panel", colour::WELL));
    ImGui::GetIO().KeyCtrl = true;
    ASSERT_TRUE(gui.click(app, "Preset/Transpose"));
    ImGui::GetIO().KeyCtrl = false;
    gui.frame(app);
    EXPECT_TRUE(draws("##central_panel", colour::WELL));
}

} // namespace
} // namespace padloom
