/*
 * Cleans and changes slot names, holds the name being typed, and keeps the names in the library.
 * keep_slot_names drives the library side: its first call with an open library starts a chain of
 * requests, own names, then the newest history entry, then that entry's names, in which each reply
 * handler sends the next one. app.names_kept records what the library already has, so later calls
 * send only what differs. Names the user gives while the chain runs win over the ones it brings.
 */
#include "editor/slot_names.h"

#include "editor/library_state.h"
#include "editor/reports.h"

#include <algorithm>
#include <cstring>

namespace padloom {

std::string clean_slot_name(std::string_view typed) {
    std::string name(typed);
    // The cast keeps bytes of 0x80 and above, the parts of UTF-8 characters, from turning negative
    // where char is signed and being blanked as control characters.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    // For "  Live\nkit " the line break is a space by now, first is 2 and the last non-blank is at
    // 9, so 8 characters remain: "Live kit".
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    return name_within_limit(name);
}

std::string slot_title(const EditorApp& app, std::size_t slot) {
    std::string title = "Preset " + std::to_string(slot + 1);
    if (slot < PRESET_COUNT && !app.slot_names[slot].empty())
        title += " \u00B7 " + app.slot_names[slot];
    return title;
}

bool rename_slot(EditorApp& app, std::size_t slot, std::string_view typed) {
    if (slot >= PRESET_COUNT) return false;
    std::string name = clean_slot_name(typed);
    // Compared after cleaning, so typing only extra blanks around the old name makes no undo step
    // and no log line.
    if (name == app.slot_names[slot]) return false;
    const std::string preset = "preset " + std::to_string(slot + 1);
    std::string label =
        name.empty() ? "Clear the name of " + preset : "Name " + preset + " \"" + name + "\"";
    push_log(app, label);
    name_next_step(app, std::move(label));
    app.slot_names[slot] = std::move(name);
    return true;
}

void begin_slot_rename(EditorApp& app, std::size_t slot, bool in_header) {
    if (slot >= PRESET_COUNT) return;
    // emplace replaces a rename that is still open, and its typed text is dropped without being
    // applied.
    SlotRename& rename = app.slot_rename.emplace();
    rename.slot = slot;
    rename.in_header = in_header;
    const std::string& name = app.slot_names[slot];
    // A name longer than the buffer is cut, and the last byte is left for the terminating null
    // that finish_slot_rename reads up to.
    std::memcpy(rename.text.data(), name.data(), std::min(name.size(), rename.text.size() - 1));
}

void finish_slot_rename(EditorApp& app) {
    if (!app.slot_rename) return;
    // Copied because the reset on the next line destroys the original; the typing is over even
    // when rename_slot finds nothing to change.
    const SlotRename rename = *app.slot_rename;
    app.slot_rename.reset();
    rename_slot(app, rename.slot, std::string_view(rename.text.data()));
}

void cancel_slot_rename(EditorApp& app) {
    app.slot_rename.reset();
}

void take_own_slot_names(EditorApp& app, const LibraryReply& reply) {
    SlotNamesInLibrary& kept = app.names_kept;
    const auto* own = std::get_if<library_reply::EditorNames>(&reply.result);
    if (own && own->names) {
        kept.own_known = true;
        kept.kept = *own->names;
        // Names given meanwhile win; they are kept at the next change.
        if (app.slot_names == SlotNames{})
            for (std::size_t i = 0; i < PRESET_COUNT; ++i)
                app.slot_names[i] = clean_slot_name((*own->names)[i]);
    }
    // The newest history entry is still looked up: later changes go to it too.
    EntryQuery newest;
    newest.kind = EntryKind::History;
    newest.order = EntryOrder::NewestFirst;
    send_library(app, library_request::List{newest}, reply_use::NewestHistory{});
}

void take_newest_history(EditorApp& app, const LibraryReply& reply) {
    const auto* listed = std::get_if<library_reply::Listed>(&reply.result);
    // With no history entry the chain ends here, names_kept.entry stays unset, and keep_slot_names
    // sends the names only as the editor's own.
    if (listed && !listed->entries.empty())
        send_library(app,
                     library_request::LoadBank{listed->entries.front().id, load_into::Nowhere{}},
                     reply_use::HistorySlotNames{});
}

void take_history_slot_names(EditorApp& app, const LibraryReply& reply) {
    SlotNamesInLibrary& kept = app.names_kept;
    const auto* loaded = std::get_if<library_reply::BankLoaded>(&reply.result);
    if (!loaded || !loaded->bank) return;
    kept.entry = loaded->id;
    // Names given meanwhile win; they go to the entry at the next change.
    kept.sent = loaded->bank->names;
    // The entry's names fill the slots only when the library had no names of the editor's own and
    // no slot has been named since.
    if (app.slot_names == SlotNames{} && !kept.own_known)
        for (std::size_t i = 0; i < PRESET_COUNT; ++i)
            app.slot_names[i] = clean_slot_name(loaded->bank->names[i]);
}

void names_follow_history(EditorApp& app, const library_reply::Kept& history) {
    SlotNamesInLibrary& kept = app.names_kept;
    // The unit's newest history entry takes the names as they are now.
    kept.entry = history.kept.id;
    // Nothing has been sent to the new entry yet. Recording the names once they are sent stops
    // keep_slot_names from sending the same ones again.
    kept.sent = {};
    if (app.slot_names != SlotNames{}) {
        send_library(app, library_request::SetSlotNames{history.kept.id, app.slot_names});
        kept.sent = app.slot_names;
    }
}

bool slot_names_looked_up(const EditorApp& app) {
    // Each request is sent while the previous reply is handled, so the lookup is over only when it
    // was begun and none of the three is awaited.
    return app.names_kept.asked && !library_awaits<reply_use::OwnSlotNames>(app.library) &&
           !library_awaits<reply_use::NewestHistory>(app.library) &&
           !library_awaits<reply_use::HistorySlotNames>(app.library);
}

void keep_slot_names(EditorApp& app) {
    SlotNamesInLibrary& kept = app.names_kept;
    // A read-only or damaged library can still be asked for its names; library_can_keep guards the
    // sending further down.
    const bool open = app.library.health == LibraryHealth::Open ||
                      app.library.health == LibraryHealth::ReadOnly ||
                      app.library.health == LibraryHealth::Damaged;
    if (!kept.asked && open) {
        kept.asked = true;
        send_library(app, library_request::LoadEditorNames{}, reply_use::OwnSlotNames{});
        return;
    }
    // Until the names kept at the last run are in, nothing is kept over them.
    if (!kept.asked || library_awaits<reply_use::OwnSlotNames>(app.library) ||
        !library_can_keep(app))
        return;
    // A library without the editor's own names may still give a history entry's.
    const bool history_pending = library_awaits<reply_use::NewestHistory>(app.library) ||
                                 library_awaits<reply_use::HistorySlotNames>(app.library);
    // Without own names in the library, the present ones are sent once the history lookup is over,
    // even if unchanged; from then on only a difference from kept sends them.
    if ((kept.own_known || !history_pending) && (!kept.own_known || kept.kept != app.slot_names)) {
        kept.own_known = true;
        kept.kept = app.slot_names;
        send_library(app, library_request::SetEditorNames{app.slot_names});
    }
    if (!kept.entry || kept.sent == app.slot_names) return;
    // Noted at sending, not at the reply, so the next call does not send the same names again.
    kept.sent = app.slot_names;
    send_library(app, library_request::SetSlotNames{*kept.entry, app.slot_names});
}

} // namespace padloom
