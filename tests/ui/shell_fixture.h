// The editor's harness (tests/editor/editor_fixture.h) with a headless ImGui
// context: the window's frames drawn over the editor's state.
#pragma once

#include "../editor/editor_fixture.h"
#include "headless_gui.h"
#include "ui/style.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <optional>
#include <string>
#include <string_view>

namespace padloom {

struct ShellHarness : EditorHarness {
    explicit ShellHarness(const std::optional<std::string>& stored_naming = std::nullopt)
        : EditorHarness(stored_naming) {
        setup_style(); // as the window does at start
    }

    HeadlessGui gui;

    // One frame, checking that the update leaves every ImGui stack as it found it.
    void checked_frame() {
        ImGui::NewFrame();
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        update(app);
        EXPECT_EQ(g.CurrentWindowStack.Size, 1);
        EXPECT_EQ(g.CurrentWindow->IDStack.Size, 1);
        EXPECT_EQ(g.ColorStack.Size, 0);
        EXPECT_EQ(g.StyleVarStack.Size, 0);
        EXPECT_EQ(g.FontStack.Size, 0);
        EXPECT_EQ(g.GroupStack.Size, 0);
        EXPECT_EQ(g.BeginPopupStack.Size, 0);
        EXPECT_EQ(g.ItemFlagsStack.Size, 1);
        EXPECT_EQ(g.DisabledStackSize, 0);
        ImGui::Render();
    }

    // The state of a widget exposed in the last frame; fails the test when absent.
    ExposedItem item(std::string_view name) {
        const std::optional<ExposedItem> found = find_exposed(name);
        if (!found) ADD_FAILURE() << "no widget named " << name;
        return found.value_or(ExposedItem{});
    }
    bool enabled(std::string_view name) { return item(name).enabled; }
    // Clicks one of the right panel's tabs.
    bool click_tab(std::string_view label) {
        const std::optional<ExposedItem> tab = find("tab", label);
        if (!tab) return false;
        gui.click_at(app, ImVec2((tab->x0 + tab->x1) / 2, (tab->y0 + tab->y1) / 2));
        gui.frame(app);
        return true;
    }
    // The same, for a name that several roles share.
    std::optional<ExposedItem> find(std::string_view role, std::string_view name) {
        for (const ExposedItem& item : exposed_items())
            if (item.role == role && item.name == name) return item;
        return std::nullopt;
    }
};

} // namespace padloom
