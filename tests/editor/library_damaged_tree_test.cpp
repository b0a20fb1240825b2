// A library whose table of kept bytes is damaged below SQLite's own records
// (a leaf page of the table claiming 255 cells it does not hold, as the
// damaged-library fuzzer made it): SQLite then gives a new row the id of one
// it can no longer see, and a bank kept there was taken as the bank already
// kept under that id. Keeping into such a file is refused with a reason, or
// the bank kept loads back as it was kept.
#include "library_image.h"

#include "editor/library_service.h"

#include <gtest/gtest.h>

#include <fstream>

namespace padloom {
namespace {

// The page of the table's b-tree that holds its last rows.
std::int64_t last_leaf_of(const std::filesystem::path& path, const char* table) {
    auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadOnly);
    if (!db) return 0;
    auto page = db->prepare("SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = 'leaf' "
                            "ORDER BY path DESC LIMIT 1");
    if (!page) return 0;
    page->bind(1, std::string_view(table));
    const auto row = page->step();
    return row && *row ? page->integer(0) : 0;
}

TEST(DamagedLibrary, ABankKeptThereNeverLandsOnAnotherEntry) {
    const auto folder = fuzzing::make_scratch_folder("padloom-damaged-tree-test");
    const auto image = fuzzing::make_library_image(folder / "image.sqlite3");
    ASSERT_TRUE(image) << image.error();
    const auto path = folder / "library.sqlite3";
    ASSERT_TRUE(replace_file(path, *image));
    const std::int64_t leaf = last_leaf_of(path, "contents");
    ASSERT_GT(leaf, 1);
    {
        auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadOnly);
        ASSERT_TRUE(db);
        const auto page_size = db->integer("PRAGMA page_size");
        ASSERT_TRUE(page_size);
        std::vector<std::uint8_t> bytes = *image;
        // The leaf's header: 255 cells, content from 3263, cell pointers gone.
        const std::size_t at = static_cast<std::size_t>((leaf - 1) * *page_size);
        const std::array<std::uint8_t, 5> header{0xFF, 0x0C, 0xBF, 0xFF, 0xFF};
        ASSERT_LT(at + 4 + header.size(), bytes.size());
        std::copy(header.begin(), header.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        ASSERT_TRUE(replace_file(path, bytes));
    }

    LibraryRunner runner(path);
    if (runner.opened().health == LibraryHealth::Failed) {
        EXPECT_FALSE(runner.opened().problem.empty());
        return;
    }
    ASSERT_NE(runner.store(), nullptr);
    NamedBank fresh = fuzzing::valid_unit_bank();
    fresh.presets[0].channel = 3;
    const auto kept = keep_bank(*runner.store(), fresh, "New", library_now());
    if (!kept) {
        EXPECT_FALSE(kept.error().empty());
        return;
    }
    EXPECT_TRUE(kept->is_new) << "taken as entry " << kept->id;
    const auto loaded = load_bank(*runner.store(), kept->id);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->presets == fresh.presets) << "it loads as another bank";
}

} // namespace
} // namespace padloom
