// What the window knows of the library: whether it is open and why not, the
// listing it shows, and the answers that came back. Requests go to the
// library's thread; its replies are applied between frames, like the MIDI
// worker's events.
#pragma once

#include "library/library_service.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace padloom {

struct EditorApp;

// What the window does with a request's reply, given when the request is sent.
namespace reply_use {
struct Show {};         // applied as any reply of its kind
struct Listing {};      // the listing the panel shows
struct OlderListing {}; // a search a newer one replaced: its answer is dropped
struct Compare {};      // a loaded entry, compared with the editor's slot or bank
struct Restore {        // a history entry put back into the editor
    std::string title;  // its row's title, for the undo step and the status line
};
struct OwnSlotNames {};     // at start: the editor's own slot names…
struct NewestHistory {};    // …else the unit's newest history entry…
struct HistorySlotNames {}; // …and its slot names
} // namespace reply_use
using ReplyUse = std::variant<reply_use::Show, reply_use::Listing, reply_use::OlderListing,
                              reply_use::Compare, reply_use::Restore, reply_use::OwnSlotNames,
                              reply_use::NewestHistory, reply_use::HistorySlotNames>;

struct LibraryState {
    // Absent in tests that run without a library: requests are then dropped.
    LibraryEnds ends;
    LibraryHealth health = LibraryHealth::Opening;
    std::filesystem::path path;
    // Why the library is not open or is read-only, in words; empty when open.
    std::string problem;
    // Where "Start a new library" kept the old file.
    std::optional<std::filesystem::path> kept_old_as;

    // The listing shown, and the query it answers. Only the newest List's
    // answer is taken: one for an older search arriving late is dropped.
    EntryQuery query;
    std::vector<LibraryEntry> listing;
    // Each listed entry's title, made once when the listing comes, not per frame.
    std::vector<std::string> listing_titles;
    // Counts the listings taken, so that what is made from one is made again.
    std::uint64_t listing_version = 0;
    // A listing was asked for: changes to the library refresh it.
    bool listing_wanted = false;

    // The latest failed request's text, until the next one fails.
    std::string last_error;
    // Changes waiting for another Padloom to let go of the library.
    std::size_t waiting = 0;
    LibraryRequestId next_id = 1;
    // The newest request answered: requests are answered in order, so every
    // request up to it is done.
    LibraryRequestId answered = 0;
    // The requests sent with a use other than Show, until they are answered.
    std::map<LibraryRequestId, ReplyUse> awaiting;

    // Answers kept for the panels; a load into the editor or a slot is applied instead.
    std::optional<library_reply::BankLoaded> loaded_bank;
    std::optional<library_reply::PresetLoaded> loaded_preset;
    std::optional<library_reply::Dates> dates;
    std::optional<library_reply::ImportProgress> import_progress; // while an import runs
    std::optional<library_reply::Imported> imported;
    std::optional<std::filesystem::path> exported;
    std::optional<library_reply::ExportedAll> exported_all;
    // The entry whose export waits for its file dialog.
    std::optional<EntryId> exporting;
};

// Starts the library's thread on the file at `path`; opening happens there.
void start_library(EditorApp& app, std::filesystem::path path, LibraryWakeFn wake = nullptr);

// The library's thread runs and the file is (or is being) opened for writing:
// what is sent to be kept will be kept.
bool library_can_keep(const EditorApp& app);

// The bank must not change under a running read or write: its result would
// be taken for the new bank's. When it may not, says so.
bool bank_may_change(EditorApp& app);

// Sends a request, and what is done with its reply; its id, or 0 when there
// is no library thread.
LibraryRequestId send_library(EditorApp& app, LibraryAction action,
                              ReplyUse use = reply_use::Show{});
// Shows the entries matching `query`: the listing follows once the answer comes.
LibraryRequestId list_library(EditorApp& app, EntryQuery query);

// A request sent with this use waits for its answer.
template <class Use> bool library_awaits(const LibraryState& library) {
    return std::any_of(library.awaiting.begin(), library.awaiting.end(),
                       [](const auto& asked) { return std::holds_alternative<Use>(asked.second); });
}

void apply_library_reply(EditorApp& app, LibraryReply reply);
// Between frames: every reply that has arrived.
void apply_library_replies(EditorApp& app);

// The unit's history, kept by the window on its own.
// After a read of all 16 presets: "Read from the unit".
void keep_read_in_history(EditorApp& app, const PresetBank& presets);
// Before a write replaces `indices`: the unit's bank as it is now, "Before
// writing preset 7" (or "Before writing presets 2, 5, 9–12").
void keep_before_write(EditorApp& app, const PresetBank& unit_bank,
                       const std::vector<std::size_t>& indices);
std::string before_writing_label(const std::vector<std::size_t>& indices);

} // namespace padloom
