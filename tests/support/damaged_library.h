// Library files damaged the way disks and other programs damage them, made
// with SQLite itself: a garbled page of the b-tree that holds the kept bytes,
// and an entry row that fails its own check.
#pragma once

#include "library/sqlite_db.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <tl/expected.hpp>

namespace padloom::testing {

// Garbles the cell pointers of the leaf page holding the `index`-th row of
// the kept bytes (0 first, in id order). A bank's bytes fill a leaf of their
// own, so only the entries holding that bank lose it. The file must not be
// open elsewhere; its log is folded in first.
inline tl::expected<void, std::string> garble_content_leaf(const std::filesystem::path& path,
                                                           int index) {
    std::int64_t page = 0;
    std::int64_t page_size = 0;
    {
        auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadWrite);
        if (!db) return tl::unexpected(db.error().text);
        if (auto folded = db->execute("PRAGMA wal_checkpoint(TRUNCATE)"); !folded)
            return tl::unexpected(folded.error().text);
        const auto size = db->integer("PRAGMA page_size");
        if (!size) return tl::unexpected(size.error().text);
        page_size = *size;
        const auto leaves = db->integer(
            "SELECT count(*) FROM dbstat WHERE name = 'contents' AND pagetype = 'leaf'");
        const auto rows = db->integer("SELECT count(*) FROM contents");
        if (!leaves || !rows || *leaves != *rows)
            return tl::unexpected(std::string("the kept bytes do not have a leaf each"));
        auto leaf = db->prepare("SELECT pageno FROM dbstat WHERE name = 'contents' AND "
                                "pagetype = 'leaf' ORDER BY path LIMIT 1 OFFSET ?1");
        if (!leaf) return tl::unexpected(leaf.error().text);
        leaf->bind(1, std::int64_t{index});
        const auto found = leaf->step();
        if (!found || !*found) return tl::unexpected(std::string("no such leaf"));
        page = leaf->integer(0);
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Past the leaf's 8-byte header: the offsets of its cells.
    file.seekp((page - 1) * page_size + 8);
    const std::string garbage(8, '\xff');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    if (!file.flush()) return tl::unexpected(std::string("could not write the library"));
    return {};
}

// Gives the entry a kind its table's check refuses, as a program that ignores
// the checks may leave it.
inline tl::expected<void, std::string> break_entry_check(const std::filesystem::path& path,
                                                         std::int64_t id) {
    auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadWrite);
    if (!db) return tl::unexpected(db.error().text);
    if (auto done =
            db->execute("PRAGMA ignore_check_constraints = ON; UPDATE entries SET kind = 'lost' "
                        "WHERE id = " +
                        std::to_string(id));
        !done)
        return tl::unexpected(done.error().text);
    return {};
}

} // namespace padloom::testing
