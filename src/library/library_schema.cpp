#include "library/library_schema.h"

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

// Every keeping of the unit's history is an entry of its own, with its own
// label, date, name, tags and note; banks and presets are still kept once by
// their bytes, and the bytes themselves are kept once whatever holds them.
// The entries' table is made again without its one-entry-per-bytes rule (run
// with the file's foreign keys off, so that dropping the old table takes
// nothing with it); each older keeping of a history entry then becomes an
// entry that takes the entry's tags, note and slot names, and its kept date.
// Every keeping of the unit's history is an entry of its own, with its own
// label, date, name, tags and note; banks and presets are still kept once by
// their bytes, and the bytes themselves are kept once whatever holds them.
// The entries' table is made again without its one-entry-per-bytes rule: the
// file's foreign keys are off while updates run, so that dropping the old
// table takes nothing with it, and the old way of renaming leaves the
// triggers that name the table as they are. Each older keeping of a history
// entry then becomes an entry that takes the entry's tags, note and slot
// names, and its kept date.
constexpr std::string_view SCHEMA_V4 = R"sql(
CREATE TABLE entries_v4 (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('bank', 'preset', 'history')),
  content_id INTEGER NOT NULL REFERENCES contents(id),
  name TEXT NOT NULL DEFAULT '',
  renamed INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL,
  updated INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0,
  tag_text TEXT NOT NULL DEFAULT '',
  times_kept INTEGER NOT NULL DEFAULT 0
);
INSERT INTO entries_v4 (id, kind, content_id, name, renamed, note, created, updated, deleted,
                        tag_text, times_kept)
  SELECT id, kind, content_id, name, renamed, note, created, updated, deleted, tag_text,
         times_kept FROM entries;
DROP TABLE entries;
PRAGMA legacy_alter_table = ON;
ALTER TABLE entries_v4 RENAME TO entries;
PRAGMA legacy_alter_table = OFF;
CREATE INDEX entries_by_date ON entries(updated);
CREATE INDEX entries_by_content ON entries(content_id);
CREATE UNIQUE INDEX entries_kept_once ON entries(kind, content_id) WHERE kind <> 'history';

CREATE TEMP TABLE older_keepings AS
  SELECT k.rowid AS date_row, k.entry_id AS entry_id, k.at AS at, k.label AS label,
         coalesce((SELECT max(id) FROM main.entries), 0) + row_number() OVER (ORDER BY k.rowid)
           AS new_id
  FROM main.kept_dates k JOIN main.entries e ON e.id = k.entry_id
  WHERE e.kind = 'history' AND k.rowid <> (SELECT newest.rowid FROM main.kept_dates newest
    WHERE newest.entry_id = k.entry_id ORDER BY newest.at DESC, newest.rowid DESC LIMIT 1);
INSERT INTO entries (id, kind, content_id, name, renamed, note, created, updated, deleted,
                     tag_text, times_kept)
  SELECT o.new_id, 'history', e.content_id, o.label, 0, e.note, o.at, o.at, e.deleted,
         e.tag_text, 1
  FROM older_keepings o JOIN entries e ON e.id = o.entry_id;
INSERT INTO entry_tags (entry_id, tag)
  SELECT o.new_id, t.tag FROM older_keepings o JOIN entry_tags t ON t.entry_id = o.entry_id;
INSERT INTO slot_names (entry_id, slot, name)
  SELECT o.new_id, n.slot, n.name FROM older_keepings o JOIN slot_names n
  ON n.entry_id = o.entry_id;
UPDATE kept_dates SET entry_id = (SELECT new_id FROM older_keepings WHERE date_row = kept_dates.rowid)
  WHERE rowid IN (SELECT date_row FROM older_keepings);
DROP TABLE older_keepings;
UPDATE entries SET created = updated WHERE kind = 'history';
UPDATE entries SET times_kept = (SELECT count(*) FROM kept_dates WHERE entry_id = entries.id);
)sql";

constexpr std::array<Migration, 4> MIGRATIONS{
    {{1, SCHEMA_V1}, {2, SCHEMA_V2}, {3, SCHEMA_V3}, {4, SCHEMA_V4}}};

tl::expected<int, std::string> user_version(sqlite::Database& db) {
    const auto version = db.integer("PRAGMA user_version");
    if (!version) return tl::unexpected(version.error().text);
    return static_cast<int>(*version);
}

// A consistent copy, the write-ahead log's pages included. An older copy is
// kept: it is the state before the first attempt.
tl::expected<void, std::string> keep_copy(sqlite::Database& db, const std::filesystem::path& copy) {
    std::error_code error;
    if (std::filesystem::exists(copy, error)) return {};
    auto statement = db.prepare("VACUUM INTO ?1");
    if (!statement) return tl::unexpected(statement.error().text);
    statement->bind(1, copy.string());
    if (auto done = statement->run(); !done) return tl::unexpected(done.error().text);
    return {};
}

} // namespace

std::span<const Migration> library_migrations() {
    return MIGRATIONS;
}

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
        if (!transaction) return tl::unexpected(transaction.error().text);
        // Another Padloom may have applied this step while this one waited.
        const auto now = user_version(db);
        if (!now) return tl::unexpected(now.error());
        if (*now >= migration.version) continue;
        if (auto applied = db.execute(migration.sql); !applied)
            return tl::unexpected("Could not update the library to version " +
                                  std::to_string(migration.version) + ": " + applied.error().text);
        if (auto set = db.execute("PRAGMA user_version = " + std::to_string(migration.version));
            !set)
            return tl::unexpected(set.error().text);
        if (auto done = transaction->commit(); !done) return tl::unexpected(done.error().text);
    }
    const auto after = user_version(db);
    if (!after) return tl::unexpected(after.error());
    return *after > known ? SchemaState::Newer : SchemaState::UpToDate;
}

} // namespace padloom
