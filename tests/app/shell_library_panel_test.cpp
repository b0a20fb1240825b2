// The library's tab beside the inspector: it fits the smallest window, says in
// words when there is no library, and shows a comparison asked for.
#include "editor/library_actions.h"
#include "editor/library_state.h"
#include "editor/undo_history.h"
#include "protocol/drumkit.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace padloom {
namespace {

// The parameter goes into app.right_panel_width, so each TEST_P here runs at widths 96, 300 and
// 600 in a window of 900 by 600.
class LibraryTab : public ::testing::TestWithParam<float> {
  protected:
    // ImGui::GetIO() needs a current context. The members are built before this body runs, so the
    // shell is already there.
    LibraryTab() {
        ImGui::GetIO().DisplaySize = ImVec2(900, 600);
        app.bank_loaded = true;
        app.right_panel_width = GetParam();
        frames();
    }
    // A change to app shows among the exposed items only once a later frame has drawn it, so the
    // tests call this between setting state and looking for items.
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) shell.checked_frame();
    }
    // Checks the left and right edges only, with half a pixel of slack for rounding. The bound
    // 900.5 follows from the display width of 900 set in the constructor, so the two must change
    // together.
    void expect_inside_the_window() {
        for (const ExposedItem& item : exposed_items()) {
            EXPECT_GE(item.x0, -0.5f) << item.role << ' ' << item.name;
            EXPECT_LE(item.x1, 900.5f) << item.role << ' ' << item.name;
        }
    }
    ShellHarness shell;
    // Refers into shell, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    EditorApp& app = shell.app;
};

TEST_P(LibraryTab, SaysThereIsNoLibraryAndFits) {
    ASSERT_TRUE(shell.click_tab("Library"));
    EXPECT_EQ(app.library_view.tab, RightTab::Library);
    EXPECT_TRUE(shell.find("text", "No library in this window."));
    expect_inside_the_window();

    // The failed state is set by hand, without a library behind it. The panel is expected to put
    // its own words in front of the problem text.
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
    // Eighty letters without a space are the hard case for the fit: there is nowhere to wrap, and
    // the name is far wider than the narrowest panel of 96.
    bank.name = std::string(80, 'B');
    bank.tags = {"drums"};
    // Starts as a copy of the bank, so the tags have to be emptied again: the filter check at the
    // end needs an entry without any.
    LibraryEntry preset = bank;
    preset.id = 9;
    preset.kind = EntryKind::Preset;
    preset.name = "Bells";
    preset.tags = {};
    app.library.listing = {bank, preset};
    app.library_view.tab = RightTab::Library;
    frames();
    ASSERT_TRUE(shell.find("entry", "Bells"));
    // Selects by the entry in the listing, not by a click, and index 1 is the preset. Its action
    // button is looked for only after more frames.
    select_entry(app, app.library.listing[1]);
    frames();
    EXPECT_TRUE(shell.find("button", "Put into the preset"));
    expect_inside_the_window();

    // The tag is a fixed buffer, as ImGui's text inputs edit in place. snprintf keeps within its
    // size and ends it with a zero.
    std::snprintf(app.library_view.tag.data(), app.library_view.tag.size(), "DRUMS");
    frames();
    EXPECT_FALSE(shell.find("entry", "Bells")) << "the tag filter hides untagged entries";
}

// A damaged library says which entries it cannot read, offers a new library,
// and still shows and works on the others.
TEST_P(LibraryTab, ADamagedLibraryMarksItsDamagedEntriesAndShowsTheOthers) {
    app.library.health = LibraryHealth::Damaged;
    app.library.problem = "The library x is damaged: entry 7 (\"Live\") cannot be read.";
    app.library.listing_wanted = true;
    LibraryEntry live;
    live.id = 7;
    live.name = "Live";
    live.damaged = true;
    LibraryEntry studio;
    studio.id = 8;
    studio.name = "Studio";
    app.library.listing = {live, studio};
    app.library_view.tab = RightTab::Library;
    frames();
    EXPECT_TRUE(shell.find("text", app.library.problem));
    EXPECT_TRUE(shell.find("button", "Start a new library"));
    EXPECT_TRUE(shell.find("entry", "Live (damaged)"));
    ASSERT_TRUE(shell.find("entry", "Studio"));
    select_entry(app, app.library.listing[1]);
    frames();
    EXPECT_TRUE(shell.find("button", "Open in the editor"));
    // The button has to be present but disabled, so its state is read instead of checking that it
    // is missing.
    EXPECT_FALSE(shell.item("Keep the bank").enabled) << "nothing is kept in a damaged library";
    expect_inside_the_window();
}

TEST_P(LibraryTab, ComparingTwoSlotsShowsTheirDifferencesInWords) {
    // Only the second slot is changed, and only in the first pad's note, which is why the row
    // looked for is "Pad 1 note".
    app.bank[1].controls[note_slot(0)].number = 40;
    compare_slots(app, 0, 1);
    frames();
    // No tab is clicked in this test: compare_slots alone has to bring the comparison forward.
    EXPECT_EQ(app.library_view.drawn_tab, RightTab::Compare);
    const std::optional<ExposedItem> row = shell.find("difference", "Pad 1 note");
    ASSERT_TRUE(row);
    expect_inside_the_window();
}

INSTANTIATE_TEST_SUITE_P(RightPanelWidths, LibraryTab, testing::Values(96.0f, 300.0f, 600.0f));

// A library preset's row dragged with the mouse onto a preset row puts it
// there, through the library, as one undo step.
TEST(LibraryDrag, APresetDroppedOnAPresetRowGoesIntoThatSlot) {
    // Declared before the shell so that it is destroyed after it: the folder outlives the app that
    // uses the library file inside.
    ScratchDir scratch("padloom-library-drag-");
    ShellHarness shell;
    EditorApp& app = shell.app;
    ImGui::GetIO().DisplaySize = ImVec2(900, 600);
    app.bank_loaded = true;
    start_library(app, scratch.path / "library.sqlite3");
    // Draws frames until done() holds, or gives false after ten seconds. The condition is tested
    // before the deadline, so one that already holds costs no frame and cannot time out.
    const auto frames_until = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            shell.checked_frame();
        }
        return true;
    };
    ASSERT_TRUE(frames_until([&] { return app.library.health == LibraryHealth::Open; }));
    Preset bells = drumkit_preset(70);
    send_library(app, library_request::KeepPreset{bells, "Bells", std::nullopt});
    app.library_view.tab = RightTab::Library;
    ASSERT_TRUE(frames_until([&] { return shell.find("entry", "Bells").has_value(); }));

    const ExposedItem from = *shell.find("entry", "Bells");
    // Rows count from 1 and the bank from 0, so "Preset 5" is app.bank[4] below.
    const std::optional<ExposedItem> to = shell.find("row", "Preset 5");
    ASSERT_TRUE(to);
    const auto centre = [](const ExposedItem& item) {
        return ImVec2((item.x0 + item.x1) / 2, (item.y0 + item.y1) / 2);
    };
    ImGuiIO& io = ImGui::GetIO();
    // The pointer rests on the row for one frame before the press, so that ImGui sees the row as
    // hovered when the button goes down.
    shell.gui.move_to(centre(from));
    shell.checked_frame();
    io.MouseDown[0] = true;
    shell.checked_frame();
    // Past the drag threshold, then across to the row, a few frames on the way.
    for (int step = 1; step <= 8; ++step) {
        // Runs from 1/8 to exactly 1: step 4 is halfway, and step 8 puts the pointer on the centre
        // of the target row.
        const float t = static_cast<float>(step) / 8;
        shell.gui.move_to(ImVec2(centre(from).x + (centre(*to).x - centre(from).x) * t,
                                 centre(from).y + (centre(*to).y - centre(from).y) * t));
        shell.checked_frame();
    }
    // ImGui delivers a drag's payload when the button is released over the target, so the release
    // gets a frame of its own with the pointer still there.
    io.MouseDown[0] = false;
    shell.checked_frame();

    // The preset comes by way of the library, so the slot may fill some frames after the drop.
    ASSERT_TRUE(frames_until([&] { return app.bank[4] == bells; }));
    EXPECT_TRUE(app.unwritten[4]);
    EXPECT_EQ(app.slot_names[4], "Bells");
    EXPECT_EQ(undo_label(app), "Put \"Bells\" into preset 5");
}

} // namespace
} // namespace padloom
