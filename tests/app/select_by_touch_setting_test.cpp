// Select by touch is kept in the settings between runs.
#include "platform/settings.h"
#include "shell_fixture.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

class UnitMarks : public ::testing::Test {
  protected:
    ShellHarness shell; // saving marks the toolkit's settings as changed
    EditorApp& app = shell.app;
};

TEST_F(UnitMarks, SelectByTouchIsKeptBetweenRuns) {
    StoredSettings settings;
    app.select_by_touch = true;
    save_settings(app, std::nullopt, settings);
    EXPECT_EQ(settings.select_by_touch, "1");
    EXPECT_TRUE(select_by_touch_from(settings.select_by_touch));
    for (const char* stored : {"0", "", "true", "1 "})
        EXPECT_FALSE(select_by_touch_from(std::string(stored))) << stored;
    EXPECT_FALSE(select_by_touch_from(std::nullopt)) << "off by default";

    const StoredSettings read_back = parse_settings(settings_text(settings));
    EXPECT_EQ(read_back.select_by_touch, "1");
}

} // namespace
} // namespace padloom
