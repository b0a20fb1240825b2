// The library's faults travel as a value from SQLite to the reply: the fault
// that the library's thread waits on (another program's lock) and the others
// it names in words are told by SQLite's result, never by the words of a text,
// which may hold a name or a path the user typed.
#include "library/library_service.h"
#include "library/sqlite_db.h"
#include "protocol/drumkit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;

class LibraryFaultValues : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "padloom-faults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder / "library.sqlite3";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    sqlite::Database open(sqlite::OpenMode mode) {
        auto db = sqlite::Database::open(path, mode);
        EXPECT_TRUE(db) << db.error().text;
        return std::move(*db);
    }

    fs::path folder;
    fs::path path;
};

TEST_F(LibraryFaultValues, AnotherConnectionsWriteLockIsBusy) {
    sqlite::Database holder = open(sqlite::OpenMode::ReadWriteCreate);
    ASSERT_TRUE(holder.execute("CREATE TABLE t (x INTEGER)"));
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE"));
    sqlite::Database other = open(sqlite::OpenMode::ReadWrite);
    const auto begun = other.execute("BEGIN IMMEDIATE");
    ASSERT_FALSE(begun);
    EXPECT_EQ(begun.error().fault, sqlite::Fault::Busy) << begun.error().text;
}

TEST_F(LibraryFaultValues, AWriteThroughAReadOnlyConnectionIsReadOnly) {
    ASSERT_TRUE(open(sqlite::OpenMode::ReadWriteCreate).execute("CREATE TABLE t (x INTEGER)"));
    sqlite::Database reader = open(sqlite::OpenMode::ReadOnly);
    const auto written = reader.execute("INSERT INTO t VALUES (1)");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().fault, sqlite::Fault::ReadOnly) << written.error().text;
}

TEST_F(LibraryFaultValues, AFileThatIsNoSQLiteFileIsNotADatabase) {
    std::ofstream(path) << std::string(4096, 'x');
    sqlite::Database db = open(sqlite::OpenMode::ReadWrite);
    const auto version = db.integer("PRAGMA user_version");
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error().fault, sqlite::Fault::NotADatabase) << version.error().text;
}

// A path that reads like another program's lock is only a path: the export
// fails for what it is, and is not taken for a change waiting on a lock.
TEST_F(LibraryFaultValues, WordsInAPathAreNoFault) {
    LibraryRunner runner(path);
    NamedBank bank;
    for (std::size_t index = 0; index < PRESET_COUNT; ++index)
        bank.presets[index] = drumkit_preset(static_cast<std::uint8_t>(36 + index));
    const LibraryResult kept = runner.run(library_request::KeepBank{bank, "Set", std::nullopt});
    ASSERT_TRUE(std::holds_alternative<library_reply::Kept>(kept));
    const EntryId id = std::get<library_reply::Kept>(kept).kept.id;
    for (const char* words : {"another program holds the file", "the disk is full"}) {
        const fs::path to = folder / words / "set.syx"; // a folder that is not there
        const LibraryResult result =
            runner.run(library_request::Export{id, to, NoteNaming::C3Is60});
        ASSERT_TRUE(std::holds_alternative<library_reply::Failed>(result)) << words;
        const auto& refused = std::get<library_reply::Failed>(result);
        EXPECT_EQ(refused.fault, sqlite::Fault::Other) << refused.text;
        EXPECT_EQ(refused.text.rfind("Could not save " + to.string() + ": ", 0), 0u)
            << refused.text;
        EXPECT_EQ(refused.undone, "");
    }
}

} // namespace
} // namespace padloom
