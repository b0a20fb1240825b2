// `padloom print` and `padloom names` on a drum-kit bank file, as a user runs them.
#include "print_fixture.h"

#include "process.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <string>

namespace padloom {
namespace {

// Runs the built program on a real bank file and judges it by exit status and by the files it
// leaves. SetUp writes the drum-kit bank as kit.syx, and padloom() starts the program with that
// folder as its configuration home. Outputs are then read back with pdfinfo, xmllint or as plain
// text. A command that is refused is expected to end with status 2.
class Commands : public testing::Test {
  protected:
    void SetUp() override {
        bank = scratch.path() / "kit.syx";
        write_bytes(bank, bank_to_syx(drum_kit_bank().presets));
    }
    int padloom(std::vector<std::string> args) {
        // args is taken by value, so putting the program in front leaves the caller's list alone.
        args.insert(args.begin(), PADLOOM_PROGRAM);
        // No settings of the user's: the naming is the default.
        return test_support::run_command(args, {"XDG_CONFIG_HOME=" + scratch.path().string()});
    }
    // GoogleTest builds a new fixture object for each test, so the bank and the outputs of one
    // test do not serve another.
    test_support::TempDir scratch;
    std::filesystem::path bank;
};

TEST_F(Commands, PrintWritesAPdfOfEveryPresetOrOne) {
    const auto all = scratch.path() / "all.pdf";
    ASSERT_EQ(padloom({"print", bank.string(), "--all", "-o", all.string(), "--paper", "letter"}),
              0);
    // Sixteen presets at two pages each, a drawing and a table, make 32.
    const PdfInfo info = pdf_info(all);
    EXPECT_EQ(info.pages, 32);
    EXPECT_EQ(info.size, "612 x 792 pts (letter)");

    const auto one = scratch.path() / "one.svg";
    ASSERT_EQ(padloom({"print", bank.string(), "--preset", "2", "-o", one.string()}), 0);
    EXPECT_TRUE(run_for_output({"xmllint", "--noout", "--nonet", one.string()}).ok);
    // --preset counts from 1, so 2 is the kit that starts at note 52, which General MIDI calls
    // Chinese Cymbal. Preset 1 ends at note 51 and would not contain that name.
    EXPECT_NE(read_text(one).find("Chinese Cymbal"), std::string::npos);
}

TEST_F(Commands, PrintRefusesWhatItCannotDo) {
    const auto out = scratch.path() / "out.pdf";
    // A whole bank needs --preset N or --all.
    EXPECT_EQ(padloom({"print", bank.string(), "-o", out.string()}), 2);
    EXPECT_EQ(
        padloom({"print", bank.string(), "--all", "-o", (scratch.path() / "out.png").string()}), 2);
    EXPECT_EQ(padloom({"print", bank.string(), "--all", "--paper", "a3", "-o", out.string()}), 2);
    EXPECT_EQ(padloom({"print", bank.string(), "--all", "--preset", "1", "-o", out.string()}), 2);
    EXPECT_EQ(
        padloom({"print", (scratch.path() / "missing.syx").string(), "--all", "-o", out.string()}),
        2);
    // Checked last, so it covers each refused command above that was given this path.
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Commands, NamesWritesMidnamAndReaper) {
    const auto midnam = scratch.path() / "kit.midnam";
    // Without --preset the midnam format takes the whole bank, including the ten presets whose
    // controls are all off, hence 16 modes.
    ASSERT_EQ(padloom({"names", bank.string(), "--format", "midnam", "-o", midnam.string()}), 0);
    EXPECT_TRUE(run_for_output({"xmllint", "--noout", "--nonet", midnam.string()}).ok);
    // Every preset of the bank, one mode each.
    EXPECT_EQ(
        run_for_output({"xmllint", "--xpath", "count(//CustomDeviceMode)", midnam.string()}).out,
        "16\n");
    const auto reaper = scratch.path() / "kit.txt";
    ASSERT_EQ(padloom({"names", bank.string(), "--preset", "1", "--format", "reaper", "-o",
                       reaper.string()}),
              0);
    // The leading line break pins the note number to the start of a line, after the heading.
    EXPECT_NE(read_text(reaper).find("\n36 Bass Drum 1\n"), std::string::npos);
    // REAPER's file holds one preset; a format of another name is refused.
    EXPECT_EQ(padloom({"names", bank.string(), "--format", "reaper", "-o", reaper.string()}), 2);
    EXPECT_EQ(padloom({"names", bank.string(), "--format", "cubase", "-o", reaper.string()}), 2);
}

} // namespace
} // namespace padloom
