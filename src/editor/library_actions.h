// What the library panel asks of the library and of the editor. Every change
// to the editor's bank is one undo step (taken when the library's answer
// arrives); deleting an entry can be taken back with "Undo delete".
#pragma once

#include "editor/editor_state.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace padloom {

// The listing for the view's search, kind and order; sent on every keystroke:
// only the newest answer is shown.
void refresh_library_listing(EditorApp& app);
// The listing's rows that carry the view's tag (all when no tag is typed), as
// indices into the listing. Made again only when the listing or the tag
// changes, so that drawing them frame after frame allocates nothing.
const std::vector<std::size_t>& tagged_rows(EditorApp& app);

// "drums, Live ,drums" → {"drums", "Live"}; blanks dropped.
std::vector<std::string> parse_tags(std::string_view typed);
std::string tags_text(const std::vector<std::string>& tags);
// A row's title: its name, or for a history entry "Read from the unit · 16 Dec 14:02";
// an unnamed bank or preset (an older Padloom kept them so) is "Bank · 16 Dec
// 2026 14:02" by when it was first kept; a damaged one ends in " (damaged)".
std::string entry_title(const LibraryEntry& entry);

// Selecting another entry first keeps what was typed for the one selected,
// then fills the typed fields with the new one's.
void select_entry(EditorApp& app, const LibraryEntry& entry);
const LibraryEntry* selected_entry(const EditorApp& app);

// Keeps the selected preset, or the whole bank with its names: each asks
// for a name first, proposing one, and keeps what the editor holds now.
bool can_keep_in_library(const EditorApp& app);
void keep_selected_preset(EditorApp& app);
void keep_whole_bank(EditorApp& app);
// The name proposed for keeping preset `slot` (none: the bank) at `at`: the
// slot's name, or "Preset 3", or "Bank", then the date: "Live kit · 4 Jan
// 2027 14:02". Within the names' limit: a long slot name is cut, not the date.
std::string proposed_keep_name(const EditorApp& app, std::optional<std::size_t> slot,
                               LibraryTime at);
// The name typed is kept (a blank one keeps the proposal's); Escape or
// "Cancel" keeps nothing.
void finish_keep(EditorApp& app);
void cancel_keep(EditorApp& app);

// A bank or history entry replaces the editor's bank; a preset entry replaces
// the view's target slot. Refused while the unit is being read or written.
bool can_take_from_library(const EditorApp& app);
void open_entry(EditorApp& app, const LibraryEntry& entry);

// A library preset dropped onto preset `slot`'s row: "Put into the preset"
// with that slot as the target. Refused, saying why, while the unit is read
// or written; false when nothing was asked of the library.
bool put_entry_into_slot(EditorApp& app, EntryId id, std::size_t slot);

// "Restore": a history entry's whole bank back into the editor, one undo step;
// what differs from the unit is marked "not written". Slots the entry has no
// name for keep theirs.
void restore_history(EditorApp& app, const LibraryEntry& entry);

// The name, tags or note typed for the selected entry and not kept yet go to
// the library; the tags are shown as they are kept. Typing that ended in
// Escape was already taken back by the field.
void keep_typed_details(EditorApp& app);
// A new listing: fields holding nothing new show the selected entry as the
// library has it now.
void refill_untyped_details(EditorApp& app);
void delete_selected(EditorApp& app);
void undo_delete(EditorApp& app);
void start_new_library(EditorApp& app);

// ---- Files -------------------------------------------------------------------
// Both ask for a file first (see file_questions.h); the library does the work on its
// thread, and the panel shows the progress and what became of each file.
void ask_import_folder(EditorApp& app);
void ask_export_selected(EditorApp& app);
// Once the dialog has answered.
void import_into_library(EditorApp& app, const std::filesystem::path& folder);
void export_from_library(EditorApp& app, const std::filesystem::path& to);
// "Export all…": every bank and preset into a folder, as JSON, which keeps the names.
void ask_export_all(EditorApp& app);
void export_all_from_library(EditorApp& app, const std::filesystem::path& folder);
// "Imported 3 banks, 1 already in the library."
std::string import_summary(const library_reply::Imported& imported);
// "Exported 3 entries into kits: 2 written, 1 already there."
std::string folder_export_summary(const std::vector<FolderFile>& files,
                                  const std::filesystem::path& folder);

// ---- Comparing ---------------------------------------------------------------
void compare_slots(EditorApp& app, std::size_t left, std::size_t right);
// A preset entry against the target slot; a bank or history entry against the
// editor's bank now. Shown once the library's answer arrives.
void compare_entry(EditorApp& app, const LibraryEntry& entry);
// Takes the library's answer to a comparison asked for; false for a failure,
// which is reported as any other.
bool take_compare_reply(EditorApp& app, const LibraryReply& reply);

// The library panel's words for the library's health: empty when open.
std::string library_health_text(const EditorApp& app);

} // namespace padloom
