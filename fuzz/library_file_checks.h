// A library file damaged in the ways a disk, another program or a hand with
// an SQLite shell damage one: the input lists the damage done to a valid
// library (library_image.h): a cell of any table given another value, a kept
// preset's bytes changed (with or without a hash that fits), rows dropped or
// repeated, the format's version, the schema, or the file's raw bytes.
// Shared by the libFuzzer target and the unit test that replays its kept inputs.
//
// What must hold, through the library's own opening and the store: a file
// that is not opened says why; every listed entry loads, or says why; what
// loads exports as a .syx and a .json that read back as the same bank; and a
// bank kept afterwards loads back as it was kept, or keeping it says why.
#pragma once

#include "fuzz_input.h"
#include "library/library_service.h"
#include "library_image.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace padloom::fuzzing {

struct LibraryTable {
    const char* name;
    const char* key; // what tells its rows apart
    std::array<const char*, 11> columns;
};

inline constexpr std::array<LibraryTable, 6> LIBRARY_TABLES{{
    {"contents", "id", {"id", "hash", "bytes"}},
    {"entries",
     "id",
     {"id", "kind", "content_id", "name", "renamed", "note", "created", "updated", "deleted",
      "tag_text", "times_kept"}},
    {"kept_dates", "rowid", {"entry_id", "at", "label"}},
    {"entry_tags", "entry_id, tag", {"entry_id", "tag"}},
    {"slot_names", "entry_id, slot", {"entry_id", "slot", "name"}},
    {"editor_slot_names", "slot", {"slot", "name"}},
}};

inline std::size_t column_count(const LibraryTable& table) {
    std::size_t count = 0;
    while (count < table.columns.size() && table.columns[count] != nullptr) ++count;
    return count;
}

// Values that mean something to some column, and some that mean nothing.
inline void bind_fuzzed_value(FuzzInput& in, sqlite::Statement& statement, int index) {
    static constexpr std::array<std::int64_t, 12> NUMBERS{
        -1, 0, 1, 2, 3, 4, 5, 15, 16, 1800000000, INT64_MAX, INT64_MIN};
    static constexpr std::array<std::string_view, 6> TEXTS{"bank", "preset", "history",
                                                           "",     "Kit",    "drums\x1flive"};
    switch (in.byte() % 5) {
    case 0:
        statement.bind(index, NUMBERS[in.byte() % NUMBERS.size()]);
        break;
    case 1:
        statement.bind(index, static_cast<std::int64_t>(in.u32()));
        break;
    case 2:
        statement.bind(index, TEXTS[in.byte() % TEXTS.size()]);
        break;
    case 3: {
        const auto bytes = in.take(in.byte());
        statement.bind(index, bytes);
        break;
    }
    default:
        statement.bind_null(index);
        break;
    }
}

// The bytes of one kept content, changed in place, cut or lengthened; the
// hash follows when the input says so, so that the bytes' own checks are met.
inline void damage_content(FuzzInput& in, sqlite::Database& db) {
    auto select = db.prepare("SELECT id, bytes FROM contents LIMIT 1 OFFSET ?1");
    if (!select) return;
    select->bind(1, std::int64_t{in.byte() % 8});
    const auto row = select->step();
    if (!row || !*row) return;
    const std::int64_t id = select->integer(0);
    sqlite::Blob bytes = select->blob(1);
    const std::uint8_t how = in.byte();
    const std::size_t at = bytes.empty() ? 0 : in.u16() % bytes.size();
    switch (how % 3) {
    case 0:
        for (const std::uint8_t b : in.take(1 + in.byte() % 8))
            if (at < bytes.size()) bytes[at] = b; // one place, written over
        break;
    case 1:
        bytes.resize(at);
        break;
    default: {
        const auto more = in.take(in.byte());
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), more.begin(), more.end());
    }
    }
    auto update =
        db.prepare(how & 0x80 ? "UPDATE contents SET bytes = ?2 WHERE id = ?1"
                              : "UPDATE contents SET bytes = ?2, hash = ?3 WHERE id = ?1");
    if (!update) return;
    update->bind(1, id).bind(2, std::span<const std::uint8_t>(bytes));
    if (!(how & 0x80)) update->bind(3, static_cast<std::int64_t>(content_hash(bytes)));
    (void)update->run();
}

// Applies the damage the input lists to the library at `path`.
inline void damage_library(std::span<const std::uint8_t> input, const std::filesystem::path& path) {
    FuzzInput in(input);
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> raw;
    {
        auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadWrite);
        if (!db) return;
        (void)db->execute("PRAGMA ignore_check_constraints = ON");
        for (int step = 0; step < 16 && !in.empty(); ++step) {
            const std::uint8_t op = in.byte();
            const LibraryTable& table = LIBRARY_TABLES[in.byte() % LIBRARY_TABLES.size()];
            const std::string name = table.name;
            const std::string key = table.key;
            switch (op % 7) {
            case 0: { // a cell
                const char* column = table.columns[in.byte() % column_count(table)];
                auto update = db->prepare("UPDATE OR IGNORE " + name + " SET " + column +
                                          " = ?1 WHERE (" + key + ") IN (SELECT " + key + " FROM " +
                                          name + " LIMIT 1 OFFSET ?2)");
                if (!update) break;
                bind_fuzzed_value(in, *update, 1);
                update->bind(2, std::int64_t{in.byte() % 8});
                (void)update->run();
                break;
            }
            case 1:
                damage_content(in, *db);
                break;
            case 2: { // a row gone
                auto remove =
                    db->prepare("DELETE FROM " + name + " WHERE (" + key + ") IN (SELECT " + key +
                                " FROM " + name + " LIMIT 1 OFFSET ?1)");
                if (!remove) break;
                remove->bind(1, std::int64_t{in.byte() % 8});
                (void)remove->run();
                break;
            }
            case 3: // the same bytes kept twice
                (void)db->execute("INSERT INTO contents (hash, bytes) SELECT hash, bytes FROM "
                                  "contents LIMIT 1");
                break;
            case 4: {
                static constexpr std::array<int, 6> VERSIONS{0, 1, 2, 4, -1, 1000};
                (void)db->execute("PRAGMA user_version = " +
                                  std::to_string(VERSIONS[in.byte() % VERSIONS.size()]));
                break;
            }
            case 5: {
                static constexpr std::array<std::string_view, 8> SCHEMA{
                    "DROP TRIGGER kept_dates_counted",
                    "DROP TRIGGER tags_added",
                    "DROP INDEX contents_by_hash",
                    "DROP TABLE editor_slot_names",
                    "DROP TABLE slot_names",
                    "ALTER TABLE entries DROP COLUMN tag_text",
                    "ALTER TABLE entries RENAME COLUMN note TO remark",
                    "CREATE TABLE entries_extra (x)"};
                (void)db->execute(SCHEMA[in.byte() % SCHEMA.size()]);
                break;
            }
            default: { // the file's bytes, once it is closed
                const std::uint32_t at = in.u32();
                const auto bytes = in.take(1 + in.byte() % 16);
                raw.emplace_back(at, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            }
            }
        }
    }
    if (raw.empty()) return;
    auto bytes = read_whole_file(path);
    if (!bytes || bytes->empty()) return;
    for (const auto& [at, patch] : raw)
        for (std::size_t k = 0; k < patch.size(); ++k)
            (*bytes)[(at + k) % bytes->size()] = patch[k];
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes->data()),
               static_cast<std::streamsize>(bytes->size()));
}

inline std::string refused_silently(const std::string& what, const std::string& why) {
    return why.empty() ? what + " failed without a reason" : "";
}

// An entry's bank exported as both kinds of file reads back as the same bank.
inline std::string check_exports(LibraryStore& store, const LibraryEntry& entry) {
    for (const char* file : {"entry.syx", "entry.json"}) {
        const auto bytes = entry_file_bytes(store, entry.id, file, NoteNaming::C3Is60);
        if (!bytes) {
            if (auto fault = refused_silently("an export", bytes.error().text); !fault.empty())
                return fault;
            continue;
        }
        if (entry.kind == EntryKind::Preset) {
            const auto preset = load_preset(store, entry.id);
            if (!preset) return "a preset exported that does not load: " + preset.error().text;
            continue;
        }
        const auto bank = load_bank(store, entry.id);
        if (!bank) return "an entry exported that does not load: " + bank.error().text;
        const auto format = bank_format_of(file);
        const auto again = bank_from_bytes(*bytes, *format);
        if (!again) return std::string("an exported ") + file + " does not read: " + again.error();
        if (!(again->presets == bank->presets))
            return std::string("an exported ") + file + " reads as another bank";
        // JSON text holds UTF-8 only: a name that is not (a damaged row) is
        // written with U+FFFD in place of the bytes that are not.
        std::array<std::string, PRESET_COUNT> names = bank->names;
        for (std::string& name : names) name = json::parse(json::quoted(name))->text;
        if (*format == BankFormat::Json && !(again->names == names))
            return "an exported .json reads with other slot names";
    }
    return "";
}

inline std::string check_library_file(std::span<const std::uint8_t> input) {
    static const std::filesystem::path folder = make_scratch_folder("padloom-fuzz-library");
    static const auto image = make_library_image(folder / "image.sqlite3");
    if (!image) return "no library to damage: " + image.error();
    empty_folder(folder);
    const std::filesystem::path path = folder / "library.sqlite3";
    if (!replace_file(path, *image)) return "the library could not be copied";
    damage_library(input, path);

    LibraryRunner runner(path, [] { return LibraryTime{std::chrono::seconds{1900000000}}; });
    const library_reply::Opened& opened = runner.opened();
    if (opened.health == LibraryHealth::Failed || runner.store() == nullptr)
        return refused_silently("opening", opened.problem);
    LibraryStore& store = *runner.store();
    for (const bool deleted : {false, true}) {
        EntryQuery query;
        query.deleted = deleted;
        const auto entries = list_entries(store, query);
        if (!entries) {
            if (auto fault = refused_silently("listing", entries.error().text); !fault.empty())
                return fault;
            continue;
        }
        for (const LibraryEntry& entry : *entries) {
            const auto found = find_entry(store, entry.id);
            if (!found && found.error().text.empty())
                return "a listed entry is not found, without a reason";
            const auto dates = kept_dates(store, entry.id);
            if (!dates && dates.error().text.empty())
                return "an entry's dates failed without a reason";
            if (auto fault = check_exports(store, entry); !fault.empty()) return fault;
        }
    }
    const auto names = editor_slot_names(store);
    if (!names && names.error().text.empty())
        return "the editor's slot names failed without a reason";

    // A change: refused with a reason, or kept as given.
    NamedBank fresh = valid_unit_bank();
    fresh.presets[0].channel = 3;
    fresh.names[1] = "New";
    const auto kept = keep_bank(store, fresh, "New", LibraryTime{std::chrono::seconds{1900000000}});
    if (!kept) return refused_silently("keeping a bank", kept.error().text);
    const auto loaded = load_bank(store, kept->id);
    if (!loaded) return "a bank it kept does not load: " + loaded.error().text;
    if (!(*loaded == fresh)) return "a bank it kept loads changed";
    return "";
}

} // namespace padloom::fuzzing
