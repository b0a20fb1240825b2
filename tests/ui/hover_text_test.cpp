// Hover texts sit beside what they explain and inside the window: the placement
// rule on its own, then every explained field and button in whole frames.
#include "editor/field_help.h"
#include "headless_gui.h"
#include "protocol/drumkit.h"
#include "ui/hover_text.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

namespace padloom {
namespace {

bool overlaps(Box a, Box b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

bool inside(Box inner, Box outer) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

constexpr Box WINDOW{0, 0, 900, 600};

struct Placement {
    const char* name;
    Box control;
    float width, height;
    const char* side; // where the text must go
};

class HoverPlacement : public testing::TestWithParam<Placement> {};

TEST_P(HoverPlacement, BesideTheControlAndInsideTheWindow) {
    const Placement& c = GetParam();
    const Box placed = place_hover_text(c.control, c.width, c.height, WINDOW);
    EXPECT_FLOAT_EQ(placed.width(), c.width);
    EXPECT_FLOAT_EQ(placed.height(), c.height);
    EXPECT_TRUE(inside(placed, WINDOW));
    EXPECT_FALSE(overlaps(placed, c.control));
    const std::string side = c.side;
    if (side == "below") {
        EXPECT_GE(placed.y0, c.control.y1);
    } else if (side == "above") {
        EXPECT_LE(placed.y1, c.control.y0);
    } else if (side == "right") {
        EXPECT_GE(placed.x0, c.control.x1);
    } else {
        EXPECT_LE(placed.x1, c.control.x0);
    }
}

const Placement PLACEMENTS[] = {
    {"TopLeftGoesBelow", {10, 10, 90, 36}, 300, 60, "below"},
    {"RightEdgeSlidesLeft", {850, 10, 895, 36}, 300, 60, "below"},
    {"BottomGoesAbove", {400, 560, 480, 590}, 300, 60, "above"},
    {"BottomRightCorner", {860, 570, 900, 600}, 340, 80, "above"},
    {"TallColumnGoesRight", {10, 0, 60, 600}, 300, 60, "right"},
    {"TallColumnAtRightGoesLeft", {840, 0, 900, 600}, 300, 60, "left"},
    {"WideTextOnNarrowControl", {440, 280, 460, 300}, 880, 100, "below"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HoverPlacement, testing::ValuesIn(PLACEMENTS),
                         [](const auto& info) { return std::string(info.param.name); });

// A text that would cover a box kept clear goes on past it, or to another side.
TEST(HoverPlacementClear, GoesPastTheBoxesKeptClear) {
    const Box button{186, 12, 305, 38};
    const Box status_line{0, 70, 900, 90};
    const Box neighbours[] = {status_line, {313, 12, 405, 38}};
    const Box placed = place_hover_text(button, 300, 60, WINDOW, neighbours);
    EXPECT_GE(placed.y0, status_line.y1) << "below the status line, not over it";
    for (const Box& box : neighbours) EXPECT_FALSE(overlaps(placed, box));
    EXPECT_TRUE(inside(placed, WINDOW));

    // A row of a list kept clear whole: the text goes beside the list.
    const Box list{0, 100, 160, 600};
    const Box row{0, 300, 160, 330};
    const Box beside = place_hover_text(row, 200, 40, WINDOW, std::span(&list, 1));
    EXPECT_GE(beside.x0, list.x1);
    EXPECT_TRUE(inside(beside, WINDOW));
}

// Every explained widget, hovered in a real frame: its text shows, beside it and
// inside the window, in the smallest window the program allows.
class HoverFrames : public testing::Test {
  protected:
    HeadlessGui gui{ImVec2(900, 600)};
    EditorApp app;

    void SetUp() override {
        for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
            app.bank[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
        app.bank_loaded = true;
        app.connected_port = "Trigger Finger";
        app.selected_control = SelectedControl{ControlGroup::Pad, 0};
        gui.frame(app);
        gui.frame(app);
    }

    // The tooltip window shown after hovering `item` for a few frames.
    std::optional<Box> hover(const ExposedItem& item) {
        gui.move_to(ImVec2((item.x0 + item.x1) / 2, (item.y0 + item.y1) / 2));
        for (int f = 0; f < 4; ++f) gui.frame(app);
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
            if ((window->Flags & ImGuiWindowFlags_Tooltip) && window->Active)
                return Box{window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x,
                           window->Pos.y + window->Size.y};
        return std::nullopt;
    }

    void expect_explained(std::initializer_list<const char*> names);
};

TEST_F(HoverFrames, EveryFieldAndButtonExplainsItselfBesideItself) {
    const auto explained = {
        "Preset/Channel",
        "Preset/Transpose",
        "Preset/Vel. curve",
        "Preset/Pressure",
        "Preset/Vel. mode",
        "Pad 1: note/Mode",
        "Pad 1: note/Note",
        "Pad 1: note/Velocity on",
        "Pad 1: note/Velocity off",
        "Pad 1: note/Channel",
        "Pad 1: CC (pressure)/Send",
        "Pad 1: CC (pressure)/Min",
        "Pad 1: CC (pressure)/Max",
        "Pad 1: program change/Program/bank",
        "Pad 1: program change/Program",
        "Pad 1: program change/Bank MSB",
        "Pad 1: program change/Bank LSB",
        "C3",
        "F2",
        "Connect",
        "Read from unit",
        "Write preset",
        "Write all\u2026",
        "Drumkit presets\u2026",
        "Save .syx\u2026",
        "Load .syx\u2026",
        "naming",
        "Select by touch",
    };
    expect_explained(explained);
    // A knob's editor is short enough for the quick edits to be on screen.
    app.selected_control = SelectedControl{ControlGroup::Knob, 0};
    gui.frame(app);
    gui.frame(app);
    expect_explained({"Knob C1/Send", "Knob C1/Channel", "Pads chromatic from", "All pads channel",
                      "Copy to preset"});
}

void HoverFrames::expect_explained(std::initializer_list<const char*> names) {
    const Box window{0, 0, 900, 600};
    for (const char* name : names) {
        std::optional<ExposedItem> item = find_exposed(name);
        ASSERT_TRUE(item) << name;
        if (item->y1 > window.y1) {
            // Scrolled into view, as the user would, in the panel that holds it.
            ImGuiWindow* panel = ImGui::FindWindowByName("##right_panel");
            ASSERT_TRUE(panel) << name;
            ImGui::SetScrollY(panel, panel->Scroll.y + item->y1 - window.y1 + 40);
            gui.frame(app);
            gui.frame(app);
            item = find_exposed(name);
            ASSERT_TRUE(item && item->y1 <= window.y1) << name << " scrolled into view";
        }
        const Box control{item->x0, item->y0, item->x1, item->y1};
        const std::optional<Box> tip = hover(*item);
        ASSERT_TRUE(tip) << "no hover text for " << name;
        EXPECT_FALSE(overlaps(*tip, control)) << name;
        EXPECT_TRUE(inside(*tip, window)) << name;
        // Never over the status line, which reports what the control did, nor
        // over a control beside this one in its row.
        for (const ExposedItem& other : exposed_items()) {
            const Box box{other.x0, other.y0, other.x1, other.y1};
            const bool same_row = other.y0 < item->y1 && item->y0 < other.y1;
            const float gap = std::max(other.x0 - item->x1, item->x0 - other.x1);
            const bool beside = same_row && gap < 24.0f;
            const bool neighbour =
                beside && other.name != item->name && other.role != "hover" && other.role != "mark";
            if (other.role == "status" || neighbour) {
                EXPECT_FALSE(overlaps(*tip, box)) << name << " covers " << other.name;
            }
        }
    }
}

TEST_F(HoverFrames, TheDrumkitTextShowsOnlyWhileTheButtonWorks) {
    app.busy = true;
    gui.frame(app);
    EXPECT_FALSE(hover(*find_exposed("Drumkit presets\u2026")));
    EXPECT_TRUE(hover(*find_exposed("Write preset"))) << "other buttons say why they are there";
}

TEST(FieldHelp, EveryKeyOfTheWindowHasText) {
    for (const char* key : {"Preset/Vel. curve", "Note/Mode", "Send", "Min", "Max", "Bank MSB",
                            "Program/bank", "Undo", "Redo", "naming"})
        EXPECT_FALSE(field_help(key).empty()) << key;
    EXPECT_TRUE(field_help("Nothing").empty());
    EXPECT_NE(field_help("Save .syx\u2026").find("Ctrl+S"), std::string_view::npos);
}

} // namespace
} // namespace padloom
