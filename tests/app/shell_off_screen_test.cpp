// "Print sheet…" and "Export note names…" from the toolbar, through a file
// dialog that answers frames later, as a person takes time to choose.
#include "platform/off_screen_maker.h"
#include "print_fixture.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace padloom {
namespace {

namespace fs = std::filesystem;

class OffScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const NamedBank kit = drum_kit_bank();
        app.bank = kit.presets;
        app.slot_names = kit.names;
        app.bank_loaded = true;
        app.selected_preset = 1; // preset 2: notes 52-67
        app.make_off_screen = off_screen_maker();
        // Keeps each answer back until answer() is called, so a test can look at the app while the
        // dialog is open.
        shell.chooser->hold = true;
        // The toolbar has to be drawn before its buttons can be clicked.
        for (int i = 0; i < 3; ++i) shell.checked_frame();
    }

    // Clicks the toolbar's button, lets the dialog stay open a few frames, then answers `path`.
    void choose(const char* button, const fs::path& path) {
        // The answer is queued before the click and released by answer(); one more frame lets the
        // app act on it. The path must not exist yet, so each call needs a new one. A failed
        // ASSERT here leaves only this helper, and the calling test goes on.
        shell.chooser->answers.push_back(path);
        ASSERT_TRUE(shell.gui.click(app, button)) << button;
        for (int i = 0; i < 5; ++i) shell.checked_frame();
        ASSERT_TRUE(app.file_question) << "the dialog is still open";
        EXPECT_FALSE(fs::exists(path)) << "nothing written before the answer";
        shell.chooser->answer();
        shell.checked_frame();
        EXPECT_FALSE(app.file_question);
    }

    ScratchDir scratch{"padloom-off-screen-"};
    ShellHarness shell;
    EditorApp& app = shell.app;
};

TEST_F(OffScreenTest, PrintSheetSavesTheSelectedPresetsDrawingAndTable) {
    const fs::path path = scratch.path / "sheet.pdf";
    choose("Print sheet\u2026", path);
    EXPECT_EQ(app.status_text, "Saved " + path.string());
    EXPECT_EQ(app.status_tone, StatusTone::Success);
    EXPECT_EQ(pdf_info(path).pages, 2);
    // The "-" makes pdftotext write to standard output, where the text is captured. The preset's
    // notes run from 52 to 67; with C3 as 60, 52 is eight semitones below, E2, and 67 is seven
    // above, G3.
    const Ran text = run_for_output({"pdftotext", path.string(), "-"});
    ASSERT_TRUE(text.ok);
    for (const char* expected : {"Preset 2", "Chinese Cymbal", "High Agogo", "E2", "G3"})
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected;
}

TEST_F(OffScreenTest, ExportNoteNamesSavesAMidnamOfEveryPresetOrReapersOfTheSelectedOne) {
    const fs::path midnam = scratch.path / "kit.midnam";
    choose("Export note names\u2026", midnam);
    EXPECT_EQ(app.status_text, "Saved " + midnam.string());
    // Without a validating option xmllint checks only that the file is well formed, and --nonet
    // keeps it from fetching a DTD.
    EXPECT_TRUE(run_for_output({"xmllint", "--noout", "--nonet", midnam.string()}).ok);
    EXPECT_EQ(
        run_for_output({"xmllint", "--xpath", "count(//CustomDeviceMode)", midnam.string()}).out,
        "16\n");

    // The same button serves both formats: the ending of the chosen name decides which is written.
    const fs::path reaper = scratch.path / "kit.txt";
    choose("Export note names\u2026", reaper);
    const std::string text = read_text(reaper);
    EXPECT_TRUE(text.starts_with("# Preset 2, note names")) << text;
    EXPECT_NE(text.find("\n52 Chinese Cymbal\n"), std::string::npos) << text;
    // Note 36 lies outside the selected preset's 52 to 67. The newline before and the space after
    // match it only as a whole number at the start of a line.
    EXPECT_EQ(text.find("\n36 "), std::string::npos) << "only the selected preset";
}

// A name the maker cannot make says so on the status line and writes nothing;
// a cancelled dialog changes nothing.
TEST_F(OffScreenTest, AnUnknownEndingOrACancelWritesNothing) {
    const fs::path png = scratch.path / "sheet.png";
    choose("Print sheet\u2026", png);
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
    EXPECT_EQ(app.status_text,
              "Could not print the sheet: sheet.png: a sheet is a .pdf or .svg file.");
    EXPECT_FALSE(fs::exists(png));

    // A marker text: if it is still there at the end, the cancelled dialog reported nothing.
    app.status_text = "before";
    // Not done through choose(), which would queue a path. The earlier answer is used up, so the
    // queue is empty here.
    ASSERT_TRUE(shell.gui.click(app, "Export note names\u2026"));
    shell.checked_frame();
    shell.chooser->answer(); // no answer left: cancelled
    shell.checked_frame();
    EXPECT_FALSE(app.file_question);
    EXPECT_EQ(app.status_text, "before");
    EXPECT_TRUE(fs::is_empty(scratch.path));
}

TEST_F(OffScreenTest, NeitherIsOfferedWithoutABank) {
    app.bank_loaded = false;
    shell.checked_frame();
    const auto button = find_exposed("Print sheet\u2026");
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->enabled);
    // Called directly as well, past the disabled button: the functions themselves must refuse to
    // open a dialog without a bank.
    print_sheet(app);
    export_note_names(app);
    EXPECT_FALSE(app.file_question);
}

} // namespace
} // namespace padloom
