// The library's own thread: it opens the store and runs every request on it,
// one at a time, so the GUI thread never waits on SQLite. Requests go in and
// replies come out through queues; each reply carries its request's id, so
// that the window can drop a late answer to a search it no longer shows.
#pragma once

#include "base/queue.h"
#include "library/bank_files.h"
#include "library/library_store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace padloom {

using LibraryRequestId = std::uint64_t;

// Where a loaded bank or preset goes once it arrives in the window.
namespace load_into {
struct Nowhere {}; // kept in the library state, for showing or comparing
struct Editor {};  // replaces the editor's bank: one undo step
struct Slot {      // replaces one preset of the editor's bank: one undo step
    std::size_t index = 0;
};
} // namespace load_into
using LoadTarget = std::variant<load_into::Nowhere, load_into::Editor, load_into::Slot>;

namespace library_request {
// (Re)opens the file; the service opens it once by itself when it starts.
struct Open {};
struct List {
    EntryQuery query;
};
// Keeping stamps the request's date, or the service's clock when none.
struct KeepBank {
    NamedBank bank;
    std::string name;
    std::optional<LibraryTime> at;
};
struct KeepPreset {
    Preset preset;
    std::string name;
    std::optional<LibraryTime> at;
};
struct AddHistory {
    NamedBank bank;
    std::string label; // read_label(), before_write_label(), …
    std::optional<LibraryTime> at;
};
struct Rename {
    EntryId id = 0;
    std::string name;
};
struct SetTags {
    EntryId id = 0;
    std::vector<std::string> tags;
};
struct SetNote {
    EntryId id = 0;
    std::string note;
};
struct SetSlotNames {
    EntryId id = 0;
    std::array<std::string, PRESET_COUNT> names{};
};
// The editor's slot names, kept apart from any entry.
struct SetEditorNames {
    std::array<std::string, PRESET_COUNT> names{};
};
struct LoadEditorNames {};
struct Delete {
    EntryId id = 0;
};
struct Restore {
    EntryId id = 0;
};
struct LoadBank {
    EntryId id = 0;
    LoadTarget target;
};
struct LoadPreset {
    EntryId id = 0;
    LoadTarget target;
};
struct Dates {
    EntryId id = 0;
};
// Files and folders; a folder gives every .syx and .json file in it.
struct Import {
    std::vector<std::filesystem::path> paths;
};
// .syx or .json by the file's extension.
struct Export {
    EntryId id = 0;
    std::filesystem::path to;
    NoteNaming naming = NoteNaming::C3Is60;
};
// Every bank and preset, by name, into a folder: a file each named after it;
// the unit's history too when asked.
struct ExportAll {
    std::filesystem::path folder;
    BankFormat format = BankFormat::Json;
    bool history = false;
    NoteNaming naming = NoteNaming::C3Is60;
};
// Keeps the file as it is under a dated name beside it and opens a new
// library: an empty one, or for a damaged file one holding every entry that
// could still be read of it.
struct StartNew {};
} // namespace library_request

using LibraryAction =
    std::variant<library_request::Open, library_request::List, library_request::KeepBank,
                 library_request::KeepPreset, library_request::AddHistory, library_request::Rename,
                 library_request::SetTags, library_request::SetNote, library_request::SetSlotNames,
                 library_request::SetEditorNames, library_request::LoadEditorNames,
                 library_request::Delete, library_request::Restore, library_request::LoadBank,
                 library_request::LoadPreset, library_request::Dates, library_request::Import,
                 library_request::Export, library_request::ExportAll, library_request::StartNew>;

struct LibraryRequest {
    LibraryRequestId id = 0;
    LibraryAction action;
};

// What became of one file of an import.
enum class ImportOutcome {
    Added,
    AlreadyKept, // the same bank is in the library already: it gained a date
    NotABank,
    NotKept, // a bank, but the library could not keep it (a full disk…)
};
// Entries written into a folder, one file each, named after the entry.
enum class FolderFileOutcome {
    Written,
    AlreadyThere, // a file of that name holds the same bytes: left as it is
    NotWritten,   // the entry could not be read or the file not written: `why`
};
struct FolderFile {
    EntryId id = 0;
    std::filesystem::path path; // none when the entry could not be read
    FolderFileOutcome outcome = FolderFileOutcome::Written;
    std::string why;
};

struct ImportedFile {
    std::filesystem::path path;
    ImportOutcome outcome = ImportOutcome::Added;
    EntryId id = 0;  // the entry holding it (the first of its presets), unless not a bank
    std::string why; // NotABank, NotKept: "Holds 6 of a bank's 16 presets: not a whole bank. …"
    // A file of fewer presets than a bank: how many were kept, each as a preset.
    std::size_t presets = 0;
};

enum class LibraryHealth {
    Opening,
    Open,
    ReadOnly, // opened, but every change is refused (a newer Padloom's file, no write permission)
    Damaged,  // opened read-only: SQLite's check found the file damaged; the reason names the
              // entries that cannot be read, and the others stay usable
    Failed,   // not open: the reason says why, in words
};

namespace library_reply {
// After opening, a failed open and starting a new library.
struct Opened {
    LibraryHealth health = LibraryHealth::Open;
    std::filesystem::path path;
    std::string problem; // why it failed or is read-only; empty when open
    // StartNew: where the old file is now kept.
    std::optional<std::filesystem::path> kept_old_as;
    // StartNew over a damaged library: what of it the new one holds.
    std::optional<Rescued> rescued;
};
struct Listed {
    EntryQuery query;
    std::vector<LibraryEntry> entries;
};
struct Kept {
    EntryKind kind = EntryKind::Bank;
    padloom::Kept kept;
    // The entry's name: the one asked for when new, else the name the same
    // bytes were kept under before.
    std::string name;
};
// Rename, tags, note, slot names, delete or restore done.
struct Changed {
    EntryId id = 0;
};
struct BankLoaded {
    EntryId id = 0;
    LoadTarget target;
    std::shared_ptr<const NamedBank> bank;
    std::string name; // the entry's name
};
struct PresetLoaded {
    EntryId id = 0;
    LoadTarget target;
    std::shared_ptr<const Preset> preset;
    std::string name;
};
struct Dates {
    EntryId id = 0;
    std::vector<KeptDate> dates;
};
// None: never kept on their own.
struct EditorNames {
    std::optional<std::array<std::string, PRESET_COUNT>> names;
};
// Sent while an import runs: files looked at of all files found.
struct ImportProgress {
    std::size_t done = 0;
    std::size_t total = 0;
};
struct Imported {
    std::vector<ImportedFile> files;
};
struct Exported {
    std::filesystem::path to;
};
struct ExportedAll {
    std::filesystem::path folder;
    std::vector<FolderFile> files;
};
// Any request that could not be done; the text says why in words.
struct Failed {
    std::string text;
    // A fault outside Padloom (another program's lock, a full disk…), and
    // what of the request was not done: "The bank \"Live\"".
    sqlite::Fault fault = sqlite::Fault::Other;
    std::string undone;
};
// Another Padloom holds the library: changes wait on the library's thread,
// in order, and are tried again until it lets go. Sent when one starts to
// wait, and once nothing waits any longer (count 0).
struct Waiting {
    std::size_t count = 0;
    std::string text;
};
} // namespace library_reply

using LibraryResult =
    std::variant<library_reply::Opened, library_reply::Listed, library_reply::Kept,
                 library_reply::Changed, library_reply::BankLoaded, library_reply::PresetLoaded,
                 library_reply::Dates, library_reply::EditorNames, library_reply::ImportProgress,
                 library_reply::Imported, library_reply::Exported, library_reply::ExportedAll,
                 library_reply::Failed, library_reply::Waiting>;

struct LibraryReply {
    LibraryRequestId id = 0; // the request's; 0 for the opening the service does by itself
    LibraryResult result;
};

// The service's clock, replaceable in tests.
using LibraryClock = LibraryTime (*)();
LibraryTime library_now();

struct LibraryEnds {
    // Declared first so that it is joined last: closing `requests` first is what ends it.
    // It ends once `requests` is closed and the request under way is done.
    std::jthread thread;
    Sender<LibraryRequest> requests;
    Receiver<LibraryReply> replies;
};

// Called on the library's thread after every reply (the window's repaint).
using LibraryWakeFn = std::function<void()>;

// Starts the thread, which opens the library at `path` at once and then
// answers requests in order. `wake` is called after every reply.
LibraryEnds spawn_library(std::filesystem::path path, LibraryWakeFn wake = nullptr,
                          LibraryClock clock = library_now);

// An import's progress; false stops it after the file under way.
using ImportProgressFn = std::function<bool(const library_reply::ImportProgress&)>;

// The same work without a thread, for the command line and the service's own
// thread: opens the library, then runs one request at a time.
class LibraryRunner {
  public:
    explicit LibraryRunner(std::filesystem::path path, LibraryClock clock = library_now);
    // The outcome of the latest opening (the constructor's, Open's or StartNew's).
    const library_reply::Opened& opened() const { return opened_; }
    // The store, when open (also read-only).
    LibraryStore* store() { return store_ ? &*store_ : nullptr; }
    LibraryResult run(LibraryAction action, const ImportProgressFn& progress = nullptr);
    // How long changes wait for another program's lock (LIBRARY_PATIENCE unless set).
    void set_patience(std::chrono::milliseconds patience) {
        if (store_) padloom::set_patience(*store_, patience);
    }

  private:
    void open();
    LibraryResult start_new();
    // Each kind of request by a function of its own on the open store.
    LibraryResult run_on_store(LibraryAction& action, const ImportProgressFn& progress,
                               LibraryTime now);
    std::filesystem::path path_;
    LibraryClock clock_;
    std::optional<LibraryStore> store_;
    library_reply::Opened opened_;
};

// Words for a change the library could not make for a fault outside Padloom:
// what happened, that nothing kept was lost, and what became of `undone`
// ("The bank \"Live\""): it waits to be tried again, or was not kept.
std::string fault_text(sqlite::Fault fault, const std::string& detail, const std::string& undone,
                       bool tried_again);

// Changes to the library (as opposed to reading it): these wait while
// another Padloom holds the library.
bool changes_library(const LibraryAction& action);

// An entry as a file's bytes, by the file's extension: a bank's (or history
// entry's) 160 messages or its JSON; a preset's ten messages or its JSON object.
tl::expected<std::vector<std::uint8_t>, LibraryError>
entry_file_bytes(LibraryStore& store, EntryId id, const std::filesystem::path& to,
                 NoteNaming naming);

// An entry's name as a file name: no separators, control characters or
// characters other systems refuse in names, no dots or spaces at the ends,
// never empty ("Entry 12" then).
std::string entry_file_stem(const LibraryEntry& entry);

// Each entry into `folder` (made when not there) as "NAME.syx" or "NAME.json",
// "NAME (2).json" when a file of that name with other bytes is there, so that
// no file is ever overwritten; each file is written whole.
std::vector<FolderFile> export_to_folder(LibraryStore& store, const std::vector<EntryId>& ids,
                                         const std::filesystem::path& folder, BankFormat format,
                                         NoteNaming naming);

// PADLOOM_LIBRARY when set (tests, a library on another disk), otherwise
// default_library_path().
std::filesystem::path chosen_library_path();

// The dated name a damaged library is kept under by StartNew:
// "library.sqlite3.old-2026-12-16-1402", with "-2", "-3"… when taken.
std::filesystem::path dated_old_path(const std::filesystem::path& path, LibraryTime at);

} // namespace padloom
