// The library in the real window: the unit's copy kept before a write comes
// back with "Restore" as one undo step, and slot names outlive the window.
#include "session_fixture.h"

#include "editor/library_actions.h"
#include "library/bank_files.h"
#include "library/library_store.h"
#include "protocol/preset.h"
#include "protocol/syx_file.h"
#include "ui/surface_geometry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace padloom::e2e {
namespace {

class LibrarySession : public Session {
  protected:
    // A library row whose title starts with `prefix` (titles end with a date).
    std::optional<Widget> entry_starting(const std::string& prefix) const {
        for (const Widget& w : widgets())
            if (w.role == "entry" && w.name.rfind(prefix, 0) == 0) return w;
        return std::nullopt;
    }

    // Whether the Library tab is open, and what the library says of itself.
    std::string library_tab_state() const {
        const std::optional<Widget> tab = widget("Library");
        std::string state =
            tab ? "the Library tab shows " + std::string(tab->value == "1" ? "open" : "closed")
                : "no Library tab";
        for (const Widget& w : widgets())
            if (w.role == "text" && w.name.find("library") != std::string::npos)
                state += "; " + w.name;
        return state;
    }

    std::string row_value(const std::string& row) const {
        const std::optional<Widget> shown = widget(row);
        return shown ? shown->value : std::string();
    }

    ::testing::AssertionResult row_shows(const std::string& row, const std::string& value) {
        if (wait_until([&] { return row_value(row) == value; }, seconds(10)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << row << " shows \"" << row_value(row) << "\", expected \"" << value << "\"";
    }

    // A double-click on the row opens its name in place; the name and Return
    // then come as one burst of keys.
    ::testing::AssertionResult name_slot(int slot, const std::string& name) {
        const std::string row = "Preset " + std::to_string(slot);
        const std::optional<Widget> target = settled(row, true);
        if (!target) return ::testing::AssertionFailure() << "no row " << row;
        desktop_->double_click(target->cx(), target->cy());
        if (!wait_until(
                [&] { return widget("name of preset " + std::to_string(slot)).has_value(); },
                seconds(5)))
            return ::testing::AssertionFailure() << "no name box over " << row;
        std::vector<std::string> steps{"key", "--delay", "0", "ctrl+a"};
        for (char c : name) steps.push_back(c == ' ' ? "space" : std::string(1, c));
        steps.push_back("Return");
        desktop_->burst(steps);
        return row_shows(row, name);
    }

    // Closes the window, answering "Quit" if the program asks first.
    ::testing::AssertionResult quit() {
        const std::optional<unsigned long> window = desktop_->find_window("Padloom");
        if (!window) return ::testing::AssertionFailure() << "no Padloom window";
        desktop_->close_window(*window);
        std::optional<int> status;
        const bool ended = wait_until(
            [&] {
                if (widget("Quit without writing?")) return true;
                status = app_.wait_exit(milliseconds(50));
                return status.has_value();
            },
            seconds(15));
        if (!ended) return ::testing::AssertionFailure() << "padloom did not exit";
        if (!status) {
            if (auto clicked = click("Quit"); !clicked) return clicked;
            status = app_.wait_exit(seconds(15));
        }
        if (!status || *status != 0)
            return ::testing::AssertionFailure() << "padloom failed to exit";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(LibrarySession, RestoreTheUnitsCopyFromBeforeAWriteAndKeepNamesAcrossARestart) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    const PresetBank start = known_bank();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    ASSERT_TRUE(name_slot(2, "live kit"));

    // Edit pad 5 of preset 3 and write it: the unit now holds note 77 there.
    ASSERT_TRUE(click("Preset 3"));
    ASSERT_TRUE(click("Pad 5"));
    ASSERT_TRUE(enter_text("Pad 5: note/Note", "77", "77"));
    PresetBank edited = start;
    edited[2].controls[note_slot(4)].number = 77;
    ASSERT_TRUE(click("Write preset"));
    ASSERT_TRUE(
        status_becomes("Written and verified: preset 3. Reselect it on the unit.", seconds(20)));
    ASSERT_EQ(read_bank(unit_dump()), edited);
    const std::string original_range = note_range_label(start[2], NoteNaming::C3Is60);
    const std::string edited_range = note_range_label(edited[2], NoteNaming::C3Is60);
    ASSERT_NE(original_range, edited_range);
    ASSERT_TRUE(row_shows("Preset 3", edited_range));
    EXPECT_FALSE(widget("not written"));

    // The history holds the unit's preset 3 as it was before the write.
    ASSERT_TRUE(click("Library"));
    ASSERT_TRUE(wait_until([&] { return entry_starting("Before writing preset 3").has_value(); },
                           seconds(10)))
        << "no history entry from before the write";
    ASSERT_TRUE(click(entry_starting("Before writing preset 3")->name));
    ASSERT_TRUE(click("Restore"));
    ASSERT_TRUE(status_starts("Restored \"Before writing preset 3", seconds(10)));
    ASSERT_TRUE(row_shows("Preset 3", original_range));
    EXPECT_TRUE(widget("not written")) << "the unit holds another preset 3 now";
    EXPECT_EQ(row_value("Preset 2"), "live kit");
    EXPECT_EQ(read_bank(unit_dump()), edited) << "restoring writes nothing";

    // One undo step brings the edit back, unmarked: the unit holds it.
    const std::optional<unsigned long> window = desktop_->find_window("Padloom");
    ASSERT_TRUE(window);
    desktop_->focus(*window);
    desktop_->burst({"key", "--delay", "0", "ctrl+z"});
    ASSERT_TRUE(row_shows("Preset 3", edited_range));
    EXPECT_TRUE(wait_until([&] { return !widget("not written"); }, seconds(5)));

    // The name comes back with the next window, before anything is read.
    ASSERT_TRUE(quit());
    start_app();
    EXPECT_TRUE(row_shows("Preset 2", "live kit"));
    ASSERT_TRUE(quit());
}

// The pointer rests on a button until its help shows, then goes to the Library
// tab and clicks in one burst, as a quick hand, a remote desktop or a loaded
// machine delivers it: the move and the press reach the window together, and
// the tab opens all the same.
TEST_F(LibrarySession, ATabClickedTheMomentThePointerArrivesOpens) {
    start_app();
    const std::optional<Widget> rest = settled("Connect", true);
    ASSERT_TRUE(rest);
    const std::optional<Widget> tab = settled("Library", true);
    ASSERT_TRUE(tab);
    desktop_->move(rest->cx(), rest->cy());
    ASSERT_TRUE(wait_until([&] { return with_role("hover").has_value(); }, seconds(10)))
        << "no help over Connect";
    desktop_->burst({"mousemove", std::to_string(static_cast<int>(tab->cx())),
                     std::to_string(static_cast<int>(tab->cy())), "click", "1"});
    EXPECT_TRUE(wait_until([&] { return widget("Library") && widget("Library")->value == "1"; },
                           seconds(5)))
        << "the click on the tab was lost";
    ASSERT_TRUE(quit());
}

TEST_F(LibrarySession, ANameGivenBeforeAnyReadSurvivesARestart) {
    start_app();
    ASSERT_TRUE(wait_until([&] { return widget("Library").has_value(); }, seconds(10)));
    // The library opens off the first frame: wait until its tab says nothing is wrong.
    ASSERT_TRUE(click("Library"));
    ASSERT_TRUE(wait_until([&] { return widget("kind").has_value(); }, seconds(10)))
        << "the library did not open: " << library_tab_state();
    ASSERT_TRUE(name_slot(1, "intro"));
    ASSERT_TRUE(name_slot(16, "encore"));
    ASSERT_TRUE(quit());
    start_app();
    EXPECT_TRUE(row_shows("Preset 1", "intro"));
    EXPECT_TRUE(row_shows("Preset 16", "encore"));
    EXPECT_TRUE(row_shows("Preset 2", ""));
    ASSERT_TRUE(quit());
}

// A slot's name being typed when the window closes is kept, as a click elsewhere keeps it.
TEST_F(LibrarySession, ANameBeingTypedWhenTheWindowClosesIsKept) {
    start_app();
    ASSERT_TRUE(click("Library"));
    ASSERT_TRUE(wait_until([&] { return widget("kind").has_value(); }, seconds(10)))
        << "the library did not open: " << library_tab_state();
    const std::optional<Widget> row = settled("Preset 3", true);
    ASSERT_TRUE(row);
    desktop_->double_click(row->cx(), row->cy());
    ASSERT_TRUE(wait_until([&] { return widget("name of preset 3").has_value(); }, seconds(5)));
    desktop_->key("ctrl+a");
    desktop_->type("outro");
    ASSERT_TRUE(wait_until(
        [&] { return widget("name of preset 3") && widget("name of preset 3")->value == "outro"; },
        seconds(5)));
    ASSERT_TRUE(quit());
    start_app();
    EXPECT_TRUE(row_shows("Preset 3", "outro"));
    ASSERT_TRUE(quit());
}

// Keep asks for the name there and then: the proposal from the slot's name
// and the date is typed over in one burst and Return keeps it; Escape keeps
// nothing.
TEST_F(LibrarySession, KeepTheSelectedPresetUnderANameTypedThereAndThen) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    ASSERT_TRUE(click("Preset 4"));
    ASSERT_TRUE(name_slot(4, "toms"));
    ASSERT_TRUE(click("Library"));
    ASSERT_TRUE(wait_until([&] { return widget("kind").has_value(); }, seconds(10)))
        << "the library did not open: " << library_tab_state();

    ASSERT_TRUE(click("Keep the preset"));
    ASSERT_TRUE(wait_until([&] { return widget("keep name").has_value(); }, seconds(5)))
        << "no naming step";
    EXPECT_EQ(widget("keep name")->value.rfind("toms \u00B7 ", 0), 0u)
        << widget("keep name")->value;
    std::vector<std::string> steps{"key", "--delay", "0"};
    for (const char c : std::string("gig toms"))
        steps.push_back(c == ' ' ? "space" : std::string(1, c));
    steps.push_back("Return");
    desktop_->burst(steps);
    ASSERT_TRUE(status_becomes("Kept the preset in the library as \"gig toms\".", seconds(10)));
    EXPECT_TRUE(wait_until([&] { return widget("gig toms").has_value(); }, seconds(10)));

    ASSERT_TRUE(click("Keep the bank"));
    ASSERT_TRUE(wait_until([&] { return widget("keep name").has_value(); }, seconds(5)));
    desktop_->burst({"key", "--delay", "0", "Escape"});
    EXPECT_TRUE(wait_until([&] { return !widget("keep name").has_value(); }, seconds(5)))
        << "Escape left the naming step open";
    EXPECT_FALSE(entry_starting("Bank \u00B7 "));
    ASSERT_TRUE(quit());
}

// A folder of .syx files comes into the library through the desktop's folder
// dialog, saying what it skipped, and an entry goes out through the save dialog
// byte for byte. No unit is needed for either.
TEST_F(LibrarySession, ImportAFolderAndExportAnEntryThroughTheDialogs) {
    const std::filesystem::path banks = dir_.path() / "banks";
    std::filesystem::create_directories(banks);
    PresetBank other = known_bank();
    for (Preset& preset : other) preset.channel = 9;
    const std::vector<std::uint8_t> first = bank_to_syx(known_bank());
    write_bytes(banks / "studio.syx", first);
    write_bytes(banks / "gig.syx", bank_to_syx(other));
    write_bytes(banks / "cut.syx", std::vector<std::uint8_t>(first.begin(), first.begin() + 700));
    write_bytes(banks / "readme.txt", first);

    start_app();
    ASSERT_TRUE(click("Library"));
    ASSERT_TRUE(wait_until([&] { return widget("kind").has_value(); }, seconds(10)))
        << "the library did not open: " << library_tab_state();
    ASSERT_TRUE(click("Import a folder\u2026"));
    ASSERT_TRUE(use_file_dialog("Import a folder of .syx and .json files", banks));
    ASSERT_TRUE(status_becomes("Imported 2 banks, 0 already in the library.", seconds(20)));
    EXPECT_TRUE(wait_until(
        [&] {
            for (const Widget& w : widgets())
                if (w.role == "text" && w.name.rfind("cut.syx: ", 0) == 0) return true;
            return false;
        },
        seconds(5)))
        << "the file that is not a bank is not named";
    ASSERT_TRUE(wait_until([&] { return widget("gig") && widget("studio"); }, seconds(10)));

    ASSERT_TRUE(click("gig"));
    ASSERT_TRUE(click("Export\u2026"));
    const std::filesystem::path exported = dir_.path() / "exported.syx";
    ASSERT_TRUE(use_file_dialog("Export from the library", exported));
    ASSERT_TRUE(status_becomes("Exported to " + exported.string(), seconds(20)));
    EXPECT_EQ(read_bank(exported), other);

    // Every entry into a folder the folder dialog gives, a file each.
    const std::filesystem::path shared = dir_.path() / "shared";
    std::filesystem::create_directories(shared);
    ASSERT_TRUE(click("Export all\u2026"));
    ASSERT_TRUE(use_file_dialog("Export all to a folder", shared));
    ASSERT_TRUE(status_becomes("Exported 2 entries into " + shared.string() +
                                   ": 2 written, 0 already there.",
                               seconds(20)));
    EXPECT_EQ(bank_of(read_contents_file(shared / "gig.json").value()).presets, other);
    EXPECT_TRUE(std::filesystem::exists(shared / "studio.json"));
    ASSERT_TRUE(quit());
}

// Typing in the library's fields with the pointer and keys, ended without
// Return: Tab and a click on the surface, a click on another entry, closing the
// window. The library file holds each of them.
TEST_F(LibrarySession, TypingInTheLibraryFieldsIsKeptWithoutReturn) {
    const std::filesystem::path library =
        library_path_for((dir_.path() / "data").c_str(), dir_.path().c_str());
    EntryId studio = 0;
    {
        auto store = open_library(library);
        ASSERT_TRUE(store) << store.error();
        const LibraryTime now =
            std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        auto kept = keep_bank(*store, NamedBank{known_bank(), {}}, "Studio", now);
        ASSERT_TRUE(kept) << kept.error().text;
        studio = kept->id;
        ASSERT_TRUE(keep_bank(*store, NamedBank{}, "Gig", now));
    }
    // The entry as the file holds it, read beside the running program.
    const auto in_the_file = [&] {
        auto store = open_library(library);
        if (!store) return LibraryEntry{};
        return find_entry(*store, studio).value_or(LibraryEntry{});
    };
    const auto type_into = [&](const std::string& field, const std::string& text) {
        if (auto clicked = click(field); !clicked) return clicked;
        desktop_->key("ctrl+a");
        desktop_->type(text);
        if (wait_until([&] { return widget(field) && widget(field)->value == text; }, seconds(5)))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << field << " does not show \"" << text << "\"";
    };

    start_app();
    ASSERT_TRUE(click("Library"));
    ASSERT_TRUE(wait_until([&] { return widget("Studio").has_value(); }, seconds(10)))
        << "the library did not open: " << library_tab_state();
    ASSERT_TRUE(click("Studio"));

    ASSERT_TRUE(type_into("entry tags", "drums, live, club"));
    desktop_->press("Tab");
    ASSERT_TRUE(click("Pad 5"));
    EXPECT_TRUE(wait_until(
        [&] {
            return in_the_file().tags == std::vector<std::string>{"club", "drums", "live"};
        },
        seconds(10)))
        << "the file holds the tags \"" << tags_text(in_the_file().tags) << "\"";

    ASSERT_TRUE(click("Library"));
    ASSERT_TRUE(type_into("entry name", "Night set"));
    ASSERT_TRUE(click("Gig"));
    EXPECT_TRUE(wait_until([&] { return in_the_file().name == "Night set"; }, seconds(10)))
        << "the file holds the name \"" << in_the_file().name << "\"";

    ASSERT_TRUE(click("Night set"));
    EXPECT_TRUE(row_shows("entry tags", "club, drums, live"));
    ASSERT_TRUE(type_into("entry note", "for the club"));
    ASSERT_TRUE(quit());
    EXPECT_EQ(in_the_file().note, "for the club");
}

} // namespace
} // namespace padloom::e2e
