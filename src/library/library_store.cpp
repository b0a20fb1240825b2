/*
 * Keeps banks, presets and history in an SQLite file as the unit's message bytes, and reads them
 * back. open_library() decides whether a file is refused, opened read-only with a reason, or
 * brought up to date and opened for changes. Each change to an open store asks writable() first,
 * and a change of several statements runs in one transaction. Equal bytes share a row of contents;
 * entries point to it, while slot names, tags and dates lie in tables under the entry's id.
 * Loading goes through stored_bytes(), which checks the hash, and then bank_of() or preset_of(),
 * which encode the result again and compare.
 */
#include "library/library_store.h"

#include "protocol/sysex.h"
#include "protocol/syx_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include <unistd.h>

namespace padloom {

namespace {

// split_tags() cuts the listing's joined tags at this character. set_tags() takes it out of every
// tag it stores, so a tag set there cannot come back as two.
constexpr char TAG_SEPARATOR = '\x1f';

// The inverse of entry_kind_text(): these words are stored in the file and compared in SQL, so the
// two functions must change together. An unknown word gives none, which stored_bytes() reports as
// damage and entry_from_row() shows as a bank.
std::optional<EntryKind> kind_from(std::string_view text) {
    if (text == "bank") return EntryKind::Bank;
    if (text == "preset") return EntryKind::Preset;
    if (text == "history") return EntryKind::History;
    return std::nullopt;
}

// The count is in LibraryTime's own unit, while time_of() reads it back as seconds: the pair gives
// the same time back only as long as LibraryTime counts whole seconds.
std::int64_t seconds(LibraryTime at) {
    return at.time_since_epoch().count();
}
LibraryTime time_of(std::int64_t value) {
    return LibraryTime{std::chrono::seconds{value}};
}

// The store's own refusals, in its words.
LibraryError refusal(std::string text) {
    return {sqlite::Fault::Other, std::move(text)};
}

// Carries the same fault as any other refusal, so a caller can tell a missing entry from a damaged
// one by the fault, but from another refusal by the text alone.
LibraryError no_entry(EntryId id) {
    return refusal("No library entry " + std::to_string(id) + ".");
}

// `why` ends the sentence and brings its own full stop: "Library entry 4 is damaged: its bytes are
// missing." The Damaged fault is what tells this from a lock or a refusal.
LibraryError damaged(EntryId id, std::string_view why) {
    return {sqlite::Fault::Damaged,
            "Library entry " + std::to_string(id) + " is damaged: " + std::string(why)};
}

// Asked before a change prepares its first statement, so that the caller gets the reason worked
// out when the library was opened instead of SQLite's bare error.
tl::expected<void, LibraryError> writable(const LibraryStore& store) {
    if (store.read_only) return tl::unexpected(refusal(*store.read_only));
    return {};
}

// Blanks inside the text stay: "  Live set " becomes "Live set". Text of blanks alone becomes
// empty, which rename_entry() stores as it is and set_tags() skips.
std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// Two tags joined by one separator, "a" and "b", make three characters: the first turn takes "a"
// and moves start to 2, the second finds no separator and takes the rest. An empty text gives no
// tags, and a separator at the very end adds no empty one.
std::vector<std::string> split_tags(const std::string& joined) {
    std::vector<std::string> tags;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find(TAG_SEPARATOR, start);
        if (end == std::string::npos) end = joined.size();
        tags.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return tags;
}

// Runs of blanks count as one break, so "live  set" gives "live" and "set". An empty or blank
// search gives no words, and list_entries() then adds no condition for it.
std::vector<std::string> search_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t start = text.find_first_not_of(" \t\n\r", at);
        if (start == std::string_view::npos) break;
        std::size_t end = text.find_first_of(" \t\n\r", start);
        if (end == std::string_view::npos) end = text.size();
        words.emplace_back(text.substr(start, end - start));
        at = end;
    }
    return words;
}

// A LIKE pattern matching the word anywhere, its own % and _ taken literally.
std::string contains_pattern(std::string_view word) {
    // The backslash used here must stay the one named by ESCAPE in list_entries(). Searching for
    // "50%" gives the pattern %50\%%, which finds the percent sign itself instead of anything
    // after 50.
    std::string pattern = "%";
    for (const char c : word) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

using Bytes = std::vector<std::uint8_t>;

// The last argument is the same whatever slot the preset came from, so equal presets give equal
// bytes and share one entry. preset_of() relies on it too: it looks for the preset in the first
// slot and encodes it again the same way.
Bytes preset_bytes(const Preset& preset) {
    Bytes bytes;
    append_preset(bytes, preset, 1);
    return bytes;
}

// The row's id for these bytes, adding them when new. Equal hashes are
// confirmed byte by byte, so a hash collision never merges two presets.
tl::expected<std::int64_t, LibraryError> content_id(sqlite::Database& db, const Bytes& bytes) {
    // SQLite's integers are signed, so a hash with its top bit set is stored as a negative number.
    // The bits are unchanged, and stored_bytes() casts them back before it compares.
    const auto hash = static_cast<std::int64_t>(content_hash(bytes));
    auto same = db.prepare("SELECT id, bytes FROM contents WHERE hash = ?1");
    if (!same) return tl::unexpected(same.error());
    same->bind(1, hash);
    for (;;) {
        const auto row = same->step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) break;
        // Several rows may carry the same hash, so a row with other bytes does not end the search:
        // the loop goes on to the next one, and new bytes are added only after all of them differ.
        if (same->blob(1) == bytes) return same->integer(0);
    }
    auto insert = db.prepare("INSERT INTO contents (hash, bytes) VALUES (?1, ?2)");
    if (!insert) return tl::unexpected(insert.error());
    insert->bind(1, hash).bind(2, std::span<const std::uint8_t>(bytes));
    if (auto done = insert->run(); !done) return tl::unexpected(done.error());
    return db.last_insert_id();
}

// Names fill the slots the entry has not named yet: a name given in the
// library is not replaced by keeping the same bytes again.
tl::expected<void, LibraryError>
add_slot_names(sqlite::Database& db, EntryId id,
               const std::array<std::string, PRESET_COUNT>& names) {
    auto insert =
        db.prepare("INSERT OR IGNORE INTO slot_names (entry_id, slot, name) VALUES (?1, ?2, ?3)");
    if (!insert) return tl::unexpected(insert.error());
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        // An unnamed slot gets no row, so it stays open for a name from a later keeping, and
        // load_bank() gives it back as an empty name.
        if (names[slot].empty()) continue;
        // SQLite refuses new values on a statement that has run until it is reset, so this comes
        // before the binds on every turn.
        insert->reset();
        insert->bind(1, id).bind(2, static_cast<std::int64_t>(slot)).bind(3, names[slot]);
        if (auto done = insert->run(); !done) return tl::unexpected(done.error());
    }
    return {};
}

// The one way in for keep_bank(), keep_preset() and add_history(). The order matters: the bytes
// need a row before an entry can point to it, and the entry needs an id before names and a date
// can. Keeping one bank as "Live" and then as "Gig" leaves one entry named "Live" with two dates,
// labelled "Live" and "Gig".
tl::expected<Kept, LibraryError> keep(LibraryStore& store, EntryKind kind, const Bytes& bytes,
                                      std::string_view name, LibraryTime at,
                                      const std::array<std::string, PRESET_COUNT>* names) {
    if (auto ok = writable(store); !ok) return tl::unexpected(ok.error());
    auto& db = store.db;
    // Nothing below counts until commit() at the end. Every failure returns before it, so bytes
    // without an entry, or an entry without its date, are not committed.
    auto transaction = sqlite::Transaction::begin(db);
    if (!transaction) return tl::unexpected(transaction.error());
    const auto content = content_id(db, bytes);
    if (!content) return tl::unexpected(content.error());

    // A bank or preset is one entry per bytes, gaining a date when kept
    // again; each keeping of the unit's history is an entry of its own, so
    // that every one keeps its label ("Before writing preset 5") and date.
    std::optional<EntryId> found;
    if (kind != EntryKind::History) {
        auto existing = db.prepare("SELECT id FROM entries WHERE kind = ?1 AND content_id = ?2");
        if (!existing) return tl::unexpected(existing.error());
        existing->bind(1, entry_kind_text(kind)).bind(2, *content);
        const auto row = existing->step();
        if (!row) return tl::unexpected(row.error());
        if (*row) found = existing->integer(0);
    }

    Kept kept;
    if (found) {
        kept.id = *found;
        // Keeping again brings a deleted entry back.
        auto update =
            db.prepare("UPDATE entries SET deleted = 0, updated = max(updated, ?2) WHERE id = ?1");
        if (!update) return tl::unexpected(update.error());
        // The later of the two dates stands: an entry updated at 200 and kept again with the date
        // 100 stays at 200, so keeping an old file does not move it down the list. The entry's
        // name is left alone; the new one goes into the date's label.
        update->bind(1, kept.id).bind(2, seconds(at));
        if (auto done = update->run(); !done) return tl::unexpected(done.error());
    } else {
        auto insert = db.prepare("INSERT INTO entries (kind, content_id, name, created, updated) "
                                 "VALUES (?1, ?2, ?3, ?4, ?4)");
        if (!insert) return tl::unexpected(insert.error());
        // The fourth value fills both created and updated, so a new entry starts with the two
        // equal.
        insert->bind(1, entry_kind_text(kind)).bind(2, *content).bind(3, name).bind(4, seconds(at));
        if (auto done = insert->run(); !done) return tl::unexpected(done.error());
        // The id is read straight after the insert, before the inserts for names and date can
        // replace it as the connection's latest. The true tells the caller that the entry is new.
        kept = {db.last_insert_id(), true};
        // A new entry starts with nothing of its own. Rows another program left
        // behind when it removed an entry without its cascade (an id is given
        // again once the newest entry is gone) are not this entry's.
        for (const char* leftover : {"DELETE FROM slot_names WHERE entry_id = ?1",
                                     "DELETE FROM entry_tags WHERE entry_id = ?1",
                                     "DELETE FROM kept_dates WHERE entry_id = ?1"}) {
            // This has to run before add_slot_names(): that function leaves slots with a name
            // alone, so a leftover name would win over the one being kept now.
            auto clear = db.prepare(leftover);
            if (!clear) return tl::unexpected(clear.error());
            clear->bind(1, kept.id);
            if (auto done = clear->run(); !done) return tl::unexpected(done.error());
        }
    }
    // A preset has no slots to name, so keep_preset() passes null here.
    if (names != nullptr) {
        if (auto done = add_slot_names(db, kept.id, *names); !done)
            return tl::unexpected(done.error());
    }
    // Written for a new entry and a found one alike, so each keeping leaves a row. Its label is
    // the name asked for this time, which may differ from the entry's.
    auto date = db.prepare("INSERT INTO kept_dates (entry_id, at, label) VALUES (?1, ?2, ?3)");
    if (!date) return tl::unexpected(date.error());
    date->bind(1, kept.id).bind(2, seconds(at)).bind(3, name);
    if (auto done = date->run(); !done) return tl::unexpected(done.error());
    if (auto done = transaction->commit(); !done) return tl::unexpected(done.error());
    return kept;
}

// Runs one change to a single entry, saying so when there is no such entry.
template <typename Bind>
tl::expected<void, LibraryError> change_entry(LibraryStore& store, EntryId id, std::string_view sql,
                                              Bind&& bind) {
    if (auto ok = writable(store); !ok) return tl::unexpected(ok.error());
    auto statement = store.db.prepare(sql);
    if (!statement) return tl::unexpected(statement.error());
    // The id is ?1 in every statement passed in; `bind` fills what follows, from ?2 on, and does
    // nothing when there is no more.
    statement->bind(1, id);
    bind(*statement);
    if (auto done = statement->run(); !done) return tl::unexpected(done.error());
    // SQLite counts the rows the WHERE matched, even when the new value equals the old. Giving an
    // entry the name it already has therefore succeeds, and zero means that no entry has this id.
    if (store.db.changes() == 0) return tl::unexpected(no_entry(id));
    return {};
}

// For work where an unknown id would pass unnoticed: clearing its rows succeeds with none removed,
// and reading them gives an empty list. An entry marked deleted still exists here.
tl::expected<void, LibraryError> entry_exists(LibraryStore& store, EntryId id) {
    auto statement = store.db.prepare("SELECT 1 FROM entries WHERE id = ?1");
    if (!statement) return tl::unexpected(statement.error());
    statement->bind(1, id);
    const auto row = statement->step();
    if (!row) return tl::unexpected(row.error());
    if (!*row) return tl::unexpected(no_entry(id));
    return {};
}

// What stored_bytes() gives: bytes that match their hash, though not yet shown to form a bank or a
// preset. That is for bank_of() and preset_of() to settle.
struct StoredBytes {
    EntryKind kind;
    Bytes bytes;
};

tl::expected<StoredBytes, LibraryError> stored_bytes(LibraryStore& store, EntryId id) {
    // The entry and its bytes are read apart: an entry whose bytes are gone
    // is damaged, not missing.
    auto entry = store.db.prepare("SELECT kind, content_id FROM entries WHERE id = ?1");
    if (!entry) return tl::unexpected(entry.error());
    entry->bind(1, id);
    const auto listed = entry->step();
    if (!listed) {
        // A damage fault is reworded to name the entry. Others, such as a lock held by another
        // program, pass through unchanged, so that the caller does not take them for damage.
        if (listed.error().fault == sqlite::Fault::Damaged)
            return tl::unexpected(damaged(id, "it cannot be read."));
        return tl::unexpected(listed.error());
    }
    if (!*listed) return tl::unexpected(no_entry(id));
    const auto kind = kind_from(entry->text(0));
    if (!kind) return tl::unexpected(damaged(id, "its kind is unknown."));
    auto content = store.db.prepare("SELECT hash, bytes FROM contents WHERE id = ?1");
    if (!content) return tl::unexpected(content.error());
    content->bind(1, entry->integer(1));
    const auto row = content->step();
    if (!row) {
        if (row.error().fault == sqlite::Fault::Damaged)
            return tl::unexpected(damaged(id, "its bytes cannot be read."));
        return tl::unexpected(row.error());
    }
    if (!*row) return tl::unexpected(damaged(id, "its bytes are missing."));
    StoredBytes stored{*kind, content->blob(1)};
    // Catches bytes that SQLite reads without complaint but that are no longer those kept. The
    // cast undoes the one in content_id().
    if (static_cast<std::uint64_t>(content->integer(0)) != content_hash(stored.bytes))
        return tl::unexpected(damaged(id, "its bytes do not match their hash."));
    return stored;
}

// Only bytes that are exactly a bank's 160 messages (a preset's ten) are
// taken: anything else would load defaults in place of what was kept.
tl::expected<PresetBank, LibraryError> bank_of(EntryId id, const StoredBytes& stored) {
    // Only a preset is turned away by its kind: a history entry holds a whole bank and loads like
    // one.
    if (stored.kind == EntryKind::Preset)
        return tl::unexpected(
            refusal("Library entry " + std::to_string(id) + " is a preset, not a bank."));
    const SyxContents contents = parse_syx(stored.bytes);
    // The parsed bank is encoded again and must give the very same bytes. If messages were
    // lacking, the bank would still come out at full length, with defaults in the gaps, and so
    // differ from what is stored.
    if (contents.rejected != 0 || bank_to_syx(contents.presets) != stored.bytes)
        return tl::unexpected(damaged(id, "its bytes are not a whole bank."));
    return contents.presets;
}

tl::expected<Preset, LibraryError> preset_of(EntryId id, const StoredBytes& stored) {
    if (stored.kind != EntryKind::Preset)
        return tl::unexpected(
            refusal("Library entry " + std::to_string(id) + " is a bank, not a preset."));
    const SyxContents contents = parse_syx(stored.bytes);
    // Only the first slot is encoded and compared, since preset_bytes() puts a preset there. Bytes
    // of a preset in another slot, or with more messages after it, do not match and are refused.
    if (contents.rejected != 0 || preset_bytes(contents.presets[0]) != stored.bytes)
        return tl::unexpected(damaged(id, "its bytes are not a whole preset."));
    return contents.presets[0];
}

// The entry's bytes when they give back what was kept; else why not.
tl::expected<StoredBytes, LibraryError> readable_bytes(LibraryStore& store, EntryId id) {
    // Decodes the entry as its kind demands but gives back the stored bytes, not the decoded
    // result: damaged_entries() needs just the verdict, and entry_rows() copies the bytes as they
    // are.
    auto stored = stored_bytes(store, id);
    if (!stored) return stored;
    if (stored->kind == EntryKind::Preset) {
        if (auto preset = preset_of(id, *stored); !preset) return tl::unexpected(preset.error());
    } else if (auto bank = bank_of(id, *stored); !bank) {
        return tl::unexpected(bank.error());
    }
    return stored;
}

// SQLite's quick check of the whole file: its first finding, none when the
// file is sound. A page too broken to be checked is a finding too.
std::optional<std::string> check_finding(sqlite::Database& db) {
    auto check = db.prepare("PRAGMA quick_check");
    // Only a damage fault becomes a finding here. Any other failure to start the check gives none,
    // and open_library() goes on to its next step.
    if (!check)
        return check.error().fault == sqlite::Fault::Damaged ? std::optional(check.error().text)
                                                             : std::nullopt;
    std::optional<std::string> finding;
    for (;;) {
        const auto row = check->step();
        if (!row) {
            // Another program's lock is not damage: the file is looked at next time.
            if (row.error().fault == sqlite::Fault::Damaged)
                return finding ? finding : row.error().text;
            return finding;
        }
        if (!*row) break;
        std::string line = check->text(0);
        // For a sound file SQLite answers with a single row, "ok"; otherwise each row is a
        // problem, of which the first is kept for the message.
        if (line == "ok") return std::nullopt;
        if (!finding) finding = std::move(line);
    }
    return finding;
}

// Every entry that cannot be read, by looking at each one: SQLite's finding
// names pages, not entries.
std::vector<DamagedEntry> damaged_entries(LibraryStore& store) {
    std::vector<DamagedEntry> found;
    // The ids are gathered before any entry is looked into, so one unreadable entry does not end
    // the walk: it is noted with its reason and the next one follows.
    std::vector<EntryId> ids;
    if (auto all = store.db.prepare("SELECT id FROM entries ORDER BY id")) {
        for (;;) {
            const auto row = all->step();
            if (!row || !*row) break; // a damaged list of entries: those read are looked at
            ids.push_back(all->integer(0));
        }
    }
    for (const EntryId id : ids)
        if (auto bytes = readable_bytes(store, id); !bytes)
            found.push_back({id, std::move(bytes.error().text)});
    return found;
}

// "entries 4 ("Live set") and 9 ("Read from the unit")", the first few by name.
std::string damaged_list(LibraryStore& store, const std::vector<DamagedEntry>& entries) {
    constexpr std::size_t NAMED = 8;
    std::string text = entries.size() == 1 ? "entry " : "entries ";
    for (std::size_t k = 0; k < entries.size() && k < NAMED; ++k) {
        // With three entries this gives "entries 4, 7 and 9". With ten, the last is not reached by
        // the loop, so the eight named are parted by commas and " and 2 more" follows.
        if (k > 0) text += k + 1 == entries.size() ? " and " : ", ";
        text += std::to_string(entries[k].id);
        auto name = store.db.prepare("SELECT name FROM entries WHERE id = ?1");
        if (!name) continue;
        name->bind(1, entries[k].id);
        // The name may lie in the damaged part as well. When it cannot be read, or is empty, the
        // number stands alone.
        if (const auto row = name->step(); row && *row && !name->text(0).empty())
            text += " (\"" + name->text(0) + "\")";
    }
    if (entries.size() > NAMED) text += " and " + std::to_string(entries.size() - NAMED) + " more";
    return text;
}

// The check's first finding on one line: "On tree page 10 cell 1: Offset 65535 out of range".
std::string finding_line(std::string finding) {
    // SQLite may put this heading on a line before the first problem. It has to go first, or
    // cutting at the line break would leave the heading and lose the finding.
    constexpr std::string_view BANNER = "*** in database main ***\n";
    if (finding.rfind(BANNER, 0) == 0) finding.erase(0, BANNER.size());
    finding = finding.substr(0, finding.find('\n'));
    constexpr std::size_t LONGEST = 120;
    if (finding.size() > LONGEST) finding = finding.substr(0, LONGEST) + "\u2026";
    return finding;
}

// Looks in the list made when the library was opened and reads nothing from the file. For a
// library without a finding that list is empty.
bool is_damaged(const LibraryStore& store, EntryId id) {
    return std::any_of(store.damaged.begin(), store.damaged.end(),
                       [&](const DamagedEntry& d) { return d.id == id; });
}

// The column numbers follow the order in ENTRY_COLUMNS, so a column added or moved there must be
// changed here too. `damaged` is not a column: list_entries() and find_entry() set it afterwards.
LibraryEntry entry_from_row(const sqlite::Statement& row) {
    LibraryEntry entry;
    entry.id = row.integer(0);
    // A row of unknown kind is still listed, as a bank, so that it stays visible; loading it goes
    // through stored_bytes(), which reports it as damaged.
    entry.kind = kind_from(row.text(1)).value_or(EntryKind::Bank);
    entry.name = row.text(2);
    entry.note = row.text(3);
    entry.created = time_of(row.integer(4));
    entry.updated = time_of(row.integer(5));
    entry.deleted = row.integer(6) != 0;
    entry.tags = split_tags(row.text(7));
    entry.times_kept = static_cast<int>(row.integer(8));
    return entry;
}

// Ends in a blank because callers append their WHERE or LIMIT directly. open_library() also
// prepares it to learn whether a damaged file of an older format has all the columns a listing
// needs.
constexpr std::string_view ENTRY_COLUMNS =
    "SELECT e.id, e.kind, e.name, e.note, e.created, e.updated, e.deleted, e.tag_text, "
    "e.times_kept FROM entries e ";

// What is wrong with the file, judged from its header before SQLite opens
// it: SQLite, given a file that is not its own, may tidy away the files
// beside it. A file cut short (a copy that stopped, a full disk) would open
// and fail only later, entry by entry, so its pages are counted against its
// size; with a log beside it, the file may rightly be shorter than its pages.
std::optional<std::string> file_problem(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) return std::nullopt; // none yet, or empty: a new library
    std::array<unsigned char, 100> header{};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt; // SQLite will say why
    const std::size_t read = std::fread(header.data(), 1, header.size(), file);
    std::fclose(file);
    // The length is given because the sixteenth byte is a zero: made from the bare literal, the
    // view would end before it and compare only fifteen.
    static constexpr std::string_view MAGIC{"SQLite format 3\0", 16};
    if (read < header.size() ||
        std::string_view(reinterpret_cast<const char*>(header.data()), MAGIC.size()) != MAGIC)
        return "is not a Padloom library (not an SQLite file).";
    const auto log_size = std::filesystem::file_size(path.string() + "-wal", error);
    if (!error && log_size > 0) return std::nullopt;
    // Numbers in an SQLite header have their highest byte first, whatever the machine: the bytes
    // 0x10 0x00 give 16 * 256 = 4096.
    const auto big_endian = [&](std::size_t at, std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < count; ++k) value = value << 8 | header[at + k];
        return value;
    };
    // Offsets of SQLite's file format: the page size is at 16, the number of pages at 28, the
    // change counter at 24 and its copy from when the page count was written at 92. A page of
    // 65536 bytes does not fit into two bytes and is written as 1.
    std::uint64_t page_size = big_endian(16, 2);
    if (page_size == 1) page_size = 65536;
    const std::uint64_t pages = big_endian(28, 4);
    // The count is valid only when its change counter matches the file's.
    if (big_endian(24, 4) != big_endian(92, 4) || page_size < 512) return std::nullopt;
    // Ten pages of 4096 bytes need 40960: a file of 20480 is reported as "20480 of 40960 bytes". A
    // file longer than its count passes.
    if (pages * page_size > size)
        return "is damaged: it is shorter than its own records say (" + std::to_string(size) +
               " of " + std::to_string(pages * page_size) + " bytes).";
    return std::nullopt;
}

// Why this user may not write the library's file or its folder; none when it may.
std::optional<std::string> unwritable(const std::filesystem::path& path) {
    std::error_code error;
    // A file that is not there yet is no obstacle: open_library() then opens with the mode that
    // creates it, and a folder that forbids this shows up as the open's own error.
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    if (::access(path.c_str(), W_OK) != 0) return std::string(std::strerror(errno));
    // A bare file name has an empty parent path, so the current folder is asked about. The folder
    // matters as much as the file, since SQLite makes its journal or log beside the library.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (::access(folder.c_str(), W_OK) != 0)
        return "its folder: " + std::string(std::strerror(errno));
    return std::nullopt;
}

} // namespace

// FNV-1a with 64 bits, wrapping on overflow as unsigned numbers do. The result is stored with
// every row of contents, so any change to this function would make entries already kept read as
// damaged and stop equal bytes from being found.
std::uint64_t content_hash(std::span<const std::uint8_t> bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// Takes the two variables as arguments, so the choice can be tried without touching the
// environment. "/data" gives "/data/Padloom/library.sqlite3"; with it null, empty or relative, a
// home of "/home/me" gives "/home/me/.local/share/Padloom/library.sqlite3".
std::filesystem::path library_path_for(const char* xdg_data_home, const char* home) {
    std::filesystem::path base;
    // The XDG rules ignore a relative path.
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
        base = xdg_data_home;
    } else {
        base = std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
    }
    return base / "Padloom" / "library.sqlite3";
}

// Sets how long SQLite keeps trying for a lock before it gives up, for this connection alone. Zero
// makes a locked library fail at once. It replaces the LIBRARY_PATIENCE set on opening.
void set_patience(LibraryStore& store, std::chrono::milliseconds patience) {
    (void)store.db.integer("PRAGMA busy_timeout = " + std::to_string(patience.count()));
}

std::filesystem::path default_library_path() {
    return library_path_for(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

tl::expected<LibraryStore, std::string> open_library(const std::filesystem::path& path) {
    return open_library(path, library_migrations());
}

// Gives an error when the file is of no use, and a store with read_only set when its entries can
// still be read but not changed. An existing library is only read until the journal mode is set:
// the version, the tables, the damage check and the permissions must all be settled before that
// line.
tl::expected<LibraryStore, std::string> open_library(const std::filesystem::path& path,
                                                     std::span<const Migration> migrations) {
    const std::string where = path.string();
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            return tl::unexpected("Could not create the library's folder " +
                                  path.parent_path().string() + ": " + error.message() + ".");
    }
    // A file (or folder, where the log goes) this user may not write is read
    // only: opened for writing, SQLite would fail at the first change instead.
    if (const auto problem = file_problem(path))
        return tl::unexpected(where + " " + *problem + " It was left as it is.");
    const std::optional<std::string> not_writable = unwritable(path);
    sqlite::OpenMode mode = sqlite::OpenMode::ReadWriteCreate;
    if (not_writable) {
        // Without a writable folder, SQLite cannot make the files a shared
        // reader needs beside the library.
        const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
        mode = ::access(folder.c_str(), W_OK) == 0 ? sqlite::OpenMode::ReadOnly
                                                   : sqlite::OpenMode::Immutable;
    }
    auto db = sqlite::Database::open(path, mode);
    if (!db)
        return tl::unexpected("Could not open the library " + where + ": " + db.error().text + ".");
    LibraryStore store{std::move(*db), path, std::nullopt, false, {}};

    const auto left_alone = [&](const std::string& why) -> tl::expected<LibraryStore, std::string> {
        return tl::unexpected(where + " " + why + " It was left as it is.");
    };
    // Set before the first read, so that a lock held by another program at this moment is waited
    // for instead of failing the opening.
    if (auto busy =
            store.db.integer("PRAGMA busy_timeout = " + std::to_string(LIBRARY_PATIENCE.count()));
        !busy)
        return tl::unexpected("Could not open the library " + where + ": " + busy.error().text +
                              ".");
    // Reading the version is the first read of the file: a file that is not
    // SQLite fails here, before anything is written.
    const auto version = store.db.integer("PRAGMA user_version");
    if (!version) {
        if (version.error().fault == sqlite::Fault::NotADatabase)
            return left_alone("is not a Padloom library (not an SQLite file).");
        return left_alone("cannot be read as a library: " + version.error().text + ".");
    }
    const auto tables = store.db.integer("SELECT count(*) FROM sqlite_master");
    if (!tables) return left_alone("cannot be read as a library: " + tables.error().text + ".");
    const auto own_tables = store.db.integer(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'entries'");
    if (!own_tables)
        return left_alone("cannot be read as a library: " + own_tables.error().text + ".");
    // Version 0 with nothing in the file is a new library and goes on to the migrations. Version 0
    // with tables, or another version without an entries table, belongs to some other program:
    // bringing that up to date would write into its data.
    if ((*version == 0 && *tables != 0) || (*version != 0 && *own_tables == 0))
        return left_alone("holds another program's data, not a Padloom library.");

    // Taken from the last migration, so the list must run in rising order of version. Without
    // migrations it is 0, and any file with a version counts as newer.
    const int known = migrations.empty() ? 0 : migrations.back().version;
    // SQLite's own check, before anything is written: a damaged file is never
    // written over, and what can still be read of it stays usable.
    if (const auto finding = check_finding(store.db)) {
        // An older format is not brought up to date over the damage: it is
        // read as it is, when this Padloom can list its entries.
        if (*version < known && !store.db.prepare(std::string(ENTRY_COLUMNS) + "LIMIT 1"))
            return left_alone("is damaged (" + finding_line(*finding) +
                              ") and from an older Padloom: it cannot be brought up to date.");
        // The list is made before the text below, which depends on it: damage may lie where no
        // entry needs it, and the message then says that all can be read. query_only is a second
        // guard, within SQLite; its result may be ignored because read_only already stops the
        // store's own changes.
        store.damage_found = true;
        store.damaged = damaged_entries(store);
        const std::string kept = " It is open read-only, so that nothing is written over it.";
        store.read_only =
            store.damaged.empty()
                ? "The library " + where + " is damaged (" + finding_line(*finding) +
                      "), though every entry can still be read." + kept
                : "The library " + where + " is damaged: " + damaged_list(store, store.damaged) +
                      " cannot be read; the others can still be opened and exported." + kept;
        (void)store.db.execute("PRAGMA query_only = ON");
        return store;
    }
    if (not_writable) {
        // Asked before the test for an older version, which 0 would pass too: here there is
        // nothing to read yet and no way to make the tables, so the message is another one.
        if (*version == 0)
            return left_alone("cannot be written (" + *not_writable +
                              "), and it is not a library yet.");
        if (*version < known)
            return left_alone("is from an older Padloom and cannot be written (" + *not_writable +
                              ") to bring it up to date.");
        store.read_only = "The library " + where + " cannot be written (" + *not_writable +
                          "): it is open read-only.";
        // Both reasons can hold at once. This branch returns before the test for a newer version
        // below, so it has to mention that itself.
        if (*version > known) *store.read_only += " It was also written by a newer Padloom.";
        return store;
    }
    if (*version > known) {
        store.read_only = "This library was written by a newer Padloom (format " +
                          std::to_string(*version) + "; this one knows up to " +
                          std::to_string(known) + "): it is open read-only.";
        (void)store.db.execute("PRAGMA query_only = ON");
        return store;
    }
    // WAL lets a second Padloom read while this one writes; NORMAL syncs at
    // checkpoints only, and a killed program still loses nothing committed.
    if (auto set = store.db.text("PRAGMA journal_mode = WAL"); !set)
        return tl::unexpected("Could not open the library " + where + ": " + set.error().text +
                              ".");
    if (auto set = store.db.execute("PRAGMA synchronous = NORMAL"); !set)
        return tl::unexpected("Could not open the library " + where + ": " + set.error().text +
                              ".");
    // Updates run before the foreign keys are on: one that makes a table
    // again must not have the rows that point into it deleted with the old one.
    const auto migrated = migrate_library(store.db, path, migrations);
    if (!migrated) return tl::unexpected(where + ": " + migrated.error());
    // SQLite keeps this setting per connection, so it is made at every opening. The read-only
    // returns above do without it, since they delete nothing.
    if (auto set = store.db.execute("PRAGMA foreign_keys = ON"); !set)
        return tl::unexpected("Could not open the library " + where + ": " + set.error().text +
                              ".");
    return store;
}

std::string read_label() {
    return "Read from the unit";
}

// The index counts from 0 and the label from 1: index 4 gives "Before writing preset 5".
std::string before_write_label(std::size_t index) {
    return "Before writing preset " + std::to_string(index + 1);
}

// Gives "16 Dec 14:02", or "16 Dec 2026 14:02" with the year, in the computer's local time and
// with English months whatever the locale. A time that cannot be converted gives an empty text,
// which history_title() checks for.
std::string kept_date_text(LibraryTime at, bool with_year) {
    static constexpr std::array<const char*, 12> MONTHS{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = static_cast<std::time_t>(seconds(at));
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return {};
    // Five characters and the closing zero are needed; the remainders by 100 keep each number to
    // two digits, so the text fits.
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", local.tm_hour % 100, local.tm_min % 100);
    return std::to_string(local.tm_mday) + " " +
           MONTHS[static_cast<std::size_t>(local.tm_mon) % 12] + " " +
           (with_year ? std::to_string(local.tm_year + 1900) + " " : std::string()) + clock;
}

std::string history_title(std::string_view label, LibraryTime at) {
    const std::string date = kept_date_text(at, false);
    if (date.empty()) return std::string(label);
    return std::string(label) + " · " + date;
}

// The bytes are made from the presets alone and the slot names go beside them. Two banks that
// differ only in their names are therefore one entry, and the second fills just the slots the
// first left unnamed.
tl::expected<Kept, LibraryError> keep_bank(LibraryStore& store, const NamedBank& bank,
                                           std::string_view name, LibraryTime at) {
    return keep(store, EntryKind::Bank, bank_to_syx(bank.presets), name, at, &bank.names);
}

tl::expected<Kept, LibraryError> keep_preset(LibraryStore& store, const Preset& preset,
                                             std::string_view name, LibraryTime at) {
    return keep(store, EntryKind::Preset, preset_bytes(preset), name, at, nullptr);
}

// The label serves twice, as the new entry's name and as the label of its date.
tl::expected<Kept, LibraryError> add_history(LibraryStore& store, const NamedBank& bank,
                                             std::string_view label, LibraryTime at) {
    return keep(store, EntryKind::History, bank_to_syx(bank.presets), label, at, &bank.names);
}

tl::expected<std::vector<LibraryEntry>, LibraryError> list_entries(LibraryStore& store,
                                                                   const EntryQuery& query) {
    // Text from the user reaches the statement through bound values alone. ?1 picks either the
    // deleted entries or the others, ?2 is the kind, and the words start at ?3 even when no kind
    // is asked for, so their numbers do not shift.
    std::string sql(ENTRY_COLUMNS);
    sql += "WHERE e.deleted = ?1";
    if (query.kind) sql += " AND e.kind = ?2";
    const std::vector<std::string> words = search_words(query.search);
    // Each word adds a condition of its own and all must hold, though each may be met in a
    // different place: "live 50%" binds %live% as ?3 and %50\%% as ?4, and finds an entry named
    // "Live" whose note says "50%".
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string p = "?" + std::to_string(index + 3);
        // A keeping's own name finds its entry too: the same bank kept again
        // under another name is found by that name. An entry kept once was
        // named so (or renamed since), and is not looked up again.
        sql += " AND (e.name LIKE " + p + " ESCAPE '\\' OR e.note LIKE " + p +
               " ESCAPE '\\' OR e.tag_text LIKE " + p +
               " ESCAPE '\\' OR (e.times_kept > 1 AND EXISTS (SELECT 1 FROM kept_dates k WHERE "
               "k.entry_id = e.id AND k.label LIKE " +
               p + " ESCAPE '\\')))";
    }
    // The id settles ties, so entries with equal names or equal dates keep the same order from one
    // listing to the next.
    sql += query.order == EntryOrder::ByName ? " ORDER BY e.name COLLATE NOCASE, e.id"
                                             : " ORDER BY e.updated DESC, e.id DESC";
    // A limit of 0 lists everything.
    if (query.limit > 0) sql += " LIMIT " + std::to_string(query.limit);
    auto statement = store.db.prepare(sql);
    if (!statement) return tl::unexpected(statement.error());
    statement->bind(1, std::int64_t{query.deleted});
    if (query.kind) statement->bind(2, entry_kind_text(*query.kind));
    for (std::size_t index = 0; index < words.size(); ++index)
        statement->bind(static_cast<int>(index + 3), contains_pattern(words[index]));
    std::vector<LibraryEntry> entries;
    for (;;) {
        const auto row = statement->step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) break;
        entries.push_back(entry_from_row(*statement));
        entries.back().damaged = is_damaged(store, entries.back().id);
    }
    return entries;
}

// Unlike list_entries(), this finds an entry whether or not it is marked deleted.
tl::expected<LibraryEntry, LibraryError> find_entry(LibraryStore& store, EntryId id) {
    auto statement = store.db.prepare(std::string(ENTRY_COLUMNS) + "WHERE e.id = ?1");
    if (!statement) return tl::unexpected(statement.error());
    statement->bind(1, id);
    const auto row = statement->step();
    if (!row) return tl::unexpected(row.error());
    if (!*row) return tl::unexpected(no_entry(id));
    LibraryEntry entry = entry_from_row(*statement);
    entry.damaged = is_damaged(store, id);
    return entry;
}

tl::expected<std::vector<KeptDate>, LibraryError> kept_dates(LibraryStore& store, EntryId id) {
    // Without this, an unknown id would give an empty list instead of an error.
    if (auto exists = entry_exists(store, id); !exists) return tl::unexpected(exists.error());
    // Dates hold whole seconds, so two keepings can share one; the rowid then puts the one added
    // later first.
    auto statement = store.db.prepare(
        "SELECT at, label FROM kept_dates WHERE entry_id = ?1 ORDER BY at DESC, rowid DESC");
    if (!statement) return tl::unexpected(statement.error());
    statement->bind(1, id);
    std::vector<KeptDate> dates;
    for (;;) {
        const auto row = statement->step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) break;
        dates.push_back({time_of(statement->integer(0)), statement->text(1)});
    }
    return dates;
}

tl::expected<void, LibraryError> rename_entry(LibraryStore& store, EntryId id,
                                              std::string_view name) {
    // The statement leaves updated alone, so a new name does not move the entry in a listing by
    // date. Labels of earlier keepings stay as well, and an entry kept more than once is still
    // found by them.
    return change_entry(store, id, "UPDATE entries SET name = ?2, renamed = 1 WHERE id = ?1",
                        [&](sqlite::Statement& s) { s.bind(2, trimmed(name)); });
}

tl::expected<void, LibraryError> set_note(LibraryStore& store, EntryId id, std::string_view note) {
    return change_entry(store, id, "UPDATE entries SET note = ?2 WHERE id = ?1",
                        [&](sqlite::Statement& s) { s.bind(2, note); });
}

// Sets a mark and removes nothing: the bytes, names, tags and dates stay, which is why
// restore_entry() has only the mark to clear. Keeping the same bank or preset again clears it too.
tl::expected<void, LibraryError> delete_entry(LibraryStore& store, EntryId id) {
    return change_entry(store, id, "UPDATE entries SET deleted = 1 WHERE id = ?1",
                        [](sqlite::Statement&) {});
}

tl::expected<void, LibraryError> restore_entry(LibraryStore& store, EntryId id) {
    return change_entry(store, id, "UPDATE entries SET deleted = 0 WHERE id = ?1",
                        [](sqlite::Statement&) {});
}

// The tags given replace the whole list, so an empty list removes them all. Removing and adding
// share one transaction, so a failure halfway does not cost the entry its old tags.
tl::expected<void, LibraryError> set_tags(LibraryStore& store, EntryId id,
                                          const std::vector<std::string>& tags) {
    if (auto ok = writable(store); !ok) return tl::unexpected(ok.error());
    auto& db = store.db;
    auto transaction = sqlite::Transaction::begin(db);
    if (!transaction) return tl::unexpected(transaction.error());
    if (auto exists = entry_exists(store, id); !exists) return tl::unexpected(exists.error());
    auto clear = db.prepare("DELETE FROM entry_tags WHERE entry_id = ?1");
    if (!clear) return tl::unexpected(clear.error());
    clear->bind(1, id);
    if (auto done = clear->run(); !done) return tl::unexpected(done.error());
    auto insert = db.prepare("INSERT OR IGNORE INTO entry_tags (entry_id, tag) VALUES (?1, ?2)");
    if (!insert) return tl::unexpected(insert.error());
    for (const std::string& given : tags) {
        std::string tag = trimmed(given);
        // The separator of the listing's joined tags never occurs in a tag.
        std::erase(tag, TAG_SEPARATOR);
        if (tag.empty()) continue;
        insert->reset();
        insert->bind(1, id).bind(2, tag);
        if (auto done = insert->run(); !done) return tl::unexpected(done.error());
    }
    return transaction->commit();
}

tl::expected<void, LibraryError>
set_slot_names(LibraryStore& store, EntryId id,
               const std::array<std::string, PRESET_COUNT>& names) {
    if (auto ok = writable(store); !ok) return tl::unexpected(ok.error());
    auto& db = store.db;
    auto transaction = sqlite::Transaction::begin(db);
    if (!transaction) return tl::unexpected(transaction.error());
    if (auto exists = entry_exists(store, id); !exists) return tl::unexpected(exists.error());
    auto clear = db.prepare("DELETE FROM slot_names WHERE entry_id = ?1");
    if (!clear) return tl::unexpected(clear.error());
    // Clearing first is what makes this a replacement: add_slot_names() fills open slots only. A
    // slot given an empty name ends up without a row, and so unnamed.
    clear->bind(1, id);
    if (auto done = clear->run(); !done) return tl::unexpected(done.error());
    if (auto done = add_slot_names(db, id, names); !done) return tl::unexpected(done.error());
    return transaction->commit();
}

tl::expected<void, LibraryError>
set_editor_slot_names(LibraryStore& store, const std::array<std::string, PRESET_COUNT>& names) {
    if (auto ok = writable(store); !ok) return tl::unexpected(ok.error());
    auto& db = store.db;
    auto transaction = sqlite::Transaction::begin(db);
    if (!transaction) return tl::unexpected(transaction.error());
    if (auto cleared = db.execute("DELETE FROM editor_slot_names"); !cleared)
        return tl::unexpected(cleared.error());
    auto insert = db.prepare("INSERT INTO editor_slot_names (slot, name) VALUES (?1, ?2)");
    if (!insert) return tl::unexpected(insert.error());
    // Every slot has its row, named or not: no rows means none were ever kept.
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        insert->reset();
        insert->bind(1, static_cast<std::int64_t>(slot)).bind(2, names[slot]);
        if (auto done = insert->run(); !done) return tl::unexpected(done.error());
    }
    return transaction->commit();
}

// None means that no names were ever stored, while an array of empty names means that they were
// stored and all were empty. set_editor_slot_names() keeps the two apart by writing a row for
// every slot.
tl::expected<std::optional<std::array<std::string, PRESET_COUNT>>, LibraryError>
editor_slot_names(LibraryStore& store) {
    std::array<std::string, PRESET_COUNT> names{};
    bool any = false;
    auto select = store.db.prepare("SELECT slot, name FROM editor_slot_names");
    if (!select) return tl::unexpected(select.error());
    for (;;) {
        const auto row = select->step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) break;
        any = true;
        const auto slot = select->integer(0);
        // The number comes from the file, so a slot outside the bank is passed over instead of
        // being written past the array's end.
        if (slot >= 0 && slot < static_cast<std::int64_t>(PRESET_COUNT))
            names[static_cast<std::size_t>(slot)] = select->text(1);
    }
    if (!any) return std::nullopt;
    return names;
}

// Joins what keep() stored apart: the presets from the checked bytes, the names from their own
// table. Slots without a row stay unnamed. It also serves history entries and those marked
// deleted.
tl::expected<NamedBank, LibraryError> load_bank(LibraryStore& store, EntryId id) {
    const auto stored = stored_bytes(store, id);
    if (!stored) return tl::unexpected(stored.error());
    const auto presets = bank_of(id, *stored);
    if (!presets) return tl::unexpected(presets.error());
    NamedBank bank{*presets, {}};
    auto names = store.db.prepare("SELECT slot, name FROM slot_names WHERE entry_id = ?1");
    if (!names) return tl::unexpected(names.error());
    names->bind(1, id);
    for (;;) {
        const auto row = names->step();
        if (!row) return tl::unexpected(row.error());
        if (!*row) break;
        const auto slot = names->integer(0);
        if (slot >= 0 && slot < static_cast<std::int64_t>(PRESET_COUNT))
            bank.names[static_cast<std::size_t>(slot)] = names->text(1);
    }
    return bank;
}

namespace {

// One entry as read from a damaged library, whole or not at all.
struct EntryRows {
    StoredBytes bytes;
    std::string name;
    // This and the dates below are carried as the file's plain numbers, since the copy writes them
    // back without having to understand them.
    std::int64_t renamed = 0;
    std::string note;
    std::int64_t created = 0;
    std::int64_t updated = 0;
    std::int64_t deleted = 0;
    std::vector<std::string> tags;
    // Pairs of slot and name here, of date and label below: one shape, so that rows_of() reads
    // both and insert_entry() writes both with the same binder.
    std::vector<std::pair<std::int64_t, std::string>> slot_names;
    std::vector<std::pair<std::int64_t, std::string>> dates;
};

// Every row of `sql` (one parameter: the entry's id) as (integer or 0, text).
tl::expected<std::vector<std::pair<std::int64_t, std::string>>, LibraryError>
rows_of(sqlite::Database& db, std::string_view sql, EntryId id, bool with_number) {
    auto statement = db.prepare(sql);
    if (!statement) return tl::unexpected(statement.error());
    statement->bind(1, id);
    std::vector<std::pair<std::int64_t, std::string>> rows;
    for (;;) {
        const auto row = statement->step();
        // An error partway drops the rows already read: entry_rows() then fails as a whole, and
        // the entry is not copied with part of its tags or dates.
        if (!row) return tl::unexpected(row.error());
        if (!*row) return rows;
        if (with_number)
            rows.emplace_back(statement->integer(0), statement->text(1));
        else
            rows.emplace_back(0, statement->text(0));
    }
}

tl::expected<EntryRows, LibraryError> entry_rows(LibraryStore& store, EntryId id) {
    // The bytes are tested first, in full: an entry that would not load is given up before its
    // other rows are read.
    auto stored = readable_bytes(store, id);
    if (!stored) return tl::unexpected(stored.error());
    EntryRows rows{std::move(*stored), {}, 0, {}, 0, 0, 0, {}, {}, {}};
    auto entry = store.db.prepare(
        "SELECT name, renamed, note, created, updated, deleted FROM entries WHERE id = ?1");
    if (!entry) return tl::unexpected(entry.error());
    entry->bind(1, id);
    const auto row = entry->step();
    if (!row) return tl::unexpected(row.error());
    if (!*row) return tl::unexpected(no_entry(id));
    rows.name = entry->text(0);
    rows.renamed = entry->integer(1);
    rows.note = entry->text(2);
    rows.created = entry->integer(3);
    rows.updated = entry->integer(4);
    rows.deleted = entry->integer(5);
    auto tags = rows_of(store.db, "SELECT tag FROM entry_tags WHERE entry_id = ?1", id, false);
    auto names =
        rows_of(store.db, "SELECT slot, name FROM slot_names WHERE entry_id = ?1", id, true);
    // Read in the order they were added, so that the copy's rowids rise the same way and
    // kept_dates() still settles equal seconds correctly.
    auto dates = rows_of(
        store.db, "SELECT at, label FROM kept_dates WHERE entry_id = ?1 ORDER BY rowid", id, true);
    if (!tags) return tl::unexpected(tags.error());
    if (!names) return tl::unexpected(names.error());
    if (!dates) return tl::unexpected(dates.error());
    for (auto& tag : *tags) rows.tags.push_back(std::move(tag.second));
    rows.slot_names = std::move(*names);
    rows.dates = std::move(*dates);
    return rows;
}

// The entry keeps its old id, so the target must not hold that id yet. Its bytes get a row through
// content_id(), whose number may differ from the old one. Begins no transaction itself:
// copy_readable_entries() has one open around it.
tl::expected<void, LibraryError> insert_entry(sqlite::Database& db, EntryId id,
                                              const EntryRows& rows) {
    const auto content = content_id(db, rows.bytes.bytes);
    if (!content) return tl::unexpected(content.error());
    auto entry =
        db.prepare("INSERT INTO entries (id, kind, content_id, name, renamed, note, "
                   "created, updated, deleted) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!entry) return tl::unexpected(entry.error());
    entry->bind(1, id)
        .bind(2, entry_kind_text(rows.bytes.kind))
        .bind(3, *content)
        .bind(4, rows.name)
        .bind(5, rows.renamed)
        .bind(6, rows.note)
        .bind(7, rows.created)
        .bind(8, rows.updated)
        .bind(9, rows.deleted);
    if (auto done = entry->run(); !done) return tl::unexpected(done.error());
    // Runs `sql` once for each value, with the entry's id as ?1 and the rest bound by `bind`.
    // Every return has to be of the same type, since the lambda's result type is deduced, hence
    // the error and the success are spelled out.
    const auto each = [&](std::string_view sql, const auto& values, const auto& bind) {
        auto insert = db.prepare(sql);
        if (!insert) return tl::expected<void, LibraryError>(tl::unexpected(insert.error()));
        for (const auto& value : values) {
            insert->reset();
            insert->bind(1, id);
            bind(*insert, value);
            if (auto done = insert->run(); !done) return done;
        }
        return tl::expected<void, LibraryError>{};
    };
    const auto number_and_text = [](sqlite::Statement& s,
                                    const std::pair<std::int64_t, std::string>& v) {
        s.bind(2, v.first).bind(3, v.second);
    };
    if (auto done =
            each("INSERT OR IGNORE INTO entry_tags (entry_id, tag) VALUES (?1, ?2)", rows.tags,
                 [](sqlite::Statement& s, const std::string& tag) { s.bind(2, tag); });
        !done)
        return done;
    if (auto done =
            each("INSERT OR IGNORE INTO slot_names (entry_id, slot, name) VALUES (?1, ?2, ?3)",
                 rows.slot_names, number_and_text);
        !done)
        return done;
    // A plain INSERT, unlike the two above: two keepings with the same date and label are two rows
    // and both are copied.
    return each("INSERT INTO kept_dates (entry_id, at, label) VALUES (?1, ?2, ?3)", rows.dates,
                number_and_text);
}

} // namespace

// An entry that cannot be read is counted and passed over, while a failure to write to the new
// library ends the copy with an error. All entries go in under one transaction, so such a failure
// commits none of them.
tl::expected<Rescued, LibraryError> copy_readable_entries(LibraryStore& from, LibraryStore& to) {
    if (auto ok = writable(to); !ok) return tl::unexpected(ok.error());
    std::vector<EntryId> ids;
    Rescued rescued;
    if (auto all = from.db.prepare("SELECT id FROM entries ORDER BY id")) {
        for (;;) {
            const auto row = all->step();
            if (!row || !*row) break; // a damaged list of entries: those read are copied
            ids.push_back(all->integer(0));
        }
    }
    auto transaction = sqlite::Transaction::begin(to.db);
    if (!transaction) return tl::unexpected(transaction.error());
    for (const EntryId id : ids) {
        const auto rows = entry_rows(from, id);
        if (!rows) {
            ++rescued.left;
            continue;
        }
        if (auto done = insert_entry(to.db, id, *rows); !done) return tl::unexpected(done.error());
        ++rescued.copied;
    }
    // Both numbers count unreadable entries, so the larger is taken and not the sum: two met here
    // and three found on opening give three. The one from the opening can be larger when the list
    // of ids broke off early.
    rescued.left = std::max(rescued.left, from.damaged.size());
    if (auto done = transaction->commit(); !done) return tl::unexpected(done.error());
    // Comes after the commit because set_editor_slot_names() begins a transaction of its own, and
    // SQLite does not start one inside another. Editor names that cannot be read, or were never
    // stored, are left out without failing the rescue.
    if (auto names = editor_slot_names(from); names && *names) {
        if (auto done = set_editor_slot_names(to, **names); !done)
            return tl::unexpected(done.error());
    }
    return rescued;
}

// Decides whether a file may enter the library, on top of whether it can be read. A file of a few
// presets is accepted when nothing was left out of it; one with something left out is refused,
// with each reason added to the text.
tl::expected<FileContents, std::string> importable_contents(const std::vector<std::uint8_t>& bytes,
                                                            BankFormat format) {
    auto contents = contents_from_bytes(bytes, format);
    if (!contents) return contents;
    if (const auto* some = std::get_if<SomePresets>(&*contents); some && !some->left_out.empty()) {
        std::string text = "Holds " + std::to_string(some->slots.size()) +
                           " of a bank's 16 presets: not a whole bank.";
        for (const std::string& line : some->left_out) text += " " + line;
        return tl::unexpected(std::move(text));
    }
    const NamedBank& bank = bank_of(*contents);
    // The library keeps message bytes, so the bank is sent through them once, before anything is
    // stored. A value that comes back changed would otherwise be altered silently by keeping it.
    const SyxContents kept = parse_syx(bank_to_syx(bank.presets));
    // Only the slots the file filled are compared; the text counts them from 1, so index 4 is
    // named as preset 5.
    for (const std::size_t index : slots_of(*contents)) {
        if (!(kept.presets[index] == bank.presets[index]))
            return tl::unexpected("Preset " + std::to_string(index + 1) +
                                  " holds values the unit's messages cannot carry (a data byte "
                                  "above 127): not a bank as the unit sends it.");
    }
    return contents;
}

// Passes the same checks as load_bank(), but has no slot names to add. The id of a bank or a
// history entry is refused by preset_of().
tl::expected<Preset, LibraryError> load_preset(LibraryStore& store, EntryId id) {
    const auto stored = stored_bytes(store, id);
    if (!stored) return tl::unexpected(stored.error());
    return preset_of(id, *stored);
}

// These words go into the kind column and into the comparisons of keep() and list_entries(); with
// one changed, entries already stored under the old word would no longer be matched. The return
// after the switch covers a value that is none of the three.
std::string_view entry_kind_text(EntryKind kind) {
    switch (kind) {
    case EntryKind::Bank:
        return "bank";
    case EntryKind::Preset:
        return "preset";
    case EntryKind::History:
        return "history";
    }
    return "bank";
}

} // namespace padloom
