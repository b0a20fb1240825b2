// What the program keeps between runs, read from and written to its own
// settings file.
#include "platform/settings.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;

// Nothing stored gives the default, C3 as 60. Once a text is stored, only exactly "1" means that;
// anything else, even an empty text, gives C4 as 60.
TEST(StoredNaming, TrueExactlyForTheTextOne) {
    EXPECT_EQ(naming_from_stored(std::nullopt), NoteNaming::C3Is60);
    EXPECT_EQ(naming_from_stored("1"), NoteNaming::C3Is60);
    for (const char* text : {"0", "1 ", " 1", "true", "", "11", "yes"})
        EXPECT_EQ(naming_from_stored(std::string(text)), NoteNaming::C4Is60) << '"' << text << '"';
}

class SettingsTest : public ::testing::Test {
  protected:
    ScratchDir scratch{"padloom-settings-"};
    const fs::path& dir = scratch.path;
};

TEST_F(SettingsTest, ReadsTheProgramsSection) {
    // Mixes line endings of both kinds and puts a foreign section first: neither may disturb the
    // values. The naming stays as raw text and is turned into a NoteNaming only by
    // naming_from_stored.
    const StoredSettings s = parse_settings("[Window][Debug##Default]\nPos=60,60\n\n"
                                            "[Padloom][Settings]\r\nc3_is_60=0\r\n"
                                            "window=10,20,1300,800\nright_panel_width=250.0\n"
                                            "view_scale=1.5\n");
    EXPECT_EQ(s.naming, "0");
    ASSERT_TRUE(s.window);
    EXPECT_EQ(*s.window, (WindowGeometry{10, 20, 1300, 800}));
    EXPECT_EQ(s.right_panel_width, 250.0f);
    EXPECT_EQ(s.view_scale, 1.5f);
}

TEST_F(SettingsTest, ValueWithASpaceIsKeptAsStored) {
    // Trimming the space would turn "1 " into "1" and so change the naming from C4 to C3.
    const StoredSettings s = parse_settings("[Padloom][Settings]\nc3_is_60=1 \n");
    EXPECT_EQ(s.naming, "1 ");
    EXPECT_EQ(naming_from_stored(s.naming), NoteNaming::C4Is60);
}

TEST_F(SettingsTest, DamagedTextGivesDefaults) {
    // Covers wrong counts of numbers, numbers too large for an int, values out of range, trailing
    // letters, leading spaces and wrong or missing headings. Texts with a NUL inside are given a
    // length, since a string made from the literal alone would end at the first NUL. A NUL after
    // c3_is_60=0 drops the value, unlike the trailing space above, which is kept.
    const std::string cases[] = {
        "[Padloom][Settings]\nwindow=abc\nright_panel_width=nan\nview_scale=nan\n",
        "[Padloom][Settings]\nwindow=1,2,-5,7\nright_panel_width=12px\nview_scale=3\n",
        "[Padloom][Settings]\nwindow=1,2,3\nright_panel_width=\nview_scale=0.5\n",
        "[Padloom][Settings]\nwindow=1,2,99999999999,7\nwindow=1,2,3,4,5\nview_scale=1e9\n",
        "[Padloom][Settings]\nwindow= 1,2,3,4\nright_panel_width=-1\nview_scale= 1\n",
        std::string("[Padloom][Sett\0ings]\n\xff\xfe=\x01\n[[[\n=\n", 30),
        std::string("[Padloom][Settings]\nc3_is_60=0\0\n", 32),
        "[Padloom]\nc3_is_60=0\n",
        "[Other][Settings]\nc3_is_60=0\n",
        "c3_is_60=0\n",
    };
    // Compares the whole struct, so a single damaged value getting through fails the case.
    for (const std::string& text : cases) EXPECT_EQ(parse_settings(text), StoredSettings{}) << text;
}

// Each number of a stored window place is checked on its own, at both ends of its range.
TEST_F(SettingsTest, WindowPlaceIsKeptOnlyInsideItsRange) {
    struct Case {
        const char* text;
        std::optional<WindowGeometry> read;
    };
    // The position may run from -32768 to 32768 and the size from 1 to 32768, ends included. One
    // number outside drops the whole place, not just that number. -2147483648 is there because an
    // int cannot hold its absolute value, so a range check built on abs would go wrong on it.
    const Case cases[] = {
        {"32768,-32768,32768,32768", WindowGeometry{32768, -32768, 32768, 32768}},
        {"-32768,32768,1,1", WindowGeometry{-32768, 32768, 1, 1}},
        {"32769,0,900,600", std::nullopt},
        {"-32769,0,900,600", std::nullopt},
        {"0,32769,900,600", std::nullopt},
        {"0,-32769,900,600", std::nullopt},
        {"-2147483648,0,900,600", std::nullopt},
        {"0,-2147483648,900,600", std::nullopt},
        {"2147483647,0,900,600", std::nullopt},
        {"0,2147483647,900,600", std::nullopt},
        {"0,0,32769,600", std::nullopt},
        {"0,0,900,32769", std::nullopt},
        {"0,0,0,600", std::nullopt},
        {"0,0,900,0", std::nullopt},
        {"0,0,-2147483648,600", std::nullopt},
        {"0,0,900,-2147483648", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            parse_settings(std::string("[Padloom][Settings]\nwindow=") + c.text + "\n").window,
            c.read)
            << c.text;
}

TEST_F(SettingsTest, WrittenTextReadsBackTheSame) {
    StoredSettings stored;
    stored.naming = "0";
    stored.window = WindowGeometry{-5, 6, 1000, 700};
    // 222 and 1.25 are exact in binary, so comparing for equality after the trip through text is
    // fair.
    stored.right_panel_width = 222.0f;
    stored.view_scale = 1.25f;
    EXPECT_EQ(parse_settings(settings_text(stored)), stored);
    EXPECT_EQ(settings_text(StoredSettings{}), "[Padloom][Settings]\n");
}

TEST_F(SettingsTest, WrittenSettingsComeBackAtTheNextStart) {
    // Neither "new-folder" nor "Padloom" exists yet, so writing has to create more than one level.
    const fs::path file = dir / "new-folder" / "Padloom" / SETTINGS_FILE_NAME;
    StoredSettings settings;
    {
        ShellHarness shell;
        shell.app.naming = NoteNaming::C4Is60;
        shell.app.right_panel_width = 222.0f;
        // Takes the naming and panel width from the app and the place from the argument into
        // settings; the file is written by the separate call below.
        save_settings(shell.app, WindowGeometry{5, 6, 1000, 700}, settings);
        EXPECT_EQ(settings.naming, "0");
        ASSERT_TRUE(write_settings_file(file, settings)) << "the folder is created";
    }
    // Read after the block has ended the first shell, so nothing but the file carries the values
    // over.
    const StoredSettings again = load_settings_file(file);
    EXPECT_EQ(again.naming, "0");
    EXPECT_EQ(again.window, (WindowGeometry{5, 6, 1000, 700}));
    EXPECT_EQ(again.right_panel_width, 222.0f);
}

TEST_F(SettingsTest, ForeignSectionsAreDroppedAtTheNextSave) {
    const fs::path file = dir / SETTINGS_FILE_NAME;
    // The temporary stream closes at the end of the statement, so the whole text is in the file
    // before it is loaded.
    std::ofstream(file) << "[Window][Debug##Default]\nPos=60,60\n\n[Table][0x00000001,-1]\n"
                           "Column 0 Width=4\n\n[Padloom][Settings]\nc3_is_60=0\nfuture=1\n";
    const StoredSettings stored = load_settings_file(file);
    ASSERT_TRUE(write_settings_file(file, stored));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The unknown key future=1 goes too, though it stands in the program's own section: only what
    // StoredSettings holds is written back.
    EXPECT_EQ(text, "[Padloom][Settings]\nc3_is_60=0\n");
}

// Settings files that once crashed or stalled the start, or could: each gives the
// defaults, or only the program's own values where it holds them, at once.
struct DamagedFile {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores, as GoogleTest requires.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*make)(const fs::path& file);
    std::optional<std::string> naming; // what is read back
};

// Binary mode keeps the bytes as given, and the file is closed on return, so a row may resize it
// straight after.
void write_text(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// The last column is the only value expected back; all others must be defaults. The FIFO is a trap
// for a plain open: opening one for reading waits until somebody opens it for writing.
const DamagedFile DAMAGED_FILES[] = {
    {"Empty", [](const fs::path& f) { write_text(f, ""); }, std::nullopt},
    {"NulBytes", [](const fs::path& f) { write_text(f, std::string(4096, '\0')); }, std::nullopt},
    {"NulBeforeTheSection",
     [](const fs::path& f) {
         // The length 34 counts the NULs: 3 bytes before the heading, 20 for its line and 11 for
         // the value's line.
         write_text(f, std::string("\0\0\n[Padloom][Settings]\nc3_is_60=0\n", 34));
     },
     "0"},
    {"TableWithHugeColumnCount",
     [](const fs::path& f) { write_text(f, "[Table][0x00000001,2000000000]\nColumn 0 Width=4\n"); },
     std::nullopt},
    {"TableWithNegativeColumnCount",
     [](const fs::path& f) { write_text(f, "[Table][0x00000001,-1]\nColumn 0 Width=4\n"); },
     std::nullopt},
    {"HundredThousandWindowSections",
     [](const fs::path& f) {
         // About 3.4 MB of foreign sections before the program's own, which must still be found:
         // its "0" is expected back.
         std::string text;
         for (int i = 0; i < 100000; ++i)
             text += "[Window][W" + std::to_string(i) + "]\nPos=0,0\nSize=9,9\n";
         write_text(f, text + "[Padloom][Settings]\nc3_is_60=0\n");
     },
     "0"},
    {"HundredMegabytes",
     [](const fs::path& f) {
         // Begins with a valid section, then is stretched with zeros to 104857600 bytes. Defaults
         // are expected all the same, so a file this large must not be read even for its good
         // start.
         write_text(f, "[Padloom][Settings]\nc3_is_60=0\n");
         fs::resize_file(f, std::uintmax_t{100} << 20);
     },
     std::nullopt},
    {"LinkToDevNull", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }, std::nullopt},
    {"FifoWithoutWriter", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
     std::nullopt},
    {"Folder", [](const fs::path& f) { fs::create_directories(f); }, std::nullopt},
    {"Missing", [](const fs::path&) {}, std::nullopt},
};

class DamagedSettingsFile : public ::testing::TestWithParam<DamagedFile> {
  protected:
    ScratchDir scratch{"padloom-damaged-"};
};

TEST_P(DamagedSettingsFile, GivesTheDefaultsAndTheProgramStarts) {
    const fs::path file = scratch.path / SETTINGS_FILE_NAME;
    GetParam().make(file);
    const auto started = std::chrono::steady_clock::now();
    const StoredSettings stored = load_settings_file(file);
    // Not a speed target (bench_settings measures that), only a guard against a stall.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Only the naming is filled in, so the comparison also proves that no window, width or scale
    // was taken from the damaged file.
    StoredSettings expected;
    expected.naming = GetParam().naming;
    EXPECT_EQ(stored, expected);

    // Starts the app with what was read, so a value that loads but upsets the first frame is
    // caught as well.
    ShellHarness shell(stored.naming);
    shell.checked_frame();
    EXPECT_EQ(shell.app.naming, naming_from_stored(expected.naming));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedSettingsFile, ::testing::ValuesIn(DAMAGED_FILES),
                         [](const auto& info) { return std::string(info.param.name); });

// A row of a table is named "Test/Row": its scratch folder is still one folder
// in the temporary folder, gone with it.
TEST_P(DamagedSettingsFile, LeavesNoFolderBehind) {
    fs::path made;
    {
        const ScratchDir another{"padloom-scratch-"};
        // Copied out because the folder's owner is destroyed at the end of the block, and the path
        // is needed afterwards to see that the folder went too.
        made = another.path;
    }
    EXPECT_EQ(made.parent_path(), fs::temp_directory_path());
    EXPECT_FALSE(fs::exists(made));
}

TEST_F(SettingsTest, ChoosingC3WritesOne) {
    ShellHarness shell(std::string("true"));
    EXPECT_EQ(shell.app.naming, NoteNaming::C4Is60);
    StoredSettings settings;
    // Holds the same odd text the shell was started with. Saving must replace it with the "1" that
    // reads back as C3.
    settings.naming = "true";
    shell.app.naming = NoteNaming::C3Is60;
    save_settings(shell.app, std::nullopt, settings);
    EXPECT_EQ(settings.naming, "1");
}

TEST_F(SettingsTest, ChangesMarkTheSettingsForTheNextSave) {
    ShellHarness shell;
    StoredSettings settings;
    // A reference to the live context, so each check below sees the timer as the save just before
    // left it.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // ImGui starts SettingsDirtyTimer at this rate when settings are marked as changed. No frame
    // runs in this test, so the timer does not count down and can be compared with 30.
    ImGui::GetIO().IniSavingRate = 30.0f;
    save_settings(shell.app, std::nullopt, settings);
    EXPECT_FLOAT_EQ(g.SettingsDirtyTimer, 30.0f);

    // Set back by hand so that the next save shows whether it starts the timer again. It must not,
    // since settings already equals the app's state.
    ImGui::GetCurrentContext()->SettingsDirtyTimer = 0.0f;
    save_settings(shell.app, std::nullopt, settings);
    EXPECT_EQ(g.SettingsDirtyTimer, 0.0f) << "nothing changed";
    shell.app.naming = NoteNaming::C4Is60;
    save_settings(shell.app, std::nullopt, settings);
    EXPECT_GT(g.SettingsDirtyTimer, 0.0f);
}

TEST_F(SettingsTest, FolderFollowsXdgConfigHome) {
    const char* before = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may make the pointer from getenv invalid. After this, before
    // only tells whether the variable was set at all.
    const std::string saved = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg-test", 1);
    EXPECT_EQ(settings_folder(), fs::path("/tmp/cfg-test/Padloom"));
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored
    // With the relative value ignored, the folder falls back to Padloom inside .config.
    const std::optional<fs::path> home = settings_folder();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->filename(), "Padloom");
    EXPECT_EQ(home->parent_path().filename(), ".config");
    // The environment belongs to the whole process, so later tests would see the changed value. A
    // variable that was unset is removed again, not left empty.
    if (before)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace padloom
