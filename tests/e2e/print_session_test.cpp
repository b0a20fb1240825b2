// The printed sheet and the note names from the real window, through the
// desktop's own file dialogs, of the presets just read from the unit.
#include "print_fixture.h"
#include "session_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace padloom::e2e {
namespace {

TEST_F(Session, PrintSheetAndNoteNamesThroughTheDesktopsDialogs) {
    start_unit(dir_.path() / "unit-start.syx");
    start_app();
    ASSERT_TRUE(status_starts("Connected to ", seconds(15)));
    ASSERT_TRUE(click("Read from unit"));
    ASSERT_TRUE(status_becomes("Read all 16 presets.", seconds(20)));
    // Preset 10 plays notes 56-71 on channel 10: General MIDI's drums.
    ASSERT_TRUE(click("Preset 10"));

    const std::filesystem::path sheet = dir_.path() / "sheet.pdf";
    ASSERT_TRUE(click("Print sheet\u2026"));
    ASSERT_TRUE(use_file_dialog("Print sheet to PDF or SVG", sheet));
    ASSERT_TRUE(status_becomes("Saved " + sheet.string(), seconds(10)));
    EXPECT_EQ(pdf_info(sheet).pages, 2);
    const Ran text = run_for_output({"pdftotext", sheet.string(), "-"});
    for (const char* expected : {"Preset 10", "Channel 10", "Cowbell", "Short Whistle"})
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected;

    const std::filesystem::path names = dir_.path() / "unit.midnam";
    ASSERT_TRUE(click("Export note names\u2026"));
    ASSERT_TRUE(use_file_dialog("Export note names", names));
    ASSERT_TRUE(status_becomes("Saved " + names.string(), seconds(10)));
    EXPECT_TRUE(run_for_output({"xmllint", "--noout", "--nonet", names.string()}).ok);
    EXPECT_EQ(run_for_output({"xmllint", "--xpath",
                              "string(//NoteNameList[@Name='Preset 10 notes']/Note[1]/@Name)",
                              names.string()})
                  .out,
              "Cowbell\n");
    ASSERT_TRUE(close_app());
}

} // namespace
} // namespace padloom::e2e
