#include "editor/library_schema.h"

#include <array>
#include <system_error>

namespace padloom {

namespace {

// The bytes live apart from the entries, so that listing and searching never
// read them, and the same bytes are kept once whatever kind of entry holds them.
constexpr std::string_view SCHEMA_V1 = R"sql(
CREATE TABLE contents (
  id INTEGER PRIMARY KEY,
  hash INTEGER NOT NULL,
  bytes BLOB NOT NULL
);
CREATE INDEX contents_by_hash ON contents(hash);
CREATE TABLE entries (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('bank', 'preset', 'history')),
  content_id INTEGER NOT NULL REFERENCES contents(id),
  name TEXT NOT NULL DEFAULT '',
  renamed INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL,
  updated INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  UNIQUE (kind, content_id)
);
CREATE INDEX entries_by_date ON entries(updated);
CREATE TABLE kept_dates (
  entry_id INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  at INTEGER NOT NULL,
  label TEXT NOT NULL DEFAULT ''
);
CREATE INDEX kept_dates_by_entry ON kept_dates(entry_id, at);
CREATE TABLE entry_tags (
  entry_id INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  tag TEXT NOT NULL,
  PRIMARY KEY (entry_id, tag)
) WITHOUT ROWID;
CREATE TABLE slot_names (
  entry_id INTEGER NOT NULL REFERENCES entries(id) ON DELETE CASCADE,
  slot INTEGER NOT NULL CHECK (slot BETWEEN 0 AND 15),
  name TEXT NOT NULL,
  PRIMARY KEY (entry_id, slot)
) WITHOUT ROWID;
)sql";

// Listing and searching read one row per entry: its tags and the number of
// times it was kept live beside it, kept up to date by the file itself.
constexpr std::string_view SCHEMA_V2 = R"sql(
ALTER TABLE entries ADD COLUMN tag_text TEXT NOT NULL DEFAULT '';
ALTER TABLE entries ADD COLUMN times_kept INTEGER NOT NULL DEFAULT 0;
UPDATE entries SET
  tag_text = coalesce((SELECT group_concat(tag, char(31)) FROM
    (SELECT tag FROM entry_tags WHERE entry_id = entries.id ORDER BY tag)), ''),
  times_kept = (SELECT count(*) FROM kept_dates WHERE entry_id = entries.id);
CREATE TRIGGER kept_dates_counted AFTER INSERT ON kept_dates BEGIN
  UPDATE entries SET times_kept = times_kept + 1 WHERE id = NEW.entry_id;
END;
CREATE TRIGGER kept_dates_uncounted AFTER DELETE ON kept_dates BEGIN
  UPDATE entries SET times_kept = times_kept - 1 WHERE id = OLD.entry_id;
END;
CREATE TRIGGER tags_added AFTER INSERT ON entry_tags BEGIN
  UPDATE entries SET tag_text = coalesce((SELECT group_concat(tag, char(31)) FROM
    (SELECT tag FROM entry_tags WHERE entry_id = NEW.entry_id ORDER BY tag)), '')
  WHERE id = NEW.entry_id;
END;
CREATE TRIGGER tags_removed AFTER DELETE ON entry_tags BEGIN
  UPDATE entries SET tag_text = coalesce((SELECT group_concat(tag, char(31)) FROM
    (SELECT tag FROM entry_tags WHERE entry_id = OLD.entry_id ORDER BY tag)), '')
  WHERE id = OLD.entry_id;
END;
)sql";

// The editor's own slot names, kept apart from any entry: a slot named before
// the unit was ever read keeps its name across a restart.
constexpr std::string_view SCHEMA_V3 = R"sql(
CREATE TABLE editor_slot_names (
  slot INTEGER PRIMARY KEY CHECK (slot BETWEEN 0 AND 15),
  name TEXT NOT NULL
);
)sql";

constexpr std::array<Migration, 3> MIGRATIONS{{{1, SCHEMA_V1}, {2, SCHEMA_V2}, {3, SCHEMA_V3}}};

tl::expected<int, std::string> user_version(sqlite::Database& db) {
    const auto version = db.integer("PRAGMA user_version");
    if (!version) return tl::unexpected(version.error());
    return static_cast<int>(*version);
}

// A consistent copy, the write-ahead log's pages included. An older copy is
// kept: it is the state before the first attempt.
tl::expected<void, std::string> keep_copy(sqlite::Database& db, const std::filesystem::path& copy) {
    std::error_code error;
    if (std::filesystem::exists(copy, error)) return {};
    auto statement = db.prepare("VACUUM INTO ?1");
    if (!statement) return tl::unexpected(statement.error());
    statement->bind(1, copy.string());
    return statement->run();
}

} // namespace

std::span<const Migration> library_migrations() { return MIGRATIONS; }

std::filesystem::path before_migration_path(const std::filesystem::path& path, int version) {
    std::filesystem::path copy = path;
    copy += ".before-v" + std::to_string(version);
    return copy;
}

tl::expected<SchemaState, std::string> migrate_library(sqlite::Database& db,
                                                       const std::filesystem::path& path,
                                                       std::span<const Migration> migrations) {
    const int known = migrations.empty() ? 0 : migrations.back().version;
    const auto at_start = user_version(db);
    if (!at_start) return tl::unexpected(at_start.error());
    for (const Migration& migration : migrations) {
        const auto before = user_version(db);
        if (!before) return tl::unexpected(before.error());
        if (*before > known) return SchemaState::Newer;
        if (*before >= migration.version) continue;
        // Version 0 is a file without a library yet: nothing to keep, also
        // after the steps that just made it.
        if (*at_start > 0) {
            const auto copied = keep_copy(db, before_migration_path(path, migration.version));
            if (!copied)
                return tl::unexpected("Could not keep a copy of the library before updating it: " +
                                      copied.error());
        }
        auto transaction = sqlite::Transaction::begin(db);
        if (!transaction) return tl::unexpected(transaction.error());
        // Another Padloom may have applied this step while this one waited.
        const auto now = user_version(db);
        if (!now) return tl::unexpected(now.error());
        if (*now >= migration.version) continue;
        if (auto applied = db.execute(migration.sql); !applied)
            return tl::unexpected("Could not update the library to version " +
                                  std::to_string(migration.version) + ": " + applied.error());
        if (auto set = db.execute("PRAGMA user_version = " + std::to_string(migration.version));
            !set)
            return tl::unexpected(set.error());
        if (auto done = transaction->commit(); !done) return tl::unexpected(done.error());
    }
    const auto after = user_version(db);
    if (!after) return tl::unexpected(after.error());
    return *after > known ? SchemaState::Newer : SchemaState::UpToDate;
}

} // namespace padloom
