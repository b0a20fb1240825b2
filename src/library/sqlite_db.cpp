/*
 * Opens SQLite files, prepares and runs statements and reads their columns, turning failures into
 * a fault and words. A Database owns the connection; prepare hands out a Statement, which is
 * bound, stepped and then read column by column while a row is ready. Binding can be chained
 * because a failed bind is remembered and only comes out at the next step. A Transaction takes the
 * write lock when it begins and undoes its changes when it is destroyed without a successful
 * commit. Statement and Transaction hold plain pointers back, so the Database has to stay alive
 * while they are in use.
 */
#include "library/sqlite_db.h"

#include <sqlite3.h>

#include <cstdio>

namespace padloom::sqlite {

namespace {

// The words for the faults told apart, ahead of SQLite's own.
constexpr std::string_view BUSY_WORDS = "another program holds the file";
constexpr std::string_view FULL_WORDS = "the disk is full";
constexpr std::string_view IO_WORDS = "the disk would not take the change";
constexpr std::string_view READ_ONLY_WORDS = "the file cannot be written";
constexpr std::string_view DAMAGE_WORDS = "the file is damaged";

Error named(Fault fault, std::string_view words, const std::string& own) {
    return {fault, std::string(words) + " (" + own + ")"};
}

// SQLite keeps only the latest error of a connection, so this has to run before another call on
// it. A null connection is what a failed open leaves when SQLite could not even allocate the
// handle.
Error message_of(sqlite3* db) {
    if (db == nullptr) return {Fault::Other, "out of memory"};
    const std::string own = sqlite3_errmsg(db);
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff gives 10, SQLITE_IOERR, so all variants of a fault share one case.
    switch (sqlite3_extended_errcode(db) & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return named(Fault::Busy, BUSY_WORDS, own);
    case SQLITE_FULL:
        return named(Fault::Full, FULL_WORDS, own);
    case SQLITE_IOERR:
        return named(Fault::Io, IO_WORDS, own);
    case SQLITE_READONLY:
        return named(Fault::ReadOnly, READ_ONLY_WORDS, own);
    case SQLITE_CORRUPT:
        return named(Fault::Damaged, DAMAGE_WORDS, own);
    case SQLITE_NOTADB:
        return {Fault::NotADatabase, own};
    default:
        return {Fault::Other, own};
    }
}

} // namespace

// The v2 close puts off the real closing while statements are still unfinalized, so a Statement
// destroyed after its Database still finalizes against a live connection.
void CloseDatabase::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}
void FinalizeStatement::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

// Only the first failure is kept, since later ones in the same chain would hide the cause.
Statement& Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(statement_.get(), index, value) != SQLITE_OK && !bind_error_)
        bind_error_ = message_of(db_);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text before returning, so the caller's buffer may go
    // before the statement is stepped.
    if (sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8) != SQLITE_OK &&
        !bind_error_)
        bind_error_ = message_of(db_);
    return *this;
}

Statement& Statement::bind(int index, std::span<const std::uint8_t> bytes) {
    // A null pointer would bind NULL instead of an empty blob.
    static const std::uint8_t none = 0;
    const void* data = bytes.empty() ? &none : bytes.data();
    if (sqlite3_bind_blob64(statement_.get(), index, data, bytes.size(), SQLITE_TRANSIENT) !=
            SQLITE_OK &&
        !bind_error_)
        bind_error_ = message_of(db_);
    return *this;
}

Statement& Statement::bind_null(int index) {
    if (sqlite3_bind_null(statement_.get(), index) != SQLITE_OK && !bind_error_)
        bind_error_ = message_of(db_);
    return *this;
}

tl::expected<bool, Error> Statement::step() {
    // After a failed bind the statement is not run at all; otherwise it would run with that
    // parameter left as NULL or at its earlier value.
    if (bind_error_) return tl::unexpected(*bind_error_);
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    return tl::unexpected(message_of(db_));
}

tl::expected<void, Error> Statement::run() {
    for (;;) {
        const auto row = step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) return {};
    }
}

// SQLite refuses new bindings on a statement that was stepped and not reset, and a reset alone
// keeps the old values, hence both calls. The reset's own result only repeats the last step's
// failure, which step has already returned.
void Statement::reset() {
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
    bind_error_.reset();
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

std::string Statement::text(int column) const {
    const auto* data = sqlite3_column_text(statement_.get(), column);
    // The size is asked for after the text, because reading as text may convert the value and
    // change its length. Using it keeps zero bytes inside the text.
    const int size = sqlite3_column_bytes(statement_.get(), column);
    if (data == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size));
}

Blob Statement::blob(int column) const {
    const auto* data =
        static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_.get(), column));
    const int size = sqlite3_column_bytes(statement_.get(), column);
    // SQLite gives a null pointer for an empty blob as well as for NULL, so both come back empty;
    // is_null tells them apart.
    if (data == nullptr) return {};
    return Blob(data, data + size);
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL;
}

tl::expected<Database, Error> Database::open(const std::filesystem::path& path, OpenMode mode) {
    // Without SQLite's mutex, one connection and its statements must not be used by two threads at
    // once.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case OpenMode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case OpenMode::Immutable:
        flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        break;
    }
    std::string name = path.string();
    if (mode == OpenMode::Immutable) {
        std::string uri = "file:";
        for (const char c : name) {
            // In a URI these would start an escape, the query or the fragment: "a?b" becomes
            // "file:a%3Fb?immutable=1".
            if (c == '%' || c == '?' || c == '#') {
                char escaped[4];
                std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
                uri += escaped;
            } else {
                uri += c;
            }
        }
        name = uri + "?immutable=1";
    }
    sqlite3* raw = nullptr;
    const int result = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    Database db(raw); // closed on every path, also when opening failed
    if (result != SQLITE_OK) return tl::unexpected(message_of(raw));
    sqlite3_extended_result_codes(raw, 1);
    return db;
}

// Only the first statement in the text is compiled; anything after it is ignored.
tl::expected<Statement, Error> Database::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(raw);
        return tl::unexpected(message_of(db_.get()));
    }
    return Statement(db_.get(), raw);
}

// The copy supplies the terminating zero sqlite3_exec needs. It stops at the first failing
// statement, and those before it stay done unless a transaction is open.
tl::expected<void, Error> Database::execute(std::string_view sql) {
    const std::string text(sql);
    char* error = nullptr;
    if (sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // SQLite's message is the same text; message_of also names the fault.
        sqlite3_free(error);
        Error message = message_of(db_.get());
        return tl::unexpected(message);
    }
    return {};
}

tl::expected<std::int64_t, Error> Database::integer(std::string_view sql) {
    auto statement = prepare(sql);
    if (!statement) return tl::unexpected(statement.error());
    const auto row = statement->step();
    if (!row) return tl::unexpected(row.error());
    // No row gives 0, the same as a stored 0 or NULL.
    return *row ? statement->integer(0) : 0;
}

tl::expected<std::string, Error> Database::text(std::string_view sql) {
    auto statement = prepare(sql);
    if (!statement) return tl::unexpected(statement.error());
    const auto row = statement->step();
    if (!row) return tl::unexpected(row.error());
    return *row ? statement->text(0) : std::string();
}

std::int64_t Database::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_.get());
}
int Database::changes() const {
    return sqlite3_changes(db_.get());
}

// The Transaction points at this very Database object, which must not be moved while it lives.
tl::expected<Transaction, Error> Transaction::begin(Database& db) {
    // IMMEDIATE takes the write lock now, so a second program waits here
    // (busy timeout) instead of failing halfway through.
    if (auto begun = db.execute("BEGIN IMMEDIATE"); !begun) return tl::unexpected(begun.error());
    return Transaction(db);
}

Transaction::~Transaction() {
    if (db_ != nullptr) (void)db_->execute("ROLLBACK");
}

tl::expected<void, Error> Transaction::commit() {
    auto done = db_->execute("COMMIT");
    // Cleared only on success, so after a failed COMMIT the destructor still rolls back. Once it
    // is null, commit must not be called again.
    if (done) db_ = nullptr;
    return done;
}

} // namespace padloom::sqlite
