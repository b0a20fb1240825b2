// What the window knows of the library: whether it is open and why not, the
// listing it shows, and the answers that came back. Requests go to the
// library's thread; its replies are applied between frames, like the MIDI
// worker's events.
#pragma once

#include "library/library_service.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace padloom {

struct EditorApp;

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
    LibraryRequestId listing_request = 0;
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

    // Answers kept for the panels; a load into the editor or a slot is applied instead.
    std::optional<library_reply::BankLoaded> loaded_bank;
    std::optional<library_reply::PresetLoaded> loaded_preset;
    std::optional<library_reply::Dates> dates;
    std::optional<library_reply::ImportProgress> import_progress; // while an import runs
    std::optional<library_reply::Imported> imported;
    std::optional<std::filesystem::path> exported;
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

// Sends a request; its id, or 0 when there is no library thread.
LibraryRequestId send_library(EditorApp& app, LibraryAction action);
// Shows the entries matching `query`: the listing follows once the answer comes.
LibraryRequestId list_library(EditorApp& app, EntryQuery query);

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
