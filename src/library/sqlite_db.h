// A thin owner of SQLite's database and statement handles: every call returns
// a value or what failed (its fault, and SQLite's own words), and nothing throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace padloom::sqlite {

struct CloseDatabase {
    void operator()(sqlite3* db) const;
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* statement) const;
};

// The faults Padloom reacts to, told apart from the rest: another program's
// lock (busy or locked), a full disk, a disk that fails, a file that cannot be
// written, a file SQLite finds damaged, and a file that is no SQLite file.
// Every other failure is Other.
enum class Fault { Other, Busy, Full, Io, ReadOnly, Damaged, NotADatabase };

// A failure: which fault, and words for it. For a fault told apart the words
// name it before SQLite's own: "the disk is full (database or disk is full)".
struct Error {
    Fault fault = Fault::Other;
    std::string text;
};

// What a bound or read column holds; a blob is its bytes.
using Blob = std::vector<std::uint8_t>;

class Statement {
  public:
    // Parameters are numbered from 1, columns from 0, as SQLite numbers them.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::span<const std::uint8_t> bytes);
    Statement& bind_null(int index);

    // True while a row is ready to read, false once done.
    tl::expected<bool, Error> step();
    // Runs to the end, for statements that return no rows.
    tl::expected<void, Error> run();
    void reset();

    std::int64_t integer(int column) const;
    std::string text(int column) const;
    Blob blob(int column) const;
    bool is_null(int column) const;

  private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, FinalizeStatement> statement_;
    std::optional<Error> bind_error_;
};

// Immutable: read-only, without the shared-memory file beside it, for a file
// in a folder this user cannot write (nothing else may change it meanwhile).
enum class OpenMode { ReadWriteCreate, ReadWrite, ReadOnly, Immutable };

class Database {
  public:
    static tl::expected<Database, Error> open(const std::filesystem::path& path, OpenMode mode);

    tl::expected<Statement, Error> prepare(std::string_view sql);
    // One or more statements without parameters or rows.
    tl::expected<void, Error> execute(std::string_view sql);
    // The first column of the first row, for PRAGMAs and counts.
    tl::expected<std::int64_t, Error> integer(std::string_view sql);
    tl::expected<std::string, Error> text(std::string_view sql);
    std::int64_t last_insert_id() const;
    int changes() const;
    sqlite3* handle() const { return db_.get(); }

  private:
    explicit Database(sqlite3* db) : db_(db) {}
    std::unique_ptr<sqlite3, CloseDatabase> db_;
};

// Rolls back unless committed: an early return leaves the file as it was.
class Transaction {
  public:
    static tl::expected<Transaction, Error> begin(Database& db);
    Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();
    tl::expected<void, Error> commit();

  private:
    explicit Transaction(Database& db) : db_(&db) {}
    Database* db_;
};

} // namespace padloom::sqlite
