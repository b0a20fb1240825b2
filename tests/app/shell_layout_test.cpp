// The window at the sizes it allows: every widget inside the window and inside
// its panel, the surface without a horizontal scroll bar, the preset list with a
// visible one when its rows do not fit, long texts cut short with "…".
#include "headless_gui.h"
#include "platform/fonts.h"
#include "platform/view_scale.h"
#include "protocol/drumkit.h"
#include "ui/style.h"
#include "ui/surface_geometry.h"
#include "ui/text_fit.h"
#include "ui/widgets.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace padloom {
namespace {

// One point of slack for the toolkit's rounding of item rectangles.
constexpr float SLACK = 1.0f;
// Room for three digits inside a field's padding.
constexpr float USABLE = 48.0f;

// Matches part of the name, since ImGui builds a child window's name from its parent's name, its
// own and an id. Windows no longer drawn stay in the context's list, hence the check of Active. A
// miss records a failure and returns null, so callers must still ASSERT before they use the
// pointer.
ImGuiWindow* window_named(std::string_view part) {
    for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows)
        if (window->Active && std::string_view(window->Name).find(part) != std::string_view::npos)
            return window;
    ADD_FAILURE() << "no window " << part;
    return nullptr;
}

struct WindowCase {
    const char* name;
    ImVec2 size;
    float right_panel_width;
};

class Layout : public testing::TestWithParam<WindowCase> {
  protected:
    HeadlessGui gui{GetParam().size};
    EditorApp app;

    void SetUp() override {
        setup_style(); // the window's spacing, which the surface's layout counts on
        for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
            app.bank[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
        app.bank[0].controls[note_slot(3)].kind = KIND_NOTE_TOGGLE;
        app.bank_loaded = true;
        app.selected_control = SelectedControl{ControlGroup::Pad, 3};
        app.right_panel_width = GetParam().right_panel_width;
        app.status_text = "Read-back differs for preset 1, preset 2, preset 3, preset 4, preset 5, "
                          "preset 6, preset 7, preset 8. Your edits are kept here.";
        app.firmware_version = "1.2.3";
        for (int i = 0; i < 4; ++i) gui.frame(app);
    }
};

TEST_P(Layout, EveryWidgetLiesInsideTheWindow) {
    const ImVec2 size = GetParam().size;
    ImGuiWindow* left = window_named("##left_panel");
    ImGuiWindow* right = window_named("##right_panel");
    ASSERT_TRUE(left && right);
    for (const ExposedItem& item : exposed_items()) {
        EXPECT_GE(item.x0, -SLACK) << item.role << ' ' << item.name;
        EXPECT_LE(item.x1, size.x + SLACK) << item.role << ' ' << item.name;
        // Below the window only inside a panel that scrolls and shows it can.
        if (item.y1 > size.y + SLACK) {
            const bool listed = item.role == "row" && left->ScrollbarY;
            // Items carry no panel of their own, so one counts as the right panel's when it starts
            // at or beyond that panel's left edge.
            const bool in_right = item.x0 >= right->Pos.x && right->ScrollbarY;
            EXPECT_TRUE(listed || in_right) << item.role << ' ' << item.name;
        }
    }
}

TEST_P(Layout, SurfaceFitsItsAreaWithoutAHorizontalScrollBar) {
    ImGuiWindow* surface = window_named("##surface");
    ASSERT_TRUE(surface);
    EXPECT_FALSE(surface->ScrollbarX);
    for (const ExposedItem& item : exposed_items()) {
        if (item.role != "pad" && item.role != "knob" && item.role != "fader") continue;
        // InnerRect leaves out the scroll bars, so a control reaching under a vertical one fails
        // here as well.
        EXPECT_LE(item.x1, surface->InnerRect.Max.x + SLACK) << item.name;
    }
}

// The whole unit is in view without scrolling, the bottom pad row (the one
// played most) included: the surface scales to the smaller of its area's width
// and height.
TEST_P(Layout, TheWholeUnitIsInViewWithoutScrolling) {
    ImGuiWindow* surface = window_named("##surface");
    ASSERT_TRUE(surface);
    // ScrollMax is how far the content overflows the view; 0 means that nothing is left to scroll
    // to, whether or not a bar is drawn.
    EXPECT_EQ(surface->ScrollMax.y, 0.0f);
    EXPECT_EQ(surface->ScrollMax.x, 0.0f);
    int controls = 0;
    for (const ExposedItem& item : exposed_items()) {
        if (item.role != "pad" && item.role != "knob" && item.role != "fader") continue;
        ++controls;
        EXPECT_LE(item.y1, surface->InnerRect.Max.y + SLACK) << item.name;
        EXPECT_GE(item.y0, surface->InnerRect.Min.y - SLACK) << item.name;
    }
    // Without this count the test would pass if no control had been exposed, because the loop
    // would then check nothing.
    EXPECT_EQ(controls, 28);
    // The height the sizes promise holds what is drawn.
    const SurfaceSizes sizes = surface_sizes(surface->Size.x, surface->Size.y);
    // Checks surface_height against the real drawing: if something is added to the surface but not
    // to that sum, the content grows past it.
    EXPECT_LE(surface->ContentSize.y, surface_height(sizes) + SLACK);
}

// Every control lies where surface_layout puts it, the function the printed
// sheet draws by: the window and the sheet share one geometry.
TEST_P(Layout, ControlsLieWhereTheSurfaceLayoutPutsThem) {
    ImGuiWindow* surface = window_named("##surface");
    ASSERT_TRUE(surface);
    // The unit the window chose, from pad 1's width.
    std::optional<SurfaceSizes> chosen;
    for (const ExposedItem& item : exposed_items())
        if (item.role == "pad" && item.name == "Pad 1") chosen = sizes_for_unit(item.x1 - item.x0);
    ASSERT_TRUE(chosen);
    const SurfaceSizes sizes = *chosen;
    const SurfaceLayout layout = surface_layout(sizes);
    const ImVec2 origin = surface->DC.CursorStartPos;
    std::size_t pads = 0, knobs = 0, faders = 0;
    for (const ExposedItem& item : exposed_items()) {
        Point at;
        float width = 0, height = 0;
        std::size_t number = 0;
        if (item.role == "pad" && std::sscanf(item.name.c_str(), "Pad %zu", &number) == 1) {
            at = layout.pads.at(number - 1);
            width = height = sizes.unit;
            ++pads;
        } else if (item.role == "knob" && std::sscanf(item.name.c_str(), "C%zu", &number) == 1) {
            at = layout.knobs.at(number - 1);
            width = height = sizes.knob_size;
            ++knobs;
        } else if (item.role == "fader" && std::sscanf(item.name.c_str(), "F%zu", &number) == 1) {
            at = layout.faders.at(number - 1);
            width = sizes.fader_width;
            height = sizes.fader_height;
            ++faders;
        } else {
            continue;
        }
        EXPECT_FLOAT_EQ(item.x0, origin.x + at.x) << item.name;
        EXPECT_FLOAT_EQ(item.y0, origin.y + at.y) << item.name;
        EXPECT_NEAR(item.x1 - item.x0, width, 0.01f) << item.name;
        EXPECT_NEAR(item.y1 - item.y0, height, 0.01f) << item.name;
    }
    EXPECT_EQ(pads, PAD_COUNT);
    EXPECT_EQ(knobs, KNOB_COUNT);
    EXPECT_EQ(faders, FADER_COUNT);
}

TEST_P(Layout, RightPanelFieldsStayUsableAndInside) {
    ImGuiWindow* right = window_named("##right_panel");
    ASSERT_TRUE(right);
    const float inner_right = right->InnerRect.Max.x;
    int seen = 0;
    for (const ExposedItem& item : exposed_items()) {
        if (item.x0 >= right->Pos.x && item.role == "heading") {
            EXPECT_LE(item.x1, inner_right + SLACK) << "heading " << item.name;
        }
        // Passes over items left of the panel, and inside it everything but fields and choice
        // boxes, as only those need the usable width.
        if (item.x0 < right->Pos.x || (item.role != "field" && item.role != "combo")) continue;
        ++seen;
        EXPECT_LE(item.x1, inner_right + SLACK) << item.name;
        // The hard case is the 96-point panel, where a field must still keep half of that width.
        EXPECT_GE(item.x1 - item.x0, USABLE) << item.name;
    }
    EXPECT_GT(seen, 0);
}

TEST_P(Layout, StatusLineLeavesTheFirmwareInside) {
    // Looked up by the full text, so a status line that is cut short on screen must still be
    // exposed under its whole text.
    const std::optional<ExposedItem> status = find_exposed(app.status_text);
    const std::optional<ExposedItem> firmware = find_exposed("firmware 1.2.3");
    ASSERT_TRUE(status && firmware);
    EXPECT_LE(status->x1, firmware->x0 + SLACK);
    EXPECT_LE(firmware->x1, GetParam().size.x + SLACK);
}

// Two window sizes, each with the right panel at 300 and at its minimum of 96; every TEST_P of
// Layout runs once for each of the four.
const WindowCase WINDOW_CASES[] = {
    {"Smallest900x600", ImVec2(900, 600), 300},
    {"Smallest900x600NarrowestRightPanel", ImVec2(900, 600), 96},
    {"Initial1180x760", ImVec2(1180, 760), 300},
    {"Initial1180x760NarrowestRightPanel", ImVec2(1180, 760), 96},
};
// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique,
// which binds the name fields above.
INSTANTIATE_TEST_SUITE_P(Sizes, Layout, testing::ValuesIn(WINDOW_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Text inside its box, at every scale -----------------------------------

// The window in points (the smallest keeps 900 x 600 points at any scale), on
// a plain and a 2x screen, at every View step: fonts are baked for the pixels
// and their measures in points differ slightly from scale to scale.
struct ScaleCase {
    std::string name;
    ImVec2 size;
    float pixel_scale; // content scale times View scale
};

std::vector<ScaleCase> scale_cases() {
    std::vector<ScaleCase> cases;
    for (const ImVec2 size : {ImVec2(900, 600), ImVec2(1180, 760)})
        for (const float content : {1.0f, 2.0f})
            for (const float view : VIEW_SCALE_STEPS) {
                std::array<char, 64> name{};
                std::snprintf(name.data(), name.size(), "%.0fx%.0f_Content%.0f_View%.0f",
                              static_cast<double>(size.x), static_cast<double>(size.y),
                              static_cast<double>(content), static_cast<double>(view * 100));
                cases.push_back({name.data(), size, content * view});
            }
    return cases;
}

class TextFits : public testing::TestWithParam<ScaleCase> {
  protected:
    HeadlessGui gui{GetParam().size};
    EditorApp app;

    void SetUp() override {
        // As the window does: its style, and fonts rasterised for the pixels, drawn in points.
        setup_style();
        ImGuiIO& io = ImGui::GetIO();
        load_fonts(*io.Fonts, GetParam().pixel_scale);
        io.FontGlobalScale = 1.0f / GetParam().pixel_scale;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
        for (std::size_t i = 0; i < DRUMKIT_BASE_NOTES.size(); ++i)
            app.bank[i] = drumkit_preset(DRUMKIT_BASE_NOTES[i]);
        app.bank[0].controls[note_slot(3)].kind = KIND_NOTE_TOGGLE;
        app.bank_loaded = true;
        app.selected_control = SelectedControl{ControlGroup::Pad, 3};
        for (int i = 0; i < 4; ++i) gui.frame(app);
    }
};

float measured(std::string_view text) {
    return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x;
}

// Half the chord of a circle of `radius` at `dy` from its centre.
float half_chord(float radius, float dy) {
    return dy >= radius ? 0.0f : std::sqrt(radius * radius - dy * dy);
}

TEST_P(TextFits, EveryValueAndLabelShowsWholeInsideItsBox) {
    const ImGuiStyle& style = ImGui::GetStyle();
    int checked = 0;
    for (const ExposedItem& item : exposed_items()) {
        const float width = item.x1 - item.x0;
        const std::string what = item.role + ' ' + item.name + " [" + item.value + ']';
        if (item.role == "combo") {
            // From the frame's padding to the arrow, as wide as the box is tall.
            EXPECT_LE(style.FramePadding.x + measured(item.value),
                      width - ImGui::GetFrameHeight() + SLACK)
                << what;
        } else if (item.role == "field") {
            EXPECT_LE(2 * style.FramePadding.x + measured(item.value), width + SLACK) << what;
        } else if (item.role == "check") {
            // The label on the box's line, not wrapped under it.
            const std::string_view label = std::string_view(item.name).ends_with("Program/bank")
                                               ? "Program/bank"
                                               : std::string_view(item.name);
            EXPECT_GE(width + SLACK,
                      ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + measured(label))
                << what;
        } else if (item.role == "knob") {
            // Every line inside the ring's track (3 wide, 3.5 inside the edge).
            const KnobLines lines = knob_lines(item.name, item.value);
            const auto width_at = [](std::string_view line, float size) {
                return text_width(FontFace::Regular, size, line);
            };
            const float size = knob_text_size(lines, width, width_at);
            const float inner = width / 2 - 5;
            for (std::size_t j = 0; j < lines.count; ++j) {
                const float dy = std::abs(text_line_centre(0, size, j, lines.count)) + size / 2;
                EXPECT_LE(width_at(lines.text[j], size) / 2, half_chord(inner, dy))
                    << what << " line " << j << " at " << size;
            }
        } else if (item.role == "pad") {
            // The note's name in the middle; the line under it is cut short by design.
            const std::string_view note =
                std::string_view(item.value)
                    .substr(0, std::min(item.value.find('\n'), item.value.size()));
            EXPECT_LE(text_width(FontFace::Regular, pad_middle_text_size(width), note),
                      width - 20 + SLACK)
                << what;
        } else if (item.role == "fader") {
            const FaderWords words = fader_words(item.value);
            for (std::size_t j = 0; j < words.count; ++j)
                EXPECT_LE(text_width(FontFace::Regular, 10.5f, words.text[j]), width - 4)
                    << what << " word " << j;
        } else {
            continue;
        }
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

INSTANTIATE_TEST_SUITE_P(Scales, TextFits, testing::ValuesIn(scale_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(Layout, PresetListScrollsVisiblyAtTheSmallestWindow) {
    HeadlessGui gui{ImVec2(900, 600)};
    EditorApp app;
    for (int i = 0; i < 3; ++i) gui.frame(app);
    ImGuiWindow* left = window_named("##left_panel");
    ASSERT_TRUE(left);
    // ScrollMax shows that the rows overflow, ScrollbarY that the user can see it; either could
    // hold without the other.
    EXPECT_GT(left->ScrollMax.y, 0.0f);
    EXPECT_TRUE(left->ScrollbarY);
    const std::optional<ExposedItem> last = find_exposed("Preset 16");
    ASSERT_TRUE(last);
    EXPECT_LE(last->x1, left->InnerRect.Max.x + SLACK) << "rows make room for the scroll bar";
}

// --- Eliding ---------------------------------------------------------------

// One point per character; the ellipsis (three bytes) counts one.
float glyphs(std::string_view text) {
    float width = 0;
    // In UTF-8 the bytes after a character's first have 10 as their top two bits, so masking with
    // 0xC0 gives 0x80 and they are skipped. The middle dot's two bytes count one.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) width += 1;
    return width;
}

struct ElideCase {
    const char* name;
    const char* text;
    float width;
    const char* shown;
};

class Elide : public testing::TestWithParam<ElideCase> {};

TEST_P(Elide, CutsBetweenCharactersAndEndsInAnEllipsis) {
    const Elided line = elide(GetParam().text, GetParam().width, glyphs);
    std::array<char, 64> buffer{};
    EXPECT_EQ(shown_line(line, buffer), GetParam().shown);
    // The ellipsis is shown even when the width is 0, so the bound is never less than its own
    // width of 1.
    EXPECT_LE(glyphs(shown_line(line, buffer)), std::max(GetParam().width, 1.0f));
}

// The width includes the ellipsis. "36 · Global" is 11 characters and fits in 11 uncut. With 12
// for the longer text, 11 characters stay and the ellipsis takes the last place; with 5, four
// stay, the last being the two-byte dot, which is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, Elide,
    testing::Values(ElideCase{"Fits", "36 \u00B7 Global", 11, "36 \u00B7 Global"},
                    ElideCase{"CutBeforeASpace", "36 \u00B7 Global \u00B7 toggle", 12,
                              "36 \u00B7 Global\u2026"},
                    ElideCase{"NeverInsideACharacter", "36 \u00B7 Global", 5, "36 \u00B7\u2026"},
                    ElideCase{"EllipsisAlone", "Global", 0, "\u2026"},
                    ElideCase{"OneCharacterAndTheEllipsis", "\u00B7Global", 2, "\u00B7\u2026"},
                    ElideCase{"Empty", "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace padloom
