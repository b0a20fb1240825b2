/*
 * Turns what is done in the library panel into requests for the library's thread, and typed text
 * into the names, tags and notes they carry. Most functions check that the request is allowed,
 * gather what it needs and send it; the answer comes back later through library_state.cpp. The
 * panel's state lives in app.library_view, where each typed field has a kept copy, and a
 * difference between the two marks typing not sent yet. Keeping takes two steps: the bank is set
 * aside when the keep is asked for and sent once a name is given.
 */
#include "editor/library_actions.h"

#include "editor/file_questions.h"
#include "editor/library_state.h"
#include "editor/reports.h"
#include "editor/slot_names.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace padloom {

namespace {

// Clearing the whole buffer first leaves nothing of a longer earlier text behind. At most N - 1
// bytes are copied, so the last one stays NUL.
template <std::size_t N> void fill(std::array<char, N>& buffer, std::string_view text) {
    buffer.fill('\0');
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), N - 1));
}

// The view points into the buffer and holds only while the buffer lives unchanged. The search for
// the NUL stops at N, so a full buffer is not read past its end.
template <std::size_t N> std::string_view text_of(const std::array<char, N>& buffer) {
    return std::string_view(buffer.data(), ::strnlen(buffer.data(), N));
}

// A typed field of the selected entry shows `text`, which it now holds as kept.
template <std::size_t N>
void show_detail(std::array<char, N>& field, std::string& kept, std::string_view text) {
    fill(field, text);
    // Read back from the field, not taken from `text`: a text cut to fit would otherwise differ
    // from its kept copy and count as typed.
    kept = text_of(field);
}

// Folds A to Z only. Bytes of other UTF-8 characters pass unchanged, so "Live" and "live" match
// while accented letters must be typed in the same case.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

NamedBank editor_bank(const EditorApp& app) {
    return NamedBank{app.bank, app.slot_names};
}

} // namespace

// The typed tag is not part of the query: tagged_rows applies it to the listing already here, so a
// new tag needs no new request.
void refresh_library_listing(EditorApp& app) {
    EntryQuery query;
    query.kind = app.library_view.kind;
    query.search = std::string(text_of(app.library_view.search));
    query.order = app.library_view.order;
    list_library(app, std::move(query));
}

const std::vector<std::size_t>& tagged_rows(EditorApp& app) {
    const std::vector<LibraryEntry>& listing = app.library.listing;
    TagFilter& filter = app.library_view.tag_filter;
    // The rows are reused only while the tag as typed and the listing's version, address and size
    // are all the same as when they were made.
    if (filter.made && filter.tag == app.library_view.tag &&
        filter.version == app.library.listing_version && filter.listing == listing.data() &&
        filter.size == listing.size())
        return filter.rows;
    filter.made = true;
    filter.tag = app.library_view.tag;
    filter.version = app.library.listing_version;
    filter.listing = listing.data();
    filter.size = listing.size();
    filter.rows.clear();
    // Cleaned the way parse_tags cleans tags before they are kept, so that both sides compare
    // alike. A tag of blanks becomes empty and lets every row through.
    const std::string tag = lower(clean_slot_name(text_of(app.library_view.tag)));
    for (std::size_t row = 0; row < listing.size(); ++row) {
        const auto& tags = listing[row].tags;
        if (tag.empty() || std::any_of(tags.begin(), tags.end(),
                                       [&](const std::string& t) { return lower(t) == tag; }))
            filter.rows.push_back(row);
    }
    return filter.rows;
}

std::vector<std::string> parse_tags(std::string_view typed) {
    std::vector<std::string> tags;
    while (!typed.empty()) {
        // Without a comma find gives npos, which min turns into the length of the rest, so the
        // last tag is taken like the others.
        const std::size_t comma = std::min(typed.find(','), typed.size());
        std::string tag = clean_slot_name(typed.substr(0, comma));
        // Duplicates are looked for after cleaning and by exact match, and the order of first
        // typing stays.
        if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end())
            tags.push_back(std::move(tag));
        // Steps over the comma as well. After the last tag comma + 1 would be one past the end,
        // and removing more than the view holds is undefined, hence the min.
        typed.remove_prefix(std::min(comma + 1, typed.size()));
    }
    return tags;
}

// The inverse of parse_tags: it puts back the comma at which that function splits.
std::string tags_text(const std::vector<std::string>& tags) {
    std::string text;
    for (const std::string& tag : tags) text += (text.empty() ? "" : ", ") + tag;
    return text;
}

std::string entry_title(const LibraryEntry& entry) {
    std::string title;
    // Two dates are in use: a history entry goes by when it was updated, an unnamed bank or preset
    // by when it was created.
    if (entry.kind == EntryKind::History)
        title = history_title(entry.name, entry.updated);
    else if (!entry.name.empty())
        title = entry.name;
    else // kept unnamed by an older Padloom: by when, never by a number that reads as a slot
        title = (entry.kind == EntryKind::Bank ? "Bank \u00B7 " : "Preset \u00B7 ") +
                kept_date_text(entry.created, true);
    return entry.damaged ? title + " (damaged)" : title;
}

void select_entry(EditorApp& app, const LibraryEntry& entry) {
    // Must come before `selected` changes, since the typed text is sent to the id held there. It
    // also runs when the same entry is selected again, so that too sends what was typed.
    keep_typed_details(app);
    LibraryView& view = app.library_view;
    // The same entry again keeps what its fields show.
    if (view.selected == entry.id) return;
    view.selected = entry.id;
    show_detail(view.name, view.kept_name, entry.name);
    show_detail(view.tags, view.kept_tags, tags_text(entry.tags));
    show_detail(view.note, view.kept_note, entry.note);
}

void refill_untyped_details(EditorApp& app) {
    const LibraryEntry* entry = selected_entry(app);
    if (!entry) return;
    LibraryView& view = app.library_view;
    const auto refill = [](auto& field, std::string& kept, std::string_view now) {
        // A field equal to its kept copy has no typing in it and may follow the listing. A
        // half-typed note stays as it is while the name and tags beside it are refilled.
        if (text_of(field) == kept) show_detail(field, kept, now);
    };
    refill(view.name, view.kept_name, entry->name);
    refill(view.tags, view.kept_tags, tags_text(entry->tags));
    refill(view.note, view.kept_note, entry->note);
}

// Null when nothing is selected, and also when a search has left the selected entry out of the
// listing. The pointer goes into the listing, so it must not be held past the next one.
const LibraryEntry* selected_entry(const EditorApp& app) {
    if (!app.library_view.selected) return nullptr;
    for (const LibraryEntry& entry : app.library.listing)
        if (entry.id == *app.library_view.selected) return &entry;
    return nullptr;
}

bool can_keep_in_library(const EditorApp& app) {
    return app.bank_loaded && library_can_keep(app);
}

std::string proposed_keep_name(const EditorApp& app, std::optional<std::size_t> slot,
                               LibraryTime at) {
    std::string base = "Bank";
    // A slot outside the bank is treated like no slot and gets the bank's name. Slots count from 0
    // and the words from 1, so an unnamed slot 2 becomes "Preset 3".
    if (slot && *slot < PRESET_COUNT)
        base = app.slot_names[*slot].empty() ? "Preset " + std::to_string(*slot + 1)
                                             : clean_slot_name(app.slot_names[*slot]);
    const std::string date = " \u00B7 " + kept_date_text(at, true);
    // The date stays whole: the name gives way, never inside a character.
    if (base.size() + date.size() > SLOT_NAME_LIMIT) {
        // `end` is the room the date leaves, in bytes: a limit of 40 and a date of 22 would leave
        // 18. base[end] is the first byte to go, and it exists because the base is longer than
        // that room. UTF-8 continuation bytes have 10 as their top bits, so while one stands there
        // the cut moves back to the character's first byte. A two-byte character at 17 and 18
        // moves the cut from 18 to 17 and goes as a whole.
        std::size_t end = SLOT_NAME_LIMIT > date.size() ? SLOT_NAME_LIMIT - date.size() : 0;
        while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
        // The cut may leave spaces at the end. They go too, as the date brings its own space in
        // front.
        base.resize(end);
        while (!base.empty() && base.back() == ' ') base.pop_back();
    }
    return clean_slot_name(base + date);
}

namespace {

void begin_keep(EditorApp& app, std::optional<std::size_t> slot) {
    if (!can_keep_in_library(app)) return;
    // Asking again while a name is being typed starts over: emplace drops the earlier naming with
    // its bank.
    KeepNaming& naming = app.library_view.naming.emplace();
    naming.slot = slot;
    // Taken now, not in finish_keep, so that edits made while the name is typed do not change what
    // is kept.
    naming.bank = editor_bank(app);
    fill(naming.name, proposed_keep_name(app, slot, library_now()));
}

} // namespace

void keep_selected_preset(EditorApp& app) {
    begin_keep(app, app.selected_preset);
}

void keep_whole_bank(EditorApp& app) {
    // No slot stands for the whole bank, here as in proposed_keep_name and finish_keep.
    begin_keep(app, std::nullopt);
}

void finish_keep(EditorApp& app) {
    if (!app.library_view.naming) return;
    // Moved out and reset before the check below, so the naming ends even when the library can no
    // longer keep anything.
    const KeepNaming naming = std::move(*app.library_view.naming);
    app.library_view.naming.reset();
    if (!library_can_keep(app)) return;
    std::string name = clean_slot_name(text_of(naming.name));
    // Proposed afresh, so the date and the slot's name are those of this moment and may differ
    // from what the field first showed.
    if (name.empty()) name = proposed_keep_name(app, naming.slot, library_now());
    if (naming.slot && *naming.slot < PRESET_COUNT)
        send_library(app, library_request::KeepPreset{naming.bank.presets[*naming.slot], name, {}});
    else
        send_library(app, library_request::KeepBank{naming.bank, name, {}});
}

void cancel_keep(EditorApp& app) {
    app.library_view.naming.reset();
}

bool can_take_from_library(const EditorApp& app) {
    // Unlike library_can_keep this does not look at the library's health, so a read-only library
    // is not refused here.
    return !app.busy && app.library.ends.requests.is_open();
}

void open_entry(EditorApp& app, const LibraryEntry& entry) {
    if (!can_take_from_library(app)) return;
    // The target slot travels with the request: choosing another one before the answer arrives
    // does not move the preset. The bank itself changes only once the reply is applied, after
    // another check that the unit is not busy.
    if (entry.kind == EntryKind::Preset)
        send_library(app, library_request::LoadPreset{
                              entry.id, load_into::Slot{app.library_view.target_slot}});
    else
        send_library(app, library_request::LoadBank{entry.id, load_into::Editor{}});
}

bool put_entry_into_slot(EditorApp& app, EntryId id, std::size_t slot) {
    if (slot >= PRESET_COUNT) return false;
    // Found by id in the present listing; an entry that has left it since gives false.
    const auto entry = std::find_if(app.library.listing.begin(), app.library.listing.end(),
                                    [&](const LibraryEntry& e) { return e.id == id; });
    if (entry == app.library.listing.end() || entry->kind != EntryKind::Preset) return false;
    // Checked before the target slot changes. bank_may_change also says why it refuses, while
    // open_entry would return without a word.
    if (!bank_may_change(app)) return false;
    app.library_view.target_slot = slot;
    open_entry(app, *entry);
    return true;
}

void restore_history(EditorApp& app, const LibraryEntry& entry) {
    if (!can_take_from_library(app)) return;
    // The same request as opening a bank; the Restore use is what sends its reply to
    // restore_bank_in_editor. The title is made now and goes along, so the reply needs no listing
    // to find it.
    send_library(app, library_request::LoadBank{entry.id, load_into::Editor{}},
                 reply_use::Restore{entry_title(entry)});
}

void keep_typed_details(EditorApp& app) {
    LibraryView& view = app.library_view;
    // By the entry's id: a search typed meanwhile may have left it out of the listing.
    if (!view.selected || !library_can_keep(app)) return;
    const EntryId id = *view.selected;
    if (text_of(view.name) != view.kept_name) {
        // The kept copy is brought up to date before sending, so a second call finds no difference
        // and sends nothing. It holds the name as typed while the library gets it cleaned; a later
        // listing with the entry then refills the field with the library's name.
        view.kept_name = text_of(view.name);
        send_library(app, library_request::Rename{id, clean_slot_name(view.kept_name)});
    }
    if (text_of(view.tags) != view.kept_tags) {
        std::vector<std::string> tags = parse_tags(text_of(view.tags));
        // Rewrites the field as the parsed list, so "drums, Live ,drums" shows as "drums, Live".
        // It must come before the tags are moved into the request.
        show_detail(view.tags, view.kept_tags, tags_text(tags));
        send_library(app, library_request::SetTags{id, std::move(tags)});
    }
    if (text_of(view.note) != view.kept_note) {
        view.kept_note = text_of(view.note);
        send_library(app, library_request::SetNote{id, view.kept_note});
    }
}

void delete_selected(EditorApp& app) {
    const LibraryEntry* entry = selected_entry(app);
    if (!entry) return;
    // Taken by value, as `entry` points into a listing that later replies replace.
    const EntryId id = entry->id;
    push_log(app, "Deleted " + entry_title(*entry) + " from the library");
    send_library(app, library_request::Delete{id});
    // One deletion is remembered: deleting another entry overwrites the id, and undo_delete then
    // brings back only the later one.
    app.library_view.deleted = id;
    app.library_view.selected.reset();
}

void undo_delete(EditorApp& app) {
    if (!app.library_view.deleted) return;
    send_library(app, library_request::Restore{*app.library_view.deleted});
    // Selected by id at once; selected_entry gives null until a listing holds the entry again.
    app.library_view.selected = app.library_view.deleted;
    app.library_view.deleted.reset();
}

void start_new_library(EditorApp& app) {
    send_library(app, library_request::StartNew{});
}

void ask_import_folder(EditorApp& app) {
    if (!library_can_keep(app)) return;
    ask_file(app, FileQuestion::ImportFolder, "");
}

void ask_export_selected(EditorApp& app) {
    const LibraryEntry* entry = selected_entry(app);
    if (entry == nullptr) return;
    // Remembered apart from the selection, which may change before the dialog has answered.
    // export_from_library takes it from here.
    app.library.exporting = entry->id;
    const std::string name = entry->name.empty() ? "padloom" : entry->name;
    // JSON, which keeps the names; the dialog takes .syx as well.
    ask_file(app, FileQuestion::Export, name + ".json");
}

void ask_export_all(EditorApp& app) {
    ask_file(app, FileQuestion::ExportAll, "");
}

void export_all_from_library(EditorApp& app, const std::filesystem::path& folder) {
    // Cleared first, so that an earlier export's result does not stand for this one.
    app.library.exported_all.reset();
    send_library(app, library_request::ExportAll{folder, BankFormat::Json, false, app.naming});
}

void import_into_library(EditorApp& app, const std::filesystem::path& folder) {
    app.library.imported.reset();
    send_library(app, library_request::Import{{folder}});
}

void export_from_library(EditorApp& app, const std::filesystem::path& to) {
    // Emptied as it is read, so one ask leads to one export at most. With nothing remembered the
    // path is dropped.
    const std::optional<EntryId> id = std::exchange(app.library.exporting, std::nullopt);
    if (!id) return;
    app.library.exported.reset();
    send_library(app, library_request::Export{*id, to, app.naming});
}

std::string import_summary(const library_reply::Imported& imported) {
    std::size_t added = 0;
    std::size_t presets = 0; // from files of fewer presets than a bank
    std::size_t known = 0;
    for (const ImportedFile& file : imported.files) {
        // An added file with a preset count of 0 counts as one bank, others add their presets.
        // Files with 0, 0 and 3 give "Imported 2 banks and 3 presets, 0 already in the library."
        if (file.outcome == ImportOutcome::Added && file.presets == 0) ++added;
        if (file.outcome == ImportOutcome::Added) presets += file.presets;
        if (file.outcome == ImportOutcome::AlreadyKept) ++known;
    }
    std::string text = "Imported " + std::to_string(added) + (added == 1 ? " bank" : " banks");
    if (presets != 0)
        text += " and " + std::to_string(presets) + (presets == 1 ? " preset" : " presets");
    return text + ", " + std::to_string(known) + " already in the library.";
}

std::string folder_export_summary(const std::vector<FolderFile>& files,
                                  const std::filesystem::path& folder) {
    // Indexed by the outcome's numeric value: 0 is written, 1 already there, 2 not written. The
    // order of the enum matters here, and a further outcome needs a larger array.
    std::array<std::size_t, 3> counts{};
    for (const FolderFile& file : files) ++counts[static_cast<std::size_t>(file.outcome)];
    std::string text = "Exported " + std::to_string(files.size()) +
                       (files.size() == 1 ? " entry" : " entries") + " into " + folder.string() +
                       ": " + std::to_string(counts[0]) + " written, " + std::to_string(counts[1]) +
                       " already there";
    if (counts[2] != 0) text += ", " + std::to_string(counts[2]) + " not written";
    return text + ".";
}

void compare_slots(EditorApp& app, std::size_t left, std::size_t right) {
    if (left >= PRESET_COUNT || right >= PRESET_COUNT) return;
    // Both sides are in the editor, so the comparison is ready at once, without a request to the
    // library.
    app.library_view.comparison = compare_presets(
        slot_title(app, left), app.bank[left], slot_title(app, right), app.bank[right], app.naming);
    app.library_view.tab = RightTab::Compare;
}

void compare_entry(EditorApp& app, const LibraryEntry& entry) {
    if (entry.kind == EntryKind::Preset)
        send_library(app, library_request::LoadPreset{entry.id, load_into::Nowhere{}},
                     reply_use::Compare{});
    else
        send_library(app, library_request::LoadBank{entry.id, load_into::Nowhere{}},
                     reply_use::Compare{});
}

bool take_compare_reply(EditorApp& app, const LibraryReply& reply) {
    LibraryView& view = app.library_view;
    const LibraryEntry* entry = nullptr;
    // A bank's title comes from the listing as it is now. An entry no longer in it is called by
    // its number, such as "Library entry 7".
    for (const LibraryEntry& e : app.library.listing)
        if (const auto* bank = std::get_if<library_reply::BankLoaded>(&reply.result);
            bank && e.id == bank->id)
            entry = &e;
    if (const auto* bank = std::get_if<library_reply::BankLoaded>(&reply.result);
        bank && bank->bank) {
        const std::string title =
            entry ? entry_title(*entry) : "Library entry " + std::to_string(bank->id);
        view.comparison = compare_banks(title, *bank->bank, "Now", editor_bank(app), app.naming);
    } else if (const auto* preset = std::get_if<library_reply::PresetLoaded>(&reply.result);
               preset && preset->preset) {
        // The target slot is read when the answer arrives, not when the comparison was asked for,
        // and held to the last preset so that the index stays inside the bank.
        const std::size_t slot = std::min(view.target_slot, PRESET_COUNT - 1);
        const std::string title =
            preset->name.empty() ? "Library entry " + std::to_string(preset->id) : preset->name;
        view.comparison = compare_presets(title, *preset->preset, slot_title(app, slot),
                                          app.bank[slot], app.naming);
    } else {
        return false; // a failure: reported as any other
    }
    view.tab = RightTab::Compare;
    return true;
}

std::string library_health_text(const EditorApp& app) {
    const LibraryState& library = app.library;
    switch (library.health) {
    case LibraryHealth::Opening:
        return library.ends.requests.is_open() ? "Opening the library\u2026"
                                               : "No library in this window.";
    case LibraryHealth::Open:
        return {};
    case LibraryHealth::ReadOnly:
        return "The library can be read but not changed: " + library.problem;
    case LibraryHealth::Damaged:
        return library.problem;
    case LibraryHealth::Failed:
        // Leaves the switch for the return below, so that the function also returns a text for a
        // value outside the enum.
        break;
    }
    return "The library could not be opened: " + library.problem;
}

} // namespace padloom
