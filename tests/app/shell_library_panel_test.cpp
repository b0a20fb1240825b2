// The library's tab beside the inspector: it fits the smallest window, says in
// words when there is no library, and shows a comparison asked for.
#include "editor/library_actions.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// Draws the right panel's library and comparison tabs in a 900 by 600 window and checks that the
// exposed items stay between its left and right edges. The constructor sets the loaded bank and
// the panel width under test before the first frames. A test then clicks, or writes the app's
// state directly, and draws again before it looks at the items. The member app refers into shell,
// so shell has to stay declared first.
class LibraryTab : public ::testing::TestWithParam<float> {
  protected:
    LibraryTab() {
        ImGui::GetIO().DisplaySize = ImVec2(900, 600);
        app.bank_loaded = true;
        app.right_panel_width = GetParam();
        frames();
    }
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) shell.checked_frame();
    }
    void expect_inside_the_window() {
        for (const ExposedItem& item : exposed_items()) {
            EXPECT_GE(item.x0, -0.5f) << item.role << ' ' << item.name;
            EXPECT_LE(item.x1, 900.5f) << item.role << ' ' << item.name;
        }
    }
    ShellHarness shell;
    EditorApp& app = shell.app;
};

TEST_P(LibraryTab, SaysThereIsNoLibraryAndFits) {
    ASSERT_TRUE(shell.click_tab("Library"));
    EXPECT_EQ(app.library_view.tab, RightTab::Library);
    EXPECT_TRUE(shell.find("text", "No library in this window."));
    expect_inside_the_window();

    app.library.health = LibraryHealth::Failed;
    app.library.problem = "the file is not a Padloom library.";
    frames();
    EXPECT_TRUE(shell.find("text",
                           "The library could not be opened: the file is not a Padloom library."));
    EXPECT_TRUE(shell.find("button", "Start a new library"));
    expect_inside_the_window();
}

TEST_P(LibraryTab, ListsEntriesWithTheirActionsInside) {
    app.library.health = LibraryHealth::Open;
    app.library.listing_wanted = true;
    LibraryEntry bank;
    bank.id = 7;
    bank.kind = EntryKind::Bank;
    // Eighty letters cannot fit the 96 wide panel, so a row that let its name run on could pass
    // the window's right edge.
    bank.name = std::string(80, 'B');
    bank.tags = {"drums"};
    // The copy also takes the tag "drums". It is emptied below, since Bells must have no tag for
    // the filter at the end to hide it.
    LibraryEntry preset = bank;
    preset.id = 9;
    preset.kind = EntryKind::Preset;
    preset.name = "Bells";
    preset.tags = {};
    app.library.listing = {bank, preset};
    app.library_view.tab = RightTab::Library;
    frames();
    ASSERT_TRUE(shell.find("entry", "Bells"));
    select_entry(app, app.library.listing[1]);
    frames();
    EXPECT_TRUE(shell.find("button", "Put into the preset"));
    expect_inside_the_window();

    std::snprintf(app.library_view.tag.data(), app.library_view.tag.size(), "DRUMS");
    frames();
    EXPECT_FALSE(shell.find("entry", "Bells")) << "the tag filter hides untagged entries";
}

TEST_P(LibraryTab, ComparingTwoSlotsShowsTheirDifferencesInWords) {
    // One changed field gives the comparison a difference to show. Slots count from 0 and the
    // words from 1, so note_slot(0) appears as "Pad 1".
    app.bank[1].controls[note_slot(0)].number = 40;
    compare_slots(app, 0, 1);
    frames();
    EXPECT_EQ(app.library_view.drawn_tab, RightTab::Compare);
    const std::optional<ExposedItem> row = shell.find("difference", "Pad 1 note");
    ASSERT_TRUE(row);
    expect_inside_the_window();
}

INSTANTIATE_TEST_SUITE_P(RightPanelWidths, LibraryTab, testing::Values(96.0f, 300.0f, 600.0f));

} // namespace
} // namespace padloom
