// The widget list that scripted sessions read: one line per widget, whatever
// the texts on screen hold.
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace padloom {
namespace {

// Feeds line breaks and tabs through a port name and an error, then checks the list as a reader
// would split it: lines first, then tabs.
TEST(ExposedItemsText, OneLineOfSixFieldsPerWidgetEvenForTextsWithBreaks) {
    ShellHarness shell;
    shell.events.send(event::Connected{"Trigger\tFinger"});
    shell.events.send(event::Error{"The unit said:\r\nno\tway"});
    shell.checked_frame();
    // The lookup by the unchanged text shows that the item itself keeps its breaks; they are
    // replaced only when the list is written out as text.
    ASSERT_TRUE(find_exposed("The unit said:\r\nno\tway")) << "the status line is exposed";

    const std::string text = exposed_items_text();
    std::istringstream lines(text);
    std::string line;
    std::size_t count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // Six fields need exactly five separators, so a tab left in a text would make a sixth and
        // shift the fields after it.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 5) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
    // A newline left inside a text would split one widget over two lines and raise this count
    // above the number of items.
    EXPECT_EQ(count, exposed_items().size());
    // Each break character becomes one space: "\r\n" gives two and "\t" gives one, hence the
    // double space after the colon.
    EXPECT_NE(text.find("status\tThe unit said:  no way\t"), std::string::npos);
}

// The list's line for the widget named `name`, split at its tabs.
std::vector<std::string> line_of(const std::string& text, std::string_view name) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t')) fields.push_back(field);
        // The second field is the name. The first match wins, and an unknown name gives an empty
        // vector, so callers check the size or use at() before relying on a field.
        if (fields.size() > 1 && fields[1] == name) return fields;
    }
    return {};
}

// A script clicks where the list says: in the window's pixels, with the
// content and View scales applied (the frame's pixels per point).
TEST(ExposedItemsText, RectanglesAreInWindowPixels) {
    ShellHarness shell;
    for (const float scale : {1.0f, 1.5f, 2.0f}) {
        ImGui::GetIO().DisplayFramebufferScale = ImVec2(scale, scale);
        shell.checked_frame();
        const ExposedItem connect = shell.item("Connect");
        const std::vector<std::string> fields = line_of(exposed_items_text(), "Connect");
        ASSERT_GE(fields.size(), 3u);
        std::istringstream box(fields[2]);
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        box >> x0 >> y0 >> x1 >> y1;
        // The item's corners stay in points while the list's are multiplied: at scale 1.5 an edge
        // at 10 points must be listed as 15. The tolerance of 0.06 admits a value rounded to one
        // decimal, which is off by at most 0.05.
        EXPECT_NEAR(x0, connect.x0 * scale, 0.06f) << scale;
        EXPECT_NEAR(y0, connect.y0 * scale, 0.06f) << scale;
        EXPECT_NEAR(x1, connect.x1 * scale, 0.06f) << scale;
        EXPECT_NEAR(y1, connect.y1 * scale, 0.06f) << scale;
    }
}

// Rows scrolled out of the preset list are listed, as not visible.
TEST(ExposedItemsText, ScrolledOutWidgetsAreNotVisible) {
    ShellHarness shell;
    ImGui::GetIO().DisplaySize = ImVec2(900, 400);
    shell.checked_frame();
    shell.checked_frame();
    EXPECT_TRUE(shell.item("Preset 1").visible);
    EXPECT_FALSE(shell.item("Preset 16").visible) << "below the panel's bottom edge";
    EXPECT_TRUE(shell.item("Connect").visible);

    ImGuiWindow* list = ImGui::FindWindowByName("##left_panel");
    ASSERT_TRUE(list);
    // Far more than the list's height: the toolkit clamps it to the end of the scroll range and
    // applies it when the window next begins, so frames must follow before the items are looked
    // up.
    ImGui::SetScrollY(list, 10000.0f);
    shell.checked_frame();
    shell.checked_frame();
    EXPECT_FALSE(shell.item("Preset 1").visible) << "above the panel's top edge";
    EXPECT_TRUE(shell.item("Preset 16").visible);
    // The fifth field carries the visible flag as "0" or "1"; at() throws if the row is absent
    // from the list.
    EXPECT_EQ(line_of(exposed_items_text(), "Preset 1").at(4), "0");
    EXPECT_EQ(line_of(exposed_items_text(), "Preset 16").at(4), "1");
}

// A hover text is listed while it shows, and only then.
TEST(ExposedItemsText, HoverTextsAreListedWhileShown) {
    ShellHarness shell;
    shell.checked_frame();
    const auto hover_shown = [] {
        for (const ExposedItem& item : exposed_items())
            if (item.role == "hover") return true;
        return false;
    };
    EXPECT_FALSE(hover_shown());
    const ExposedItem connect = shell.item("Connect");
    shell.gui.move_to(ImVec2((connect.x0 + connect.x1) / 2, (connect.y0 + connect.y1) / 2));
    for (int f = 0; f < 4; ++f) shell.checked_frame();
    ASSERT_TRUE(hover_shown());
    for (const ExposedItem& item : exposed_items())
        if (item.role == "hover") {
            EXPECT_FALSE(item.name.empty());
            EXPECT_TRUE(item.visible);
        }
    shell.gui.move_to(ImVec2(5, 700));
    for (int f = 0; f < 2; ++f) shell.checked_frame();
    EXPECT_FALSE(hover_shown());
}

// The file is replaced whole, never rewritten while the list stays the same.
TEST(ExposedItemsFile, RewrittenWholeOnlyWhenTheListChanged) {
    ScratchDir scratch("padloom-widgets-");
    const std::filesystem::path file = scratch.path / "widgets.txt";
    ShellHarness shell;
    ExposedItemsFile published(file);
    shell.checked_frame();
    shell.checked_frame(); // the layout settles
    // The first publish creates the file whose inode the later checks compare with. Publishing
    // before the layout settles could let a moved widget count as a change.
    published.publish();
    struct stat first {};
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    for (int f = 0; f < 3; ++f) {
        shell.checked_frame();
        published.publish();
    }
    struct stat same {};
    ASSERT_EQ(::stat(file.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, first.st_ino) << "an unchanged list is not written again";

    shell.events.send(event::Status{"Something new"});
    shell.checked_frame();
    published.publish();
    struct stat changed {};
    ASSERT_EQ(::stat(file.c_str(), &changed), 0);
    // A rewrite in place would keep the inode. With a rename the new file exists beside the old
    // one until it takes its name, so the two numbers must differ.
    EXPECT_NE(changed.st_ino, first.st_ino) << "replaced by rename";
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // No frame runs between the publish and this comparison, so the list in memory is still the
    // one that was published.
    EXPECT_EQ(text, exposed_items_text());
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.path))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}

} // namespace
} // namespace padloom
