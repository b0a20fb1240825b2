// Naming the preset slots. The unit keeps no names: they are the editor's, kept
// in the library and in JSON files. A name is typed in place over its row or
// the header; the change is one undo step and marks nothing "not written".
#pragma once

#include "editor/editor_state.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace padloom {

// Blanks at either end dropped, control characters (a pasted line break)
// made spaces, and cut to SLOT_NAME_LIMIT bytes between characters.
std::string clean_slot_name(std::string_view typed);

// "Preset 3" or "Preset 3 · Live kit".
std::string slot_title(const EditorApp& app, std::size_t slot);

// Names the slot: one undo step named after the change; false (nothing done)
// when the slot is out of range or the cleaned name is the one it has.
bool rename_slot(EditorApp& app, std::size_t slot, std::string_view typed);

// Typing a name in place: starting fills the text with the current name;
// finishing (Enter) keeps the text; cancelling (Escape) leaves the name.
void begin_slot_rename(EditorApp& app, std::size_t slot, bool in_header = false);
void finish_slot_rename(EditorApp& app);
void cancel_slot_rename(EditorApp& app);

// ---- Kept in the library ---------------------------------------------------
// The editor's names are kept in the library on their own, named slots or
// not, read or not; the unit's latest history entry also takes them, and a
// change of name is sent to it. A library from before the editor kept its
// own names gives those of its latest history entry.

// The replies to the requests asked for the names alone, at start: the
// editor's own names, else the newest history entry, and then its names.
void take_own_slot_names(EditorApp& app, const LibraryReply& reply);
void take_newest_history(EditorApp& app, const LibraryReply& reply);
void take_history_slot_names(EditorApp& app, const LibraryReply& reply);
// A new history entry of the unit's: it takes the names as they are now.
void names_follow_history(EditorApp& app, const library_reply::Kept& history);
// The names kept at the last run were asked for and are in (or there were none).
bool slot_names_looked_up(const EditorApp& app);
// Between frames: once the library is open, asks for the names kept at the
// last run; after a change of name, sends the names to their entry.
void keep_slot_names(EditorApp& app);

} // namespace padloom
