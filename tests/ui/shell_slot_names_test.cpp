// Naming slots in the window: typed in place over a row or the header, shown in
// the list and the header, kept by JSON files.
#include "editor/file_questions.h"
#include "editor/undo_history.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;

class SlotNamesWindow : public ::testing::Test {
  protected:
    SlotNamesWindow() {
        // Setting the flag directly, instead of passing a bank through read_arrives, leaves the
        // undo history empty, so the tests below can count steps from zero.
        app.bank_loaded = true;
        frames();
    }
    void frames(int n = 2) {
        for (int i = 0; i < n; ++i) shell.checked_frame();
    }
    ImVec2 centre(const ExposedItem& item) {
        return ImVec2((item.x0 + item.x1) / 2, (item.y0 + item.y1) / 2);
    }
    // The first click comes from click_at; the second is pressed and released by hand. Press and
    // release each get a frame of their own, because ImGui compares the button's state between
    // frames. The pointer is not moved again, so both presses land on the same point, as a double
    // click requires.
    void double_click(const ExposedItem& item) {
        shell.gui.click_at(app, centre(item));
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[0] = true;
        shell.checked_frame();
        io.MouseDown[0] = false;
        frames();
    }
    // The text goes to whichever box has the keyboard, so a rename must already be open.
    void type(const char* text) {
        ImGui::GetIO().AddInputCharactersUTF8(text);
        frames();
    }

    ShellHarness shell;
    // Bound to a member of shell, so shell has to be declared before it.
    EditorApp& app = shell.app;
};

TEST_F(SlotNamesWindow, DoubleClickARowTypeAndEnterNamesTheSlot) {
    double_click(shell.item("Preset 3"));
    ASSERT_TRUE(app.slot_rename);
    // Slots count from 0 and labels from 1: "Preset 3" is slot 2.
    EXPECT_EQ(app.slot_rename->slot, 2u);
    ASSERT_TRUE(shell.find("field", "name of preset 3")) << "a box over the row";
    type("Live kit");
    shell.gui.press_key(app, ImGuiKey_Enter);
    // Checked without frames() in between: the key press alone has to end the rename. The list is
    // read only after new frames have drawn it.
    EXPECT_FALSE(app.slot_rename);
    EXPECT_EQ(app.slot_names[2], "Live kit");
    frames();
    EXPECT_EQ(shell.item("Preset 3").value, "Live kit") << "the list shows the name";
    EXPECT_EQ(undo_label(app), "Name preset 3 \"Live kit\"");
    EXPECT_EQ(app.history.undo.size(), 1u) << "one step for the whole name";
    // A name is no part of what is written to the unit, so naming leaves the preset unmarked.
    EXPECT_FALSE(app.unwritten[2]);
}

TEST_F(SlotNamesWindow, EscapeLeavesTheOldName) {
    // Assigned directly, which records no undo step; an empty history at the end then shows that
    // the cancelled edit added none.
    app.slot_names[0] = "Drums";
    frames();
    double_click(shell.item("Preset 1"));
    ASSERT_TRUE(app.slot_rename);
    type("Other");
    shell.gui.press_key(app, ImGuiKey_Escape);
    EXPECT_FALSE(app.slot_rename);
    EXPECT_EQ(app.slot_names[0], "Drums");
    EXPECT_TRUE(app.history.undo.empty());
    EXPECT_EQ(app.selected_control, std::nullopt);
}

// However typing a name ends but by Escape, the name is kept.
struct NameEnding {
    // Becomes the test's suffix, so it must be unique and made of letters, digits or underscores.
    const char* name;
    const char* clicked; // empty: Tab
};

// SlotNamesWindow already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SlotNameEnding : public SlotNamesWindow, public ::testing::WithParamInterface<NameEnding> {};

TEST_P(SlotNameEnding, KeepsTheTypedName) {
    double_click(shell.item("Preset 3"));
    ASSERT_TRUE(app.slot_rename);
    type("Live kit");
    if (*GetParam().clicked) {
        ASSERT_TRUE(shell.gui.click(app, GetParam().clicked));
    } else {
        shell.gui.press_key(app, ImGuiKey_Tab);
    }
    frames();
    EXPECT_FALSE(app.slot_rename);
    EXPECT_EQ(app.slot_names[2], "Live kit");
}

INSTANTIATE_TEST_SUITE_P(Endings, SlotNameEnding,
                         ::testing::Values(NameEnding{"Tab", ""}, NameEnding{"TheSurface", "Pad 5"},
                                           NameEnding{"AnotherRow", "Preset 5"},
                                           NameEnding{"TheLibraryTab", "Library"}),
                         [](const ::testing::TestParamInfo<NameEnding>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SlotNamesWindow, TheHeaderShowsAndRenamesTheSelectedSlot) {
    app.selected_preset = 6;
    app.slot_names[6] = "Pads";
    frames();
    // The name is part of the header's own text, so the item has to be looked up under the new
    // text after the rename.
    const std::optional<ExposedItem> header = shell.find("header", "Preset 7 \u00B7 Pads");
    ASSERT_TRUE(header);
    double_click(*header);
    ASSERT_TRUE(app.slot_rename);
    // Row and header boxes are exposed under the same kind of name; this flag tells which one is
    // open.
    EXPECT_TRUE(app.slot_rename->in_header);
    EXPECT_EQ(shell.item("name of preset 7").value, "Pads");
    type("Pads 2"); // the old name is selected: typing replaces it
    shell.gui.press_key(app, ImGuiKey_Enter);
    EXPECT_EQ(app.slot_names[6], "Pads 2");
    frames();
    EXPECT_TRUE(shell.find("header", "Preset 7 \u00B7 Pads 2"));
}

TEST_F(SlotNamesWindow, JsonFilesKeepNamesAndSyxFilesBringNone) {
    ScratchDir scratch{"padloom-names-"};
    app.bank[4].transpose = 5;
    app.slot_names[4] = "Keys";
    app.slot_names[15] = "Last";
    const fs::path json = scratch.path / "named.json";
    // Each file question takes its answer from this queue, so the path is pushed before the call.
    shell.chooser->answers.push_back(json);
    ask_save_bank(app);
    ASSERT_EQ(app.status_tone, StatusTone::Success) << app.status_text;

    // Names and bank are both cleared, so what the checks find after loading can only have come
    // from the file.
    app.slot_names = {};
    app.bank = default_bank();
    shell.chooser->answers.push_back(json);
    ask_load_presets(app);
    ASSERT_EQ(app.status_tone, StatusTone::Success) << app.status_text;
    EXPECT_EQ(app.slot_names[4], "Keys");
    EXPECT_EQ(app.slot_names[15], "Last");
    EXPECT_EQ(app.bank[4].transpose, 5);
    EXPECT_TRUE(app.unwritten[4]);

    shell.chooser->answers.push_back(scratch.syx_file(default_bank(), "plain.syx"));
    ask_load_presets(app);
    EXPECT_EQ(app.slot_names, SlotNames{}) << "the names belonged to the presets replaced";

    // A damaged JSON file changes nothing.
    const fs::path broken = scratch.path / "broken.json";
    // The temporary stream closes at the end of this statement, so the cut-off text is on disk
    // before the load reads it.
    std::ofstream(broken) << "{\"format\": ";
    // The load before this left every name empty; one is set so that a wipe would show.
    app.slot_names[1] = "Kept";
    shell.chooser->answers.push_back(broken);
    ask_load_presets(app);
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
    EXPECT_EQ(app.slot_names[1], "Kept");
}

// A long name is cut short in the list and whole in the header's hover text.
TEST_F(SlotNamesWindow, LongNamesStayInsideTheirRow) {
    // The longest name allowed, in a wide letter, to press against the panel's edge.
    app.slot_names[0] = std::string(SLOT_NAME_LIMIT, 'W');
    frames();
    const ExposedItem row = shell.item("Preset 1");
    ImGuiWindow* left = ImGui::FindWindowByName("##left_panel");
    ASSERT_TRUE(left);
    EXPECT_LE(row.x1, left->InnerRect.Max.x + 0.5f);
    // Found by role, because the text of a shortened header is not known beforehand.
    const std::optional<ExposedItem> header = [&] {
        for (const ExposedItem& item : exposed_items())
            if (item.role == "header") return std::optional(item);
        return std::optional<ExposedItem>();
    }();
    ASSERT_TRUE(header);
    ImGuiWindow* central = ImGui::FindWindowByName("##central_panel");
    EXPECT_LE(header->x1, central->InnerRect.Max.x + 0.5f);
}

} // namespace
} // namespace padloom
