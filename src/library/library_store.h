// The library: banks, single presets and the unit's history in one SQLite
// file. Presets are kept as the unit's own messages with a hash of them, so a
// library outlives any change to the in-memory records; the same bytes are
// kept once. Keeping a bank or preset again only adds a date; each keeping of
// the unit's history is an entry of its own, with its own label and date.
#pragma once

#include "library/bank_files.h"
#include "library/library_schema.h"
#include "library/sqlite_db.h"
#include "protocol/bank_json.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

using LibraryTime = std::chrono::sys_seconds;
// Why the library could not do something: SQLite's fault, when it is one the
// program reacts to (another program's lock, a full disk, damage…), and words.
using LibraryError = sqlite::Error;
using EntryId = std::int64_t;

enum class EntryKind { Bank, Preset, History };
// "bank", "preset" or "history": as the file keeps it and the command line lists it.
std::string_view entry_kind_text(EntryKind kind);

// An entry whose bytes cannot be given back as they were kept, and why:
// "Library entry 15 is damaged: its bytes are missing."
struct DamagedEntry {
    EntryId id = 0;
    std::string why;
};

struct LibraryStore {
    sqlite::Database db;
    std::filesystem::path path;
    // Set when the file must not be written (a newer Padloom's library, a
    // damaged one): every change is refused with this text.
    std::optional<std::string> read_only;
    // Set when SQLite's check on opening found the file damaged; the entries
    // that cannot be read, by id, are in `damaged`, the others stay usable.
    bool damage_found = false;
    std::vector<DamagedEntry> damaged;
};

struct LibraryEntry {
    EntryId id = 0;
    EntryKind kind = EntryKind::Bank;
    std::string name;
    std::vector<std::string> tags; // sorted, each once
    std::string note;
    LibraryTime created{};
    LibraryTime updated{}; // the latest date it was kept
    int times_kept = 1;
    bool deleted = false;
    bool damaged = false; // its bytes cannot be read (see LibraryStore::damaged)
};

struct KeptDate {
    LibraryTime at{};
    std::string label;
};

// What keeping did: a new entry, or a date added to the entry already holding
// these bytes.
struct Kept {
    EntryId id = 0;
    bool is_new = false;
};

enum class EntryOrder { NewestFirst, ByName };

struct EntryQuery {
    std::optional<EntryKind> kind;
    // Words that must each appear in the name, a tag or the note, in any case.
    std::string search;
    EntryOrder order = EntryOrder::NewestFirst;
    bool deleted = false; // list the deleted entries instead of the others
    // At most this many, the first in the order asked for; 0: all. A panel
    // showing a screenful asks for a few hundred, however large the library.
    std::size_t limit = 0;
};

// $XDG_DATA_HOME/Padloom/library.sqlite3, or ~/.local/share/… when unset.
std::filesystem::path default_library_path();
std::filesystem::path library_path_for(const char* xdg_data_home, const char* home);

// How long a change waits for another program's lock on the library.
constexpr std::chrono::milliseconds LIBRARY_PATIENCE{5000};
void set_patience(LibraryStore& store, std::chrono::milliseconds patience);

// Creates the folders and the file, and brings an older library up to date.
// A file that is not a Padloom library is refused and left untouched. A file
// that fails SQLite's quick check opens read-only, naming the entries that
// cannot be read; the others can still be listed, loaded and exported.
tl::expected<LibraryStore, std::string> open_library(const std::filesystem::path& path);
// The same with another list of steps, for trying updates on old files.
tl::expected<LibraryStore, std::string> open_library(const std::filesystem::path& path,
                                                     std::span<const Migration> migrations);

// The history's own labels.
std::string read_label();                          // "Read from the unit"
std::string before_write_label(std::size_t index); // "Before writing preset 7"
// "Read from the unit · 16 Dec 14:02", in local time.
std::string history_title(std::string_view label, LibraryTime at);
// "16 Dec 14:02", or with the year "16 Dec 2026 14:02", in local time.
std::string kept_date_text(LibraryTime at, bool with_year);

// The bank's 160 messages; slot names go with the entry.
tl::expected<Kept, LibraryError> keep_bank(LibraryStore& store, const NamedBank& bank,
                                           std::string_view name, LibraryTime at);
// One preset's ten messages, numbered as preset 1 so that the same preset
// from any slot is the same bytes.
tl::expected<Kept, LibraryError> keep_preset(LibraryStore& store, const Preset& preset,
                                             std::string_view name, LibraryTime at);
tl::expected<Kept, LibraryError> add_history(LibraryStore& store, const NamedBank& bank,
                                             std::string_view label, LibraryTime at);

tl::expected<std::vector<LibraryEntry>, LibraryError> list_entries(LibraryStore& store,
                                                                   const EntryQuery& query);
tl::expected<LibraryEntry, LibraryError> find_entry(LibraryStore& store, EntryId id);
// Newest first.
tl::expected<std::vector<KeptDate>, LibraryError> kept_dates(LibraryStore& store, EntryId id);

tl::expected<void, LibraryError> rename_entry(LibraryStore& store, EntryId id,
                                              std::string_view name);
// Replaces the entry's tags; blanks around a tag and repeats are dropped.
tl::expected<void, LibraryError> set_tags(LibraryStore& store, EntryId id,
                                          const std::vector<std::string>& tags);
tl::expected<void, LibraryError> set_note(LibraryStore& store, EntryId id, std::string_view note);
tl::expected<void, LibraryError> set_slot_names(LibraryStore& store, EntryId id,
                                                const std::array<std::string, PRESET_COUNT>& names);
// The editor's slot names as they are now, apart from any entry; none until
// they were kept once (a library from before they were kept on their own).
tl::expected<void, LibraryError>
set_editor_slot_names(LibraryStore& store, const std::array<std::string, PRESET_COUNT>& names);
tl::expected<std::optional<std::array<std::string, PRESET_COUNT>>, LibraryError>
editor_slot_names(LibraryStore& store);
// Deleting only hides the entry, so that it can be restored (undone).
tl::expected<void, LibraryError> delete_entry(LibraryStore& store, EntryId id);
tl::expected<void, LibraryError> restore_entry(LibraryStore& store, EntryId id);

// A bank or a history entry, with its slot names. The bytes are checked
// against their hash and parsed: a damaged row is an error naming the entry.
tl::expected<NamedBank, LibraryError> load_bank(LibraryStore& store, EntryId id);
tl::expected<Preset, LibraryError> load_preset(LibraryStore& store, EntryId id);

// What a file holds (contents_from_bytes), as the library can keep it: a
// whole bank, or presets each kept on its own. A file with anything left out
// (a preset there only in part) is refused, as is one whose values its
// messages cannot carry (a data byte above 127 in a file), since the library
// would give back something else.
tl::expected<FileContents, std::string> importable_contents(const std::vector<std::uint8_t>& bytes,
                                                            BankFormat format);

// What of a damaged library came into a new one.
struct Rescued {
    std::size_t copied = 0; // entries copied whole, under their own ids
    std::size_t left = 0;   // entries that could not be read whole
};
// Copies every entry of `from` that can be read whole (its bytes, name,
// tags, note, dates and slot names), and the editor's slot names, into `to`,
// a new library: the entries in one transaction, then the names.
tl::expected<Rescued, LibraryError> copy_readable_entries(LibraryStore& from, LibraryStore& to);

// 64-bit FNV-1a of the bytes as kept.
std::uint64_t content_hash(std::span<const std::uint8_t> bytes);

} // namespace padloom
