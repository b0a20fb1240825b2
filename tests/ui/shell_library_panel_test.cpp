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
#include <string>
#include <tuple>

namespace padloom {
namespace {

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
    EXPECT_TRUE(
        shell.find("text", "The library could not be opened: the file is not a Padloom library."));
    EXPECT_TRUE(shell.find("button", "Start a new library"));
    expect_inside_the_window();
}

TEST_P(LibraryTab, ListsEntriesWithTheirActionsInside) {
    app.library.health = LibraryHealth::Open;
    app.library.listing_wanted = true;
    LibraryEntry bank;
    bank.id = 7;
    bank.kind = EntryKind::Bank;
    bank.name = std::string(80, 'B');
    bank.tags = {"drums"};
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
    EXPECT_FALSE(shell.item("Keep the bank").enabled) << "nothing is kept in a damaged library";
    expect_inside_the_window();
}

TEST_P(LibraryTab, ComparingTwoSlotsShowsTheirDifferencesInWords) {
    app.bank[1].controls[note_slot(0)].number = 40;
    compare_slots(app, 0, 1);
    frames();
    EXPECT_EQ(app.library_view.drawn_tab, RightTab::Compare);
    const std::optional<ExposedItem> row = shell.find("difference", "Pad 1 note");
    ASSERT_TRUE(row);
    expect_inside_the_window();
}

INSTANTIATE_TEST_SUITE_P(RightPanelWidths, LibraryTab, testing::Values(96.0f, 300.0f, 600.0f));

// Frames until `done` holds, as the window runs while the library answers; false after 10 s.
bool frames_until_done(ShellHarness& shell, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        shell.checked_frame();
    }
    return true;
}

// A library preset's row dragged with the mouse onto a preset row puts it
// there, through the library, as one undo step.
TEST(LibraryDrag, APresetDroppedOnAPresetRowGoesIntoThatSlot) {
    ScratchDir scratch("padloom-library-drag-");
    ShellHarness shell;
    EditorApp& app = shell.app;
    ImGui::GetIO().DisplaySize = ImVec2(900, 600);
    app.bank_loaded = true;
    start_library(app, scratch.path / "library.sqlite3");
    const auto frames_until = [&](const std::function<bool()>& done) {
        return frames_until_done(shell, done);
    };
    ASSERT_TRUE(frames_until([&] { return app.library.health == LibraryHealth::Open; }));
    Preset bells = drumkit_preset(70);
    send_library(app, library_request::KeepPreset{bells, "Bells", std::nullopt});
    app.library_view.tab = RightTab::Library;
    ASSERT_TRUE(frames_until([&] { return shell.find("entry", "Bells").has_value(); }));

    const ExposedItem from = *shell.find("entry", "Bells");
    const std::optional<ExposedItem> to = shell.find("row", "Preset 5");
    ASSERT_TRUE(to);
    const auto centre = [](const ExposedItem& item) {
        return ImVec2((item.x0 + item.x1) / 2, (item.y0 + item.y1) / 2);
    };
    ImGuiIO& io = ImGui::GetIO();
    shell.gui.move_to(centre(from));
    shell.checked_frame();
    io.MouseDown[0] = true;
    shell.checked_frame();
    // Past the drag threshold, then across to the row, a few frames on the way.
    for (int step = 1; step <= 8; ++step) {
        const float t = static_cast<float>(step) / 8;
        shell.gui.move_to(ImVec2(centre(from).x + (centre(*to).x - centre(from).x) * t,
                                 centre(from).y + (centre(*to).y - centre(from).y) * t));
        shell.checked_frame();
    }
    io.MouseDown[0] = false;
    shell.checked_frame();

    ASSERT_TRUE(frames_until([&] { return app.bank[4] == bells; }));
    EXPECT_TRUE(app.unwritten[4]);
    EXPECT_EQ(app.slot_names[4], "Bells");
    EXPECT_EQ(undo_label(app), "Put \"Bells\" into preset 5");
}

// Typing in the selected entry's fields, ended the ways people end it. The
// library file holds what was typed, and so do the fields when the entry is
// selected again; only Escape takes the typing back.
struct TypingEnd {
    const char* name;
    void (*end)(ShellHarness& shell);
    bool kept;
};

struct TypedField {
    const char* name;
    const char* field; // the exposed name
    const char* typed;
    const char* shown; // what the field shows once kept
    // What the library file holds for the entry's field.
    std::string (*held)(const LibraryEntry& entry);
};

const TypedField TYPED_FIELDS[] = {
    {"Tags", "entry tags", "drums, live, club", "club, drums, live",
     [](const LibraryEntry& e) { return tags_text(e.tags); }},
    {"Name", "entry name", "Night set", "Night set", [](const LibraryEntry& e) { return e.name; }},
    {"Note", "entry note", "for the club", "for the club",
     [](const LibraryEntry& e) { return e.note; }},
};

const TypingEnd TYPING_ENDS[] = {
    {"Enter", [](ShellHarness& s) { s.gui.press_key(s.app, ImGuiKey_Enter); }, true},
    {"Tab", [](ShellHarness& s) { s.gui.press_key(s.app, ImGuiKey_Tab); }, true},
    {"ClickOnTheSurface", [](ShellHarness& s) { ASSERT_TRUE(s.gui.click(s.app, "Pad 5")); }, true},
    {"AnotherEntry", [](ShellHarness& s) { ASSERT_TRUE(s.gui.click(s.app, "Gig")); }, true},
    {"AnotherTab", [](ShellHarness& s) { ASSERT_TRUE(s.click_tab("Inspector")); }, true},
    {"Escape", [](ShellHarness& s) { s.gui.press_key(s.app, ImGuiKey_Escape); }, false},
};

class LibraryTyping : public ::testing::TestWithParam<std::tuple<TypedField, TypingEnd>> {
  protected:
    void SetUp() override {
        ImGui::GetIO().DisplaySize = ImVec2(1180, 760);
        app.bank_loaded = true;
        start_library(app, scratch.path / "library.sqlite3");
        ASSERT_TRUE(frames_until([&] { return app.library.health == LibraryHealth::Open; }));
        NamedBank studio;
        studio.presets[0].channel = 3;
        send_library(app, library_request::KeepBank{studio, "Studio", std::nullopt});
        send_library(app, library_request::KeepBank{NamedBank{}, "Gig", std::nullopt});
        app.library_view.tab = RightTab::Library;
        ASSERT_TRUE(frames_until([&] { return shell.find("entry", "Gig").has_value(); }));
        ASSERT_TRUE(frames_until([&] { return shell.find("entry", "Studio").has_value(); }));
        ASSERT_TRUE(shell.gui.click(app, "Studio"));
        ASSERT_TRUE(app.library_view.selected);
        studio_id = *app.library_view.selected;
    }

    bool frames_until(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            shell.checked_frame();
        }
        return true;
    }
    // Every request sent so far has its answer, and the listing those asked for.
    bool library_settled() {
        return frames_until([&] { return app.library.answered + 1 >= app.library.next_id; });
    }
    // The entry as the library file holds it, read apart from the window.
    LibraryEntry in_the_file() {
        auto store = open_library(scratch.path / "library.sqlite3");
        if (!store) {
            ADD_FAILURE() << store.error();
            return {};
        }
        auto entry = find_entry(*store, studio_id);
        if (!entry) ADD_FAILURE() << entry.error().text;
        return entry.value_or(LibraryEntry{});
    }

    ScratchDir scratch{"padloom-library-typing-"};
    ShellHarness shell;
    EditorApp& app = shell.app;
    EntryId studio_id = 0;
};

TEST_P(LibraryTyping, KeepsWhatWasTypedUnlessEscaped) {
    const auto& [field, end] = GetParam();
    const std::string before = field.held(in_the_file());
    ASSERT_TRUE(shell.gui.click(app, field.field));
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = true; // select what the field holds, then type over it
    io.KeysDown[io.KeyMap[ImGuiKey_A]] = true;
    shell.checked_frame();
    io.KeyCtrl = false;
    io.KeysDown[io.KeyMap[ImGuiKey_A]] = false;
    io.AddInputCharactersUTF8(field.typed);
    shell.checked_frame();
    ASSERT_EQ(shell.item(field.field).value, field.typed);
    end.end(shell);
    ASSERT_TRUE(library_settled());
    EXPECT_EQ(field.held(in_the_file()), end.kept ? field.shown : before);

    // Another entry, then this one again: the field shows what the library holds.
    if (app.library_view.tab != RightTab::Library) {
        ASSERT_TRUE(shell.click_tab("Library"));
    }
    if (app.library_view.selected == studio_id) {
        ASSERT_TRUE(shell.gui.click(app, "Gig"));
    }
    const bool renamed = end.kept && field.field == std::string("entry name");
    ASSERT_TRUE(shell.gui.click(app, renamed ? field.shown : "Studio"));
    ASSERT_TRUE(library_settled());
    shell.checked_frame();
    EXPECT_EQ(shell.item(field.field).value, end.kept ? field.shown : before);
}

INSTANTIATE_TEST_SUITE_P(FieldsAndEndings, LibraryTyping,
                         testing::Combine(testing::ValuesIn(TYPED_FIELDS),
                                          testing::ValuesIn(TYPING_ENDS)),
                         [](const testing::TestParamInfo<LibraryTyping::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "By" +
                                    std::get<1>(info.param).name;
                         });

// "Keep the preset" and "Keep the bank" ask for a name there and then,
// proposing the slot's name and the date: Enter keeps the name typed, Escape
// keeps nothing, and keeping the same bytes again says under which name.
TEST(LibraryKeep, KeepAsksForANameProposedFromTheSlotAndTheDate) {
    ScratchDir scratch("padloom-library-keep-");
    ShellHarness shell;
    EditorApp& app = shell.app;
    ImGui::GetIO().DisplaySize = ImVec2(1180, 760);
    app.bank_loaded = true;
    app.bank[5] = drumkit_preset(60);
    app.selected_preset = 5;
    app.slot_names[5] = "Live kit";
    start_library(app, scratch.path / "library.sqlite3");
    const auto frames_until = [&](const std::function<bool()>& done) {
        return frames_until_done(shell, done);
    };
    ASSERT_TRUE(frames_until([&] { return app.library.health == LibraryHealth::Open; }));
    app.library_view.tab = RightTab::Library;
    ASSERT_TRUE(frames_until([&] { return shell.find("button", "Keep the preset").has_value(); }));
    const auto names = [&] {
        std::vector<std::string> listed;
        for (const LibraryEntry& entry : app.library.listing) listed.push_back(entry.name);
        return listed;
    };
    // The proposal is made at the click, whose minute the test cannot pin.
    const auto proposed = [&](std::optional<std::size_t> slot, LibraryTime before) {
        const std::string first = proposed_keep_name(app, slot, before);
        const std::string field = shell.item("keep name").value;
        return field == first || field == proposed_keep_name(app, slot, library_now());
    };

    LibraryTime before = library_now();
    ASSERT_TRUE(shell.gui.click(app, "Keep the preset"));
    shell.checked_frame();
    ASSERT_TRUE(shell.find("field", "keep name")) << "no naming step";
    EXPECT_TRUE(shell.find("text", "Keep preset 6 as"));
    EXPECT_TRUE(proposed(5, before)) << shell.item("keep name").value;
    EXPECT_EQ(shell.item("keep name").value.rfind("Live kit \u00B7 ", 0), 0u);
    EXPECT_TRUE(app.library.listing.empty()) << "nothing is kept before the name is given";
    // The proposal is selected: typing replaces it.
    ImGui::GetIO().AddInputCharactersUTF8("Gig kick");
    shell.checked_frame();
    shell.gui.press_key(app, ImGuiKey_Enter);
    ASSERT_TRUE(frames_until([&] { return names() == std::vector<std::string>{"Gig kick"}; }));
    EXPECT_EQ(app.library.listing[0].kind, EntryKind::Preset);
    EXPECT_EQ(app.status_text, "Kept the preset in the library as \"Gig kick\".");
    EXPECT_FALSE(shell.find("field", "keep name"));

    // Escape keeps nothing.
    ASSERT_TRUE(shell.gui.click(app, "Keep the bank"));
    shell.checked_frame();
    ASSERT_TRUE(shell.find("text", "Keep the bank as"));
    shell.gui.press_key(app, ImGuiKey_Escape);
    EXPECT_FALSE(app.library_view.naming);
    EXPECT_FALSE(shell.find("field", "keep name"));

    // Enter keeps the proposal; the same bank again says under which name it is.
    before = library_now();
    ASSERT_TRUE(shell.gui.click(app, "Keep the bank"));
    shell.checked_frame();
    EXPECT_TRUE(proposed(std::nullopt, before)) << shell.item("keep name").value;
    const std::string bank_name = shell.item("keep name").value;
    shell.gui.press_key(app, ImGuiKey_Enter);
    ASSERT_TRUE(frames_until([&] { return app.library.listing.size() == 2; }));
    EXPECT_EQ(app.library.listing[0].name, bank_name);
    ASSERT_TRUE(shell.gui.click(app, "Keep the bank"));
    shell.checked_frame();
    ASSERT_TRUE(shell.gui.click(app, "Keep"));
    ASSERT_TRUE(frames_until([&] { return app.status_text.find("already") != std::string::npos; }));
    EXPECT_EQ(app.status_text,
              "The bank is in the library already, as \"" + bank_name + "\": it was kept again.");
    EXPECT_EQ(app.library.listing.size(), 2u);
}

} // namespace
} // namespace padloom
