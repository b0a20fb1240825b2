// Libraries damaged by something other than Padloom, as the damaged-library
// fuzzer made them. Keeping a bank there is refused with a reason, or the
// bank kept loads back as it was kept, with its own slot names.
#include "library_image.h"

#include "library/library_service.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

// A copy of the fuzzers' small library, to damage.
std::filesystem::path library_copy(const char* name) {
    const auto folder = fuzzing::make_scratch_folder(name);
    const auto image = fuzzing::make_library_image(folder / "image.sqlite3");
    const auto path = folder / "library.sqlite3";
    if (!image || !replace_file(path, *image)) return {};
    return path;
}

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

// A bank unlike the library's own, with a name of its own in slot 16.
NamedBank fresh_bank() {
    NamedBank fresh = fuzzing::valid_unit_bank();
    fresh.presets[0].channel = 3;
    fresh.names = {};
    fresh.names[15] = "Mine";
    return fresh;
}

// Keeps `bank` in the library at `path`; fails the test when the library
// would not keep it and did not say why.
std::optional<std::pair<Kept, NamedBank>> keep_and_load(const std::filesystem::path& path,
                                                        const NamedBank& bank) {
    LibraryRunner runner(path);
    if (runner.opened().health == LibraryHealth::Failed) {
        EXPECT_FALSE(runner.opened().problem.empty());
        return std::nullopt;
    }
    EXPECT_NE(runner.store(), nullptr);
    if (runner.store() == nullptr) return std::nullopt;
    const auto kept = keep_bank(*runner.store(), bank, "New", library_now());
    if (!kept) {
        EXPECT_FALSE(kept.error().text.empty());
        return std::nullopt;
    }
    const auto loaded = load_bank(*runner.store(), kept->id);
    EXPECT_TRUE(loaded) << loaded.error().text;
    if (!loaded) return std::nullopt;
    return std::pair{*kept, *loaded};
}

// A leaf page of the kept bytes' table claims 255 cells it does not hold:
// SQLite then gave a new row the id of one it could no longer see, and the
// bank kept was taken as the bank already kept under that id.
TEST(DamagedLibrary, ABankKeptThereNeverLandsOnAnotherEntry) {
    const auto path = library_copy("padloom-damaged-tree-test");
    ASSERT_FALSE(path.empty());
    const std::int64_t leaf = last_leaf_of(path, "contents");
    ASSERT_GT(leaf, 1);
    {
        auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadOnly);
        ASSERT_TRUE(db);
        const auto page_size = db->integer("PRAGMA page_size");
        ASSERT_TRUE(page_size);
        auto bytes = read_whole_file(path);
        ASSERT_TRUE(bytes);
        // The leaf's header: 255 cells, content from 3263, cell pointers gone.
        const std::size_t at = static_cast<std::size_t>((leaf - 1) * *page_size);
        const std::array<std::uint8_t, 5> header{0xFF, 0x0C, 0xBF, 0xFF, 0xFF};
        ASSERT_LT(at + 4 + header.size(), bytes->size());
        std::copy(header.begin(), header.end(),
                  bytes->begin() + static_cast<std::ptrdiff_t>(at + 4));
        ASSERT_TRUE(replace_file(path, *bytes));
    }
    const NamedBank fresh = fresh_bank();
    const auto kept = keep_and_load(path, fresh);
    if (!kept) return;
    EXPECT_TRUE(kept->first.is_new) << "taken as entry " << kept->first.id;
    EXPECT_TRUE(kept->second.presets == fresh.presets) << "it loads as another bank";
}

// Another program removed the newest entry but not its slot names: the next
// bank kept took the removed entry's id, and with it those names, which also
// kept its own names out of their slots.
TEST(DamagedLibrary, ANewEntryTakesNoNamesLeftByARemovedOne) {
    const auto path = library_copy("padloom-damaged-rows-test");
    ASSERT_FALSE(path.empty());
    {
        // Without the file's own rule that an entry's rows go with it.
        auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadWrite);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute("PRAGMA foreign_keys = OFF; DELETE FROM entries WHERE id = "
                                "(SELECT max(entry_id) FROM slot_names)"));
    }
    const NamedBank fresh = fresh_bank();
    const auto kept = keep_and_load(path, fresh);
    if (kept) {
        EXPECT_EQ(kept->second.names, fresh.names);
    }
}

} // namespace
} // namespace padloom
