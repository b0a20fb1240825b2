/*
 * Carries out requests on the sound library and turns each outcome into a reply. spawn_library()
 * starts a thread that owns a LibraryRunner, which in turn owns the open store; the rest of the
 * program reaches them through a queue of requests and a queue of replies. The runner opens or
 * replaces the library itself and hands other requests to the run_request() overload for their
 * type. Errors travel back as Failed, whose fault decides the wording and whether the thread keeps
 * a change waiting. Changes refused by another program's lock are queued and tried again in the
 * order asked, and later changes line up behind them.
 */
#include "library/library_service.h"

#include "library/atomic_file.h"
#include "library/bank_files.h"
#include "protocol/sysex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <system_error>
#include <type_traits>

namespace padloom {

namespace {

namespace fs = std::filesystem;

// How often changes waiting for another Padloom's lock are tried again.
constexpr auto RETRY_EVERY = std::chrono::seconds(1);

// Changes the ASCII letters A to Z only, so ".SYX" becomes ".syx" while the bytes of UTF-8 text
// stay as they are. The unsigned char parameter keeps bytes from 0x80 up from turning negative in
// the comparison.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return text;
}

// Sets the text alone; the overload for a LibraryError adds the fault.
library_reply::Failed failed(std::string text) {
    library_reply::Failed refused;
    refused.text = std::move(text);
    return refused;
}

// The faults from outside Padloom, which the reply names; the rest are Other.
sqlite::Fault outside_fault(sqlite::Fault fault) {
    // Busy comes back as Busy, while Damaged becomes Other, for which run() leaves the error's own
    // text in place. With no default label, a compiler that checks enum switches can point out a
    // new fault that is not sorted here.
    switch (fault) {
    case sqlite::Fault::Busy:
    case sqlite::Fault::Full:
    case sqlite::Fault::Io:
    case sqlite::Fault::ReadOnly:
        return fault;
    case sqlite::Fault::Other:
    case sqlite::Fault::Damaged:
    case sqlite::Fault::NotADatabase:
        break;
    }
    return sqlite::Fault::Other;
}

// The fault must come along with the text: run() words the message by it, and the library thread
// recognises a change to queue by Fault::Busy.
library_reply::Failed failed(const LibraryError& error) {
    library_reply::Failed refused = failed(error.text);
    refused.fault = outside_fault(error.fault);
    return refused;
}

// For requests whose answer needs nothing from the result: a value inside it is dropped. The
// caller builds the success reply beforehand, and it is discarded on an error.
template <class T>
LibraryResult done_or_failed(const tl::expected<T, LibraryError>& result, LibraryResult done) {
    if (!result) return failed(result.error());
    return done;
}

// The files an import looks at, in a stable order: a folder gives its .syx
// and .json files by name (a folder the library exported comes back whole), a
// file is taken as given.
std::vector<fs::path> import_files(const std::vector<fs::path>& paths,
                                   std::vector<ImportedFile>& unreadable) {
    std::vector<fs::path> files;
    for (const fs::path& path : paths) {
        std::error_code error;
        // The error_code form answers false for a path that is missing or cannot be looked at, so
        // such a path goes on as a file and is judged in contents_in_file().
        if (!fs::is_directory(path, error)) {
            files.push_back(path);
            continue;
        }
        std::vector<fs::path> found;
        fs::directory_iterator folder(path, error);
        if (error) {
            // Goes straight into the reply's list, which the caller passes in, so unreadable
            // folders stand before the files. The other paths are still looked at.
            unreadable.push_back({path, ImportOutcome::NotABank, 0,
                                  "Could not read the folder: " + error.message() + "."});
            continue;
        }
        for (const fs::directory_entry& entry : folder) {
            std::error_code kind_error;
            // Lower-casing lets "LIVE.SYX" in as well. Subfolders are not entered, and a folder
            // whose own name ends in ".syx" is left out.
            const std::string extension = lower(entry.path().extension().string());
            if ((extension == ".syx" || extension == ".json") && !entry.is_directory(kind_error))
                found.push_back(entry.path());
        }
        // A directory iterator gives no particular order. Sorting each folder by itself keeps the
        // order in which the caller gave the paths.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// The format comes from the path and is settled first, so a file of another kind is refused before
// its bytes are read.
tl::expected<FileContents, std::string> contents_in_file(const fs::path& path) {
    const auto format = bank_format_of(path);
    if (!format) return tl::unexpected(std::string("Not a .syx or .json file."));
    const auto bytes = read_whole_file(path);
    if (!bytes) return tl::unexpected(bytes.error());
    return importable_contents(*bytes, *format);
}

// A file's presets, each as a preset entry: the file's name for one, with
// the slot for several, unless the file names them.
tl::expected<Kept, LibraryError> keep_presets(LibraryStore& store, const SomePresets& some,
                                              const std::string& stem, LibraryTime at) {
    // Stands for the whole file in the reply: the first preset's id, and new if at least one
    // preset was new. A file of three presets of which just the last is new thus counts as added.
    Kept first;
    bool any_new = false;
    for (const std::size_t slot : some.slots) {
        // A name in the file wins. Otherwise, for a file "Live" with presets in slots 0 and 4, the
        // names are "Live · preset 1" and "Live · preset 5", as slots count from 0 and names from
        // 1.
        std::string name = some.bank.names[slot];
        if (name.empty())
            name = some.lone() ? stem : stem + " \u00B7 preset " + std::to_string(slot + 1);
        const auto kept = keep_preset(store, some.bank.presets[slot], name, at);
        // Stops at the first refusal. Nothing here takes back the presets of the same file that
        // went in before it.
        if (!kept) return kept;
        // Id 0 means that no preset has been taken yet.
        if (first.id == 0) first = *kept;
        any_new = any_new || kept->is_new;
    }
    first.is_new = any_new;
    return first;
}

// A kept preset on its own: its ten messages, or its object in a bank's JSON,
// named as the entry is, so that an import or a Load takes the name back.
std::vector<std::uint8_t> preset_file_bytes(const Preset& preset, const std::string& name,
                                            BankFormat format, NoteNaming naming) {
    // This branch uses neither the name nor the note naming; both matter for JSON alone.
    if (format == BankFormat::Syx) {
        std::vector<std::uint8_t> bytes;
        append_preset(bytes, preset, 1);
        return bytes;
    }
    // A file of one preset, which loads into any slot.
    NamedBank bank;
    // The other slots stay as NamedBank makes them. The slot list below holds just slot 0, so they
    // are not asked for in the JSON.
    bank.presets[0] = preset;
    bank.names[0] = name_within_limit(name);
    const std::array<std::size_t, 1> first{0};
    const std::string text = presets_to_json(bank, first, naming);
    return {text.begin(), text.end()};
}

// Gives The bank "Live" for a named thing and plain The bank for one without a name, so that a
// message never shows empty quotes.
std::string quoted_or(const std::string& what, const std::string& name) {
    return name.empty() ? what : what + " \"" + name + "\"";
}

// What of a change is not done when the library refuses it, as a subject:
// "The bank \"Live\" was not kept".
std::string undone_text(const LibraryAction& action, LibraryTime now) {
    namespace rq = library_request;
    // The text is the subject that fault_text() puts before " was not kept" or " waits". A history
    // entry goes by its title, made from its label and date; now stands in for a date that was not
    // given. Requests without a branch of their own end as "The change".
    return std::visit(
        [&](const auto& r) -> std::string {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, rq::KeepBank>)
                return quoted_or("The bank", r.name);
            else if constexpr (std::is_same_v<R, rq::KeepPreset>)
                return quoted_or("The preset", r.name);
            else if constexpr (std::is_same_v<R, rq::AddHistory>)
                return "\"" + history_title(r.label, r.at.value_or(now)) + "\"";
            else if constexpr (std::is_same_v<R, rq::Rename>)
                return quoted_or("The name", r.name);
            else if constexpr (std::is_same_v<R, rq::SetTags>)
                return "The change to the tags";
            else if constexpr (std::is_same_v<R, rq::SetNote>)
                return "The change to the note";
            else if constexpr (std::is_same_v<R, rq::SetSlotNames> ||
                               std::is_same_v<R, rq::SetEditorNames>)
                return "The change to the slot names";
            else if constexpr (std::is_same_v<R, rq::Delete>)
                return "Deleting the entry";
            else if constexpr (std::is_same_v<R, rq::Restore>)
                return "Bringing the entry back";
            else if constexpr (std::is_same_v<R, rq::Import>)
                return "The import";
            else
                return "The change";
        },
        action);
}

// A keep's date is the moment it was asked for, also when it waits.
void stamp(LibraryAction& action, LibraryTime now) {
    // Fills in a missing date and leaves a given one alone, so a request that is run again later
    // keeps its first date. The thread calls this before it queues or runs a request.
    std::visit(
        [&](auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, library_request::KeepBank> ||
                          std::is_same_v<R, library_request::KeepPreset> ||
                          std::is_same_v<R, library_request::AddHistory>)
                if (!r.at) r.at = now;
        },
        action);
}

// SQLite's own words at the end of an error, "… (disk I/O error)", without ours around them.
std::string sqlite_words(const std::string& detail) {
    // In "x (full)" the last "(" is at 2 and the size is 8, so 8 - 2 - 2 = 4 characters from
    // position 3 give "full". Text that does not end in ")" comes back whole.
    const std::size_t open = detail.rfind('(');
    if (open == std::string::npos || detail.empty() || detail.back() != ')') return detail;
    return detail.substr(open + 1, detail.size() - open - 2);
}

// What one request works on: the open store, the moment it runs, the clock
// for an import's files and where an import's progress goes.
struct StoreWork {
    // A reference to the runner's open store, so a StoreWork must not outlive the run_on_store()
    // call that makes it.
    LibraryStore& store;
    LibraryTime now;
    // Import asks it again for each file, so a long import does not give all its files the moment
    // it began.
    LibraryClock clock;
    const ImportProgressFn& progress;

    // A keep's date: the one asked for, else now.
    LibraryTime at(const std::optional<LibraryTime>& given) const { return given.value_or(now); }
    // The entry's name as the library holds it, else the one asked for.
    std::string name_of(EntryId id, const std::string& asked) {
        // Bytes that were kept before can belong to an entry with another name, and the reply
        // should show that one. A failed lookup does not undo the keep, so it falls back to the
        // name asked for.
        const auto entry = find_entry(store, id);
        return entry ? entry->name : asked;
    }
};

namespace rq = library_request;
namespace rp = library_reply;

// The runner opens the file itself, before any request reaches the store.
LibraryResult run_request(StoreWork&, rq::Open&) {
    return failed("unreachable");
}
// run() sends this to start_new(). The overload exists because std::visit needs one for each type
// of request.
LibraryResult run_request(StoreWork&, rq::StartNew&) {
    return failed("unreachable");
}

// The query moves into the reply only once the listing has worked, so a failed request is still
// whole when run() looks at it again. It is run()'s own copy of the action that loses it.
LibraryResult run_request(StoreWork& work, rq::List& r) {
    auto entries = list_entries(work.store, r.query);
    if (!entries) return failed(entries.error());
    return rp::Listed{std::move(r.query), std::move(*entries)};
}

LibraryResult run_request(StoreWork& work, rq::KeepBank& r) {
    const auto kept = keep_bank(work.store, r.bank, r.name, work.at(r.at));
    if (!kept) return failed(kept.error());
    return rp::Kept{EntryKind::Bank, *kept, work.name_of(kept->id, r.name)};
}

LibraryResult run_request(StoreWork& work, rq::KeepPreset& r) {
    const auto kept = keep_preset(work.store, r.preset, r.name, work.at(r.at));
    if (!kept) return failed(kept.error());
    return rp::Kept{EntryKind::Preset, *kept, work.name_of(kept->id, r.name)};
}

// Answers with the label as asked, without the lookup that banks and presets get.
LibraryResult run_request(StoreWork& work, rq::AddHistory& r) {
    const auto kept = add_history(work.store, r.bank, r.label, work.at(r.at));
    if (!kept) return failed(kept.error());
    return rp::Kept{EntryKind::History, *kept, r.label};
}

LibraryResult run_request(StoreWork& work, rq::Rename& r) {
    return done_or_failed(rename_entry(work.store, r.id, r.name), rp::Changed{r.id});
}

LibraryResult run_request(StoreWork& work, rq::SetTags& r) {
    return done_or_failed(set_tags(work.store, r.id, r.tags), rp::Changed{r.id});
}

LibraryResult run_request(StoreWork& work, rq::SetNote& r) {
    return done_or_failed(set_note(work.store, r.id, r.note), rp::Changed{r.id});
}

LibraryResult run_request(StoreWork& work, rq::SetSlotNames& r) {
    return done_or_failed(set_slot_names(work.store, r.id, r.names), rp::Changed{r.id});
}

// These names belong to no entry, so the reply carries id 0.
LibraryResult run_request(StoreWork& work, rq::SetEditorNames& r) {
    return done_or_failed(set_editor_slot_names(work.store, r.names), rp::Changed{0});
}

LibraryResult run_request(StoreWork& work, rq::LoadEditorNames&) {
    auto names = editor_slot_names(work.store);
    if (!names) return failed(names.error());
    return rp::EditorNames{std::move(*names)};
}

LibraryResult run_request(StoreWork& work, rq::Delete& r) {
    return done_or_failed(delete_entry(work.store, r.id), rp::Changed{r.id});
}

LibraryResult run_request(StoreWork& work, rq::Restore& r) {
    return done_or_failed(restore_entry(work.store, r.id), rp::Changed{r.id});
}

// The bank decides whether this succeeds; if the name cannot be looked up, the reply just has an
// empty one. The bank sits behind a shared pointer to const, so copies of the reply share it
// instead of copying it.
LibraryResult run_request(StoreWork& work, rq::LoadBank& r) {
    auto bank = load_bank(work.store, r.id);
    if (!bank) return failed(bank.error());
    const auto entry = find_entry(work.store, r.id);
    return rp::BankLoaded{r.id, r.target, std::make_shared<const NamedBank>(std::move(*bank)),
                          entry ? entry->name : std::string()};
}

LibraryResult run_request(StoreWork& work, rq::LoadPreset& r) {
    auto preset = load_preset(work.store, r.id);
    if (!preset) return failed(preset.error());
    const auto entry = find_entry(work.store, r.id);
    return rp::PresetLoaded{r.id, r.target, std::make_shared<const Preset>(std::move(*preset)),
                            entry ? entry->name : std::string()};
}

LibraryResult run_request(StoreWork& work, rq::Dates& r) {
    auto dates = kept_dates(work.store, r.id);
    if (!dates) return failed(dates.error());
    return rp::Dates{r.id, std::move(*dates)};
}

LibraryResult run_request(StoreWork& work, rq::Import& request) {
    // Refuses a read-only library once for the whole request, instead of once per file.
    if (work.store.read_only) return failed(*work.store.read_only);
    const ImportProgressFn& progress = work.progress;
    library_reply::Imported imported;
    const std::vector<fs::path> files = import_files(request.paths, imported.files);
    // Once another Padloom's lock has been waited out, the rest are not
    // waited for file by file: they are not kept, for the same reason.
    std::optional<std::string> held;
    for (std::size_t k = 0; k < files.size(); ++k) {
        // Called before each file with the number already handled: 0 of 3, 1 of 3, 2 of 3. A false
        // answer stops the import; what is already kept stays, and the files not reached are
        // missing from the reply.
        if (progress && !progress({k, files.size()})) break;
        ImportedFile file{files[k], ImportOutcome::Added, 0, {}};
        const auto contents = contents_in_file(files[k]);
        // The file is read even when the lock has stopped the keeping, so one that holds no bank
        // is still reported as such and not as held back by the lock.
        if (contents && held) {
            file.outcome = ImportOutcome::NotKept;
            file.why = *held;
        } else if (!contents) {
            file.outcome = ImportOutcome::NotABank;
            file.why = contents.error();
        } else {
            const std::string stem = files[k].stem().string();
            // The contents are either some presets, each of which becomes an entry, or a whole
            // bank, which becomes one.
            const auto* some = std::get_if<SomePresets>(&*contents);
            const auto kept = some ? keep_presets(work.store, *some, stem, work.clock())
                                   : keep_bank(work.store, bank_of(*contents), stem, work.clock());
            // Set before the outcome is known, so a file that was refused also tells how many
            // presets it holds. It stays 0 for a whole bank.
            if (some) file.presets = some->slots.size();
            if (!kept) {
                file.outcome = ImportOutcome::NotKept;
                const sqlite::Fault fault = outside_fault(kept.error().fault);
                file.why = fault_text(fault, kept.error().text, "This bank", false);
                // Only a lock ends the trying, as each further file would wait for it anew. After
                // another fault, such as a full disk, the next file is still tried.
                if (fault == sqlite::Fault::Busy) held = file.why;
            } else {
                file.id = kept->id;
                file.outcome = kept->is_new ? ImportOutcome::Added : ImportOutcome::AlreadyKept;
            }
        }
        imported.files.push_back(std::move(file));
    }
    // The answer is ignored here, as nothing is left to stop.
    if (progress) progress({files.size(), files.size()});
    return imported;
}

LibraryResult run_request(StoreWork& work, rq::Export& r) {
    // The bytes are complete before the target is touched, so an entry that cannot be loaded
    // leaves an existing file as it was.
    const auto bytes = entry_file_bytes(work.store, r.id, r.to, r.naming);
    if (!bytes) return failed(bytes.error());
    const auto written = replace_file(r.to, *bytes);
    if (!written) return failed("Could not save " + r.to.string() + ": " + written.error());
    return rp::Exported{r.to};
}

LibraryResult run_request(StoreWork& work, rq::ExportAll& r) {
    EntryQuery query;
    // The order matters beyond looks: of several entries with one name, the first gets the plain
    // file name and the later ones get numbers.
    query.order = EntryOrder::ByName;
    const auto entries = list_entries(work.store, query);
    if (!entries) return failed(entries.error());
    std::vector<EntryId> ids;
    for (const LibraryEntry& entry : *entries)
        if (r.history || entry.kind != EntryKind::History) ids.push_back(entry.id);
    // The reply is ExportedAll even if some files failed; each file in it carries its own outcome
    // and reason.
    return rp::ExportedAll{r.folder,
                           export_to_folder(work.store, ids, r.folder, r.format, r.naming)};
}

} // namespace

// Builds the message around undone, which must read as the subject of a sentence, such as The bank
// "Live". The detail is used for Io and for the faults without wording of their own, whose detail
// is returned unchanged. tried_again makes a difference for Busy alone: the change "waits" instead
// of "was not kept".
std::string fault_text(sqlite::Fault fault, const std::string& detail, const std::string& undone,
                       bool tried_again) {
    constexpr std::string_view SAFE = " Nothing in the library was lost. ";
    switch (fault) {
    case sqlite::Fault::Busy:
        return "Another Padloom holds the library and did not let go within 5 seconds." +
               std::string(SAFE) + undone +
               (tried_again ? " waits, and will be kept as soon as the library is free."
                            : " was not kept: try again once the other Padloom is done.");
    case sqlite::Fault::Full:
        return "The disk holding the library is full." + std::string(SAFE) + undone +
               " was not kept: make room on the disk, then keep it again.";
    case sqlite::Fault::Io:
        return "The disk would not take the library's change (" + sqlite_words(detail) + ")." +
               std::string(SAFE) + undone + " was not kept: keep it again once the disk works.";
    case sqlite::Fault::ReadOnly:
        return "The library's file cannot be written now." + std::string(SAFE) + undone +
               " was not kept.";
    case sqlite::Fault::Other:
    case sqlite::Fault::Damaged:
    case sqlite::Fault::NotADatabase:
        break;
    }
    return detail;
}

// Decides what may wait for a lock and what must queue behind waiting changes. Import writes too
// but is not listed: it runs at once and reports a lock per file. A new kind of change left out
// here would overtake the waiting ones and be answered as failed when the library is locked.
bool changes_library(const LibraryAction& action) {
    namespace rq = library_request;
    return std::holds_alternative<rq::KeepBank>(action) ||
           std::holds_alternative<rq::KeepPreset>(action) ||
           std::holds_alternative<rq::AddHistory>(action) ||
           std::holds_alternative<rq::Rename>(action) ||
           std::holds_alternative<rq::SetTags>(action) ||
           std::holds_alternative<rq::SetNote>(action) ||
           std::holds_alternative<rq::SetSlotNames>(action) ||
           std::holds_alternative<rq::SetEditorNames>(action) ||
           std::holds_alternative<rq::Delete>(action) ||
           std::holds_alternative<rq::Restore>(action);
}

// A variable that is set but empty counts as not set.
fs::path chosen_library_path() {
    if (const char* given = std::getenv("PADLOOM_LIBRARY"); given != nullptr && *given != 0)
        return given;
    return default_library_path();
}

// Cuts the clock to whole seconds.
LibraryTime library_now() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

// Finds a free name beside the library, in local time. The stamp goes down to the minute, so a
// second old library within that minute gets "-2", then "-3". If the local time cannot be worked
// out, the stamp stays "undated".
fs::path dated_old_path(const fs::path& path, LibraryTime at) {
    const std::time_t time = static_cast<std::time_t>(at.time_since_epoch().count());
    std::tm local{};
    char stamp[32] = "undated";
    if (localtime_r(&time, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M", &local);
    const fs::path first = path.string() + ".old-" + stamp;
    fs::path candidate = first;
    std::error_code error;
    // Looks at the link itself and not at its target, so a link that leads nowhere also counts as
    // taken and is not replaced by the rename that follows.
    for (int n = 2; fs::exists(fs::symlink_status(candidate, error)); ++n)
        candidate = first.string() + "-" + std::to_string(n);
    return candidate;
}

// Opens the library at once, so opened() has its answer, good or bad, as soon as the runner
// exists.
LibraryRunner::LibraryRunner(fs::path path, LibraryClock clock)
    : path_(std::move(path)), clock_(clock) {
    open();
}

// Ends in one of three states: no store at all with health Failed, a store that can only be read,
// with the reason in problem, or a store open for changes. run() relies on store_ being empty in
// the first.
void LibraryRunner::open() {
    // Closes the previous connection before the same file is opened again.
    store_.reset();
    opened_ = {};
    opened_.path = path_;
    auto opened = open_library(path_);
    if (!opened) {
        opened_.health = LibraryHealth::Failed;
        opened_.problem = std::move(opened.error());
        return;
    }
    store_ = std::move(*opened);
    if (store_->read_only) {
        opened_.health = store_->damage_found ? LibraryHealth::Damaged : LibraryHealth::ReadOnly;
        opened_.problem = *store_->read_only;
    }
}

LibraryResult LibraryRunner::start_new() {
    // The old file (and its log, which may hold its latest changes) is moved
    // aside whole, never deleted: it may still be rescued.
    const bool damaged = store_ && store_->damage_found;
    // Closes the file before it is renamed. Whether it was damaged had to be noted first, as that
    // knowledge goes with the store.
    store_.reset();
    const fs::path old = dated_old_path(path_, clock_());
    std::error_code error;
    if (fs::exists(fs::symlink_status(path_, error))) {
        fs::rename(path_, old, error);
        if (error) {
            // The old file is still in its place, so it is opened again and the runner carries on
            // with it.
            open();
            return failed("Could not keep the old library as " + old.string() + ": " +
                          error.message() + ".");
        }
        // SQLite finds the log by adding "-wal" to the file's name, so "lib.db-wal" has to become
        // "lib.db" plus the old stamp plus "-wal". Left behind, it would lie beside the new
        // library under the name of that library's own log.
        for (const char* side : {"-wal", "-shm"}) {
            const fs::path from = path_.string() + side;
            std::error_code side_error;
            if (fs::exists(fs::symlink_status(from, side_error)))
                fs::rename(from, old.string() + side, side_error);
        }
    }
    open();
    // A copy, so that what is added about the old library belongs to this reply and does not stay
    // in opened().
    library_reply::Opened reply = opened_;
    reply.kept_old_as = old;
    // What can still be read of a damaged library comes along.
    if (damaged && store_ && !store_->read_only) {
        // The old library is opened under its new name. If that or the copying fails, the reply is
        // still Opened, with the trouble in problem, because the new library is ready for use.
        auto from = open_library(old);
        const auto rescued = from ? copy_readable_entries(*from, *store_)
                                  : tl::expected<Rescued, LibraryError>(tl::unexpected(
                                        LibraryError{sqlite::Fault::Other, from.error()}));
        if (rescued)
            reply.rescued = *rescued;
        else
            reply.problem =
                "The entries of the old library could not be copied: " + rescued.error().text;
    }
    return reply;
}

LibraryResult LibraryRunner::run(LibraryAction action, const ImportProgressFn& progress) {
    namespace rq = library_request;
    namespace rp = library_reply;
    // Open and StartNew come before the check for an open store, as they are the way out when
    // there is none.
    if (std::holds_alternative<rq::Open>(action)) {
        open();
        return opened_;
    }
    if (std::holds_alternative<rq::StartNew>(action)) return start_new();
    if (!store_) return failed("The library is not open: " + opened_.problem);
    // One moment for the whole request, so the date in an error's title matches the date the entry
    // would have had.
    const LibraryTime now = clock_();
    LibraryResult result = run_on_store(action, progress, now);
    // A fault outside Padloom is said in words, with what was not done.
    if (auto* refused = std::get_if<library_reply::Failed>(&result)) {
        // Keeps undone apart from the finished text, so the thread can word the same refusal again
        // as a change that waits.
        if (refused->fault != sqlite::Fault::Other) {
            refused->undone = undone_text(action, now);
            refused->text = fault_text(refused->fault, refused->text, refused->undone, false);
        }
    }
    return result;
}

// Needs an open store, which run() has checked. The type held in the action picks the
// run_request() overload.
LibraryResult LibraryRunner::run_on_store(LibraryAction& action, const ImportProgressFn& progress,
                                          LibraryTime now) {
    StoreWork work{*store_, now, clock_, progress};
    return std::visit([&](auto& request) { return run_request(work, request); }, action);
}

tl::expected<std::vector<std::uint8_t>, LibraryError>
entry_file_bytes(LibraryStore& store, EntryId id, const fs::path& to, NoteNaming naming) {
    // Only the extension of the path counts; nothing is written here. export_to_folder() therefore
    // passes a made-up name such as "entry.json".
    const auto format = bank_format_of(to);
    if (!format) return tl::unexpected(LibraryError{sqlite::Fault::Other, format.error()});
    const auto entry = find_entry(store, id);
    if (!entry) return tl::unexpected(entry.error());
    if (entry->kind == EntryKind::Preset) {
        const auto preset = load_preset(store, id);
        if (!preset) return tl::unexpected(preset.error());
        return preset_file_bytes(*preset, entry->name, *format, naming);
    }
    // Banks and history entries both hold a whole bank and take the same way.
    const auto bank = load_bank(store, id);
    if (!bank) return tl::unexpected(bank.error());
    return bank_bytes(*bank, *format, naming);
}

// Makes a file name from an entry's name: control characters and those that common file systems
// refuse become "_", then spaces and dots are cut from both ends. " A/B. " turns into " A_B. ",
// and positions 1 to 3 of that give "A_B".
std::string entry_file_stem(const LibraryEntry& entry) {
    std::string stem;
    for (const char c : entry.name) {
        // Without the cast, the bytes of UTF-8 letters could be negative where char is signed, and
        // would count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        const bool refused = byte < 0x20 || byte == 0x7F ||
                             std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        stem += refused ? '_' : c;
    }
    const std::size_t first = stem.find_first_not_of(" .");
    // Nothing but spaces and dots, or no name at all: the id gives a name, such as "Entry 7".
    if (first == std::string::npos) return "Entry " + std::to_string(entry.id);
    return stem.substr(first, stem.find_last_not_of(" .") - first + 1);
}

// Returns one FolderFile for each id, in the order given. An entry that cannot be read or written
// gets its reason and the rest go on.
std::vector<FolderFile> export_to_folder(LibraryStore& store, const std::vector<EntryId>& ids,
                                         const fs::path& folder, BankFormat format,
                                         NoteNaming naming) {
    std::vector<FolderFile> files;
    const std::string extension = format == BankFormat::Json ? ".json" : ".syx";
    std::error_code made;
    fs::create_directories(folder, made);
    for (const EntryId id : ids) {
        FolderFile file{id, {}, FolderFileOutcome::NotWritten, {}};
        const auto entry = find_entry(store, id);
        const auto bytes = entry
                               ? entry_file_bytes(store, id, fs::path("entry" + extension), naming)
                               : tl::unexpected(entry.error());
        if (!bytes) {
            file.why = bytes.error().text;
            files.push_back(std::move(file));
            continue;
        }
        const std::string stem = entry_file_stem(*entry);
        // Tries "Live.syx", "Live (2).syx", "Live (3).syx" until a name is free or its file
        // already holds the same bytes. Existing files with other contents are passed over, and
        // exporting unchanged entries to the same folder again adds no copies.
        for (int number = 1;; ++number) {
            file.path =
                folder / (number == 1 ? stem + extension
                                      : stem + " (" + std::to_string(number) + ")" + extension);
            std::error_code there;
            if (!fs::exists(fs::symlink_status(file.path, there))) break;
            const auto held = read_whole_file(file.path);
            // A file that cannot be read counts as different, so the next number is tried.
            if (held && *held == *bytes) {
                file.outcome = FolderFileOutcome::AlreadyThere;
                break;
            }
        }
        if (file.outcome != FolderFileOutcome::AlreadyThere) {
            const auto written = replace_file(file.path, *bytes);
            if (written)
                file.outcome = FolderFileOutcome::Written;
            else
                file.why = written.error();
        }
        files.push_back(std::move(file));
    }
    return files;
}

// Returns at once, while the library is still being opened on the thread. The loop ends only when
// the request queue is closed, so the sender in requests must be gone before the thread is joined,
// or the join does not end.
LibraryEnds spawn_library(fs::path path, LibraryWakeFn wake, LibraryClock clock) {
    auto [request_sender, request_receiver] = make_queue<LibraryRequest>();
    auto [reply_sender, reply_receiver] = make_queue<LibraryReply>();
    LibraryEnds ends;
    ends.requests = std::move(request_sender);
    ends.replies = std::move(reply_receiver);
    ends.thread = std::jthread([path = std::move(path), wake = std::move(wake), clock,
                                requests = std::move(request_receiver),
                                replies = std::move(reply_sender)]() mutable {
        // Sends first and wakes after, so that whoever is woken finds the reply in the queue. The
        // wake function may be empty.
        const auto reply = [&](LibraryRequestId id, LibraryResult result) {
            replies.send({id, std::move(result)});
            if (wake) wake();
        };
        // Opening may wait for another program's lock or update the file:
        // it happens here, never on the window's first frame.
        LibraryRunner runner(path, clock);
        // Id 0 marks a reply that answers no request; the news that the queue has emptied uses it
        // too.
        reply(0, runner.opened());
        // Changes refused while another Padloom holds the library, in the
        // order they were asked for; later changes queue behind them.
        std::deque<LibraryRequest> waiting;
        const auto refused_by_lock = [](const LibraryResult& result) {
            const auto* refused = std::get_if<library_reply::Failed>(&result);
            return refused != nullptr && refused->fault == sqlite::Fault::Busy;
        };
        // To be called only with a result that refused_by_lock() accepted, as std::get throws on
        // any other type. The request has been moved by the time of the reply, so its id is read
        // from the queue's end. The count includes the new one.
        const auto wait_for_lock = [&](LibraryRequest request, const LibraryResult& result) {
            const auto& refused = std::get<library_reply::Failed>(result);
            waiting.push_back(std::move(request));
            reply(waiting.back().id,
                  library_reply::Waiting{waiting.size(), fault_text(refused.fault, refused.text,
                                                                    refused.undone, true)});
        };
        // Tries what waits, oldest first, until one is refused again.
        const auto try_waiting = [&](std::chrono::milliseconds patience) {
            if (waiting.empty()) return;
            runner.set_patience(patience);
            while (!waiting.empty()) {
                // Runs a copy of the action, so a request refused again is still whole at the
                // front. Any other outcome, also a failure for another reason, is its final reply
                // and takes it off the queue.
                LibraryResult result = runner.run(waiting.front().action);
                if (refused_by_lock(result)) break;
                reply(waiting.front().id, std::move(result));
                waiting.pop_front();
            }
            // Reached after a refusal as well as after an empty queue, so the short patience never
            // lasts into ordinary requests.
            runner.set_patience(LIBRARY_PATIENCE);
            if (waiting.empty())
                reply(0, library_reply::Waiting{0, "The other Padloom let go of the library: "
                                                   "everything that waited is kept."});
        };
        auto next_try = std::chrono::steady_clock::now();
        for (;;) {
            // With nothing waiting, a timeout just starts another round, so the hour is of no
            // consequence. With changes waiting, the thread wakes at least once a second to try
            // them.
            auto request = requests.recv_for(waiting.empty() ? std::chrono::hours(1) : RETRY_EVERY);
            if (!request && request.error() == RecvError::Closed) {
                // The window closed: one last wait for the lock, then what
                // could not be kept is said where it can still be read.
                try_waiting(LIBRARY_PATIENCE);
                for (const LibraryRequest& left : waiting)
                    std::fprintf(stderr,
                                 "Padloom: not kept in the library (another Padloom held it): %s\n",
                                 undone_text(left.action, clock()).c_str());
                return;
            }
            // Requests can arrive much faster than once a second. Without the clock check, each
            // one would set off another try and be held up by its wait for the lock.
            if (!waiting.empty() && std::chrono::steady_clock::now() >= next_try) {
                // A short wait: reads meanwhile are not held up for long.
                try_waiting(std::chrono::milliseconds(100));
                next_try = std::chrono::steady_clock::now() + RETRY_EVERY;
            }
            // The time ran out without a request; the round was for the waiting changes.
            if (!request) continue;
            // Copied now, as the request may be moved into the queue before its reply is sent.
            const LibraryRequestId id = request->id;
            stamp(request->action, clock());
            // Reads and imports do not queue, so a list asked for now does not show the changes
            // that still wait.
            if (!waiting.empty() && changes_library(request->action)) {
                // Behind what waits, so that changes land in the order asked.
                waiting.push_back(std::move(*request));
                reply(id, library_reply::Waiting{
                              waiting.size(),
                              fault_text(sqlite::Fault::Busy, {},
                                         undone_text(waiting.back().action, clock()), true)});
                continue;
            }
            // Progress goes out under the import's own id, so one request can get several replies,
            // with the result last.
            const ImportProgressFn progress = [&](const library_reply::ImportProgress& p) {
                reply(id, p);
                // The window closed: the rest of the import is not waited for.
                return !requests.senders_gone();
            };
            const bool change = changes_library(request->action);
            // The runner gets a copy of the action, so the request can still be queued if the lock
            // refuses it.
            LibraryResult result = runner.run(request->action, progress);
            if (change && refused_by_lock(result)) {
                // A change gets this far only when nothing was waiting, so adding it at the end
                // keeps the order. The runner has just waited out its patience, so the next try is
                // put off by a second.
                wait_for_lock(std::move(*request), result);
                next_try = std::chrono::steady_clock::now() + RETRY_EVERY;
                continue;
            }
            reply(id, std::move(result));
        }
    });
    return ends;
}

} // namespace padloom
