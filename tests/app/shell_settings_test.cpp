// What the program keeps between runs, read from and written to ImGui's
// settings text.
#include "app/platform/settings.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;

TEST(StoredNaming, TrueExactlyForTheTextOne) {
    EXPECT_TRUE(c3_is_60_from(std::nullopt));
    EXPECT_TRUE(c3_is_60_from("1"));
    for (const char* text : {"0", "1 ", " 1", "true", "", "11", "yes"})
        EXPECT_FALSE(c3_is_60_from(std::string(text))) << '"' << text << '"';
}

class SettingsTest : public ::testing::Test {
  protected:
    // Reads `text` in a fresh context, as at start-up.
    static StoredSettings read(const std::string& text) {
        HeadlessGui gui;
        StoredSettings settings;
        register_settings_handler(settings);
        ImGui::LoadIniSettingsFromMemory(text.data(), text.size());
        return settings;
    }

    ScratchDir scratch{"padloom-settings-"};
    const fs::path& dir = scratch.path;
};

TEST_F(SettingsTest, ReadsTheProgramsSection) {
    const StoredSettings s = read("[Window][Debug##Default]\nPos=60,60\n\n"
                                  "[Padloom][Settings]\nc3_is_60=0\nwindow=10,20,1300,800\n"
                                  "right_panel_width=250.0\n");
    EXPECT_EQ(s.c3_is_60, "0");
    ASSERT_TRUE(s.window);
    EXPECT_EQ(*s.window, (WindowGeometry{10, 20, 1300, 800}));
    EXPECT_EQ(s.right_panel_width, 250.0f);
}

TEST_F(SettingsTest, ValueWithASpaceIsKeptAsStored) {
    const StoredSettings s = read("[Padloom][Settings]\nc3_is_60=1 \n");
    EXPECT_EQ(s.c3_is_60, "1 ");
    EXPECT_FALSE(c3_is_60_from(s.c3_is_60));
}

TEST_F(SettingsTest, DamagedTextGivesDefaults) {
    const std::string cases[] = {
        "[Padloom][Settings]\nwindow=abc\nright_panel_width=nan\n",
        "[Padloom][Settings]\nwindow=1,2,-5,7\nright_panel_width=12px\n",
        "[Padloom][Settings]\nwindow=1,2,3\nright_panel_width=\n",
        "[Padloom][Settings]\nwindow=1,2,99999999999,7\n",
        std::string("[Padloom][Sett\0ings]\n\xff\xfe=\x01\n[[[\n=\n", 30),
        "[Padloom]\nc3_is_60=0\n",
        "[Other][Settings]\nc3_is_60=0\n",
    };
    for (const std::string& text : cases) {
        const StoredSettings s = read(text);
        EXPECT_FALSE(s.window) << text;
        EXPECT_FALSE(s.right_panel_width) << text;
        EXPECT_FALSE(s.c3_is_60) << text;
    }
}

TEST_F(SettingsTest, WrittenSettingsComeBackAtTheNextStart) {
    const fs::path file = dir / "new-folder" / "Padloom" / SETTINGS_FILE_NAME;
    {
        ShellHarness shell;
        StoredSettings settings;
        register_settings_handler(settings);
        shell.app.c3_is_60 = false;
        shell.app.right_panel_width = 222.0f;
        save_settings(shell.app, WindowGeometry{5, 6, 1000, 700}, settings);
        EXPECT_EQ(settings.c3_is_60, "0");
        ASSERT_TRUE(write_settings_file(file)) << "the folder is created";
    }
    HeadlessGui gui;
    StoredSettings again;
    register_settings_handler(again);
    load_settings_file(file);
    EXPECT_EQ(again.c3_is_60, "0");
    EXPECT_EQ(again.window, (WindowGeometry{5, 6, 1000, 700}));
    EXPECT_EQ(again.right_panel_width, 222.0f);
}

TEST_F(SettingsTest, ChoosingC3WritesOne) {
    ShellHarness shell(std::string("true"));
    EXPECT_FALSE(shell.app.c3_is_60);
    StoredSettings settings;
    settings.c3_is_60 = "true";
    shell.app.c3_is_60 = true;
    save_settings(shell.app, std::nullopt, settings);
    EXPECT_EQ(settings.c3_is_60, "1");
}

TEST_F(SettingsTest, ChangesMarkTheSettingsForTheNextSave) {
    ShellHarness shell;
    StoredSettings settings;
    register_settings_handler(settings);
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGui::GetIO().IniSavingRate = 30.0f;
    save_settings(shell.app, std::nullopt, settings);
    EXPECT_FLOAT_EQ(g.SettingsDirtyTimer, 30.0f);

    ImGui::GetCurrentContext()->SettingsDirtyTimer = 0.0f;
    save_settings(shell.app, std::nullopt, settings);
    EXPECT_EQ(g.SettingsDirtyTimer, 0.0f) << "nothing changed";
    shell.app.c3_is_60 = false;
    save_settings(shell.app, std::nullopt, settings);
    EXPECT_GT(g.SettingsDirtyTimer, 0.0f);
}

TEST_F(SettingsTest, MissingOrUnreadableFilesGiveDefaults) {
    fs::create_directories(dir / "a-folder");
    for (const fs::path& file : {dir / "missing.ini", dir / "a-folder"}) {
        HeadlessGui gui;
        StoredSettings settings;
        register_settings_handler(settings);
        load_settings_file(file);
        EXPECT_EQ(settings, StoredSettings{}) << file;
    }
}

TEST_F(SettingsTest, FolderFollowsXdgConfigHome) {
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = before ? before : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg-test", 1);
    EXPECT_EQ(settings_folder(), fs::path("/tmp/cfg-test/Padloom"));
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1); // not absolute: ignored
    const std::optional<fs::path> home = settings_folder();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->filename(), "Padloom");
    EXPECT_EQ(home->parent_path().filename(), ".config");
    if (before)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace padloom
