// The widget list that scripted sessions read: one line per widget, whatever
// the texts on screen hold.
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace padloom {
namespace {

TEST(ExposedItemsText, OneLineOfFiveFieldsPerWidgetEvenForTextsWithBreaks) {
    ShellHarness shell;
    shell.events.send(event::Connected{"Trigger\tFinger"});
    shell.events.send(event::Error{"The unit said:\r\nno\tway"});
    shell.checked_frame();
    ASSERT_TRUE(find_exposed("The unit said:\r\nno\tway")) << "the status line is exposed";

    const std::string text = exposed_items_text();
    std::istringstream lines(text);
    std::string line;
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
    EXPECT_EQ(count, exposed_items().size());
    EXPECT_NE(text.find("status\tThe unit said:  no way\t"), std::string::npos);
}

} // namespace
} // namespace padloom
