/*
 * Sends requests to the library's thread and applies its replies to the editor's state.
 * send_library numbers each request and notes in `awaiting` what its reply is for.
 * apply_library_replies takes the replies that have arrived; each is offered first to the use
 * noted for it and, if not taken there, to the handler for its kind. A loaded bank or preset
 * changes the editor only at that point, after a new check that the unit is not busy. Reads and
 * coming writes of the unit are also sent from here as history.
 */
#include "editor/library_state.h"

#include "editor/editor_state.h"
#include "editor/library_actions.h"
#include "editor/preset_replacement.h"
#include "editor/preset_words.h"
#include "editor/reports.h"
#include "editor/slot_names.h"

#include <algorithm>
#include <utility>

namespace padloom {

namespace {

// Repeats the last query, so that the listing follows a change in the library. Nothing is sent
// before list_library has been called once.
void refresh_listing(EditorApp& app) {
    if (app.library.listing_wanted) list_library(app, app.library.query);
}

// An overload of the entry_title in library_actions.h, for replies that carry a name but no entry.
std::string entry_title(const std::string& name) {
    return name.empty() ? std::string("the library's bank") : "\"" + name + "\"";
}

std::string rescued_text(const Rescued& rescued) {
    const auto entries = [](std::size_t n) {
        return std::to_string(n) + (n == 1 ? " entry" : " entries");
    };
    std::string text = "Started a new library with the " + entries(rescued.copied) +
                       " that could be read of the old one";
    if (rescued.left > 0) text += "; " + entries(rescued.left) + " could not be";
    return text + ".";
}

void open_bank_in_editor(EditorApp& app, const library_reply::BankLoaded& loaded) {
    // Checked here as well as when asking: a read or write of the unit may have begun while the
    // library was loading.
    if (!bank_may_change(app)) return;
    replace_presets(app, whole_bank(loaded.bank->presets, &loaded.bank->names),
                    "Open " + entry_title(loaded.name) + " from the library");
    report(app,
           "Opened " + entry_title(loaded.name) +
               " from the library. Write all to send it to the unit.",
           StatusTone::Success);
}

void restore_bank_in_editor(EditorApp& app, const library_reply::BankLoaded& loaded,
                            const std::string& title) {
    if (!bank_may_change(app)) return;
    std::vector<PresetReplacement> presets = whole_bank(loaded.bank->presets, &loaded.bank->names);
    // History kept by keep_read_in_history and keep_before_write is sent without slot names, so
    // blank names are to be expected here.
    for (PresetReplacement& preset : presets)
        if (clean_slot_name(*preset.name).empty()) preset.name.reset(); // the slot keeps its own
    replace_presets(app, presets, "Restore \"" + title + "\"");
    report(app, "Restored \"" + title + "\". Write all to send it to the unit.",
           StatusTone::Success);
}

void put_preset_in_slot(EditorApp& app, const library_reply::PresetLoaded& loaded,
                        std::size_t index) {
    if (index >= PRESET_COUNT || !bank_may_change(app)) return;
    const std::string what =
        loaded.name.empty() ? std::string("a library preset") : "\"" + loaded.name + "\"";
    // replace_presets takes a span, so the single preset is passed as a span of one. Its index
    // counts from 0 while the words count from 1: index 2 reads "preset 3".
    const PresetReplacement preset{index, *loaded.preset, loaded.name};
    replace_presets(app, std::span(&preset, 1),
                    "Put " + what + " into preset " + std::to_string(index + 1));
    report(app, "Put " + what + " into preset " + std::to_string(index + 1) + ".",
           StatusTone::Success);
}

} // namespace

// Not a silent question: a refusal sets last_error and the status line. It suits the moment of
// acting; can_take_from_library checks the same flag without a word.
bool bank_may_change(EditorApp& app) {
    if (!app.busy) return true;
    app.library.last_error = "Wait until the unit's read or write is done, then try again.";
    report(app, app.library.last_error, StatusTone::Failure);
    return false;
}

void start_library(EditorApp& app, std::filesystem::path path, LibraryWakeFn wake) {
    // Copied before the path is moved into spawn_library below. The Opened reply later overwrites
    // it with its own.
    app.library.path = path;
    app.library.health = LibraryHealth::Opening;
    app.library.ends = spawn_library(std::move(path), std::move(wake));
}

// Opening counts as able to keep, so that a request made before the Opened reply arrives is not
// refused.
bool library_can_keep(const EditorApp& app) {
    return app.library.ends.requests.is_open() && (app.library.health == LibraryHealth::Opening ||
                                                   app.library.health == LibraryHealth::Open);
}

LibraryRequestId send_library(EditorApp& app, LibraryAction action, ReplyUse use) {
    // The number is used up even when sending fails. The 0 returned then tells the caller that no
    // answer will come.
    const LibraryRequestId id = app.library.next_id++;
    if (!app.library.ends.requests.send({id, std::move(action)})) return 0;
    // Show is what apply_library_reply assumes for an id it does not find, so it needs no entry.
    // Nothing is noted for a request that could not be sent.
    if (!std::holds_alternative<reply_use::Show>(use))
        app.library.awaiting.emplace(id, std::move(use));
    return id;
}

LibraryRequestId list_library(EditorApp& app, EntryQuery query) {
    app.library.query = query;
    app.library.listing_wanted = true;
    // Only the newest search's answer is shown.
    for (auto& [id, use] : app.library.awaiting)
        if (std::holds_alternative<reply_use::Listing>(use)) use = reply_use::OlderListing{};
    // Sent after the loop above, which would otherwise mark this request as older too and have its
    // answer dropped.
    return send_library(app, library_request::List{std::move(query)}, reply_use::Listing{});
}

namespace {

namespace rp = library_reply;

// The replies whose use takes them whatever their kind; true when it did.
bool take_for_use(EditorApp&, const reply_use::Show&, LibraryReply&) {
    return false;
}
bool take_for_use(EditorApp&, const reply_use::Listing&, LibraryReply&) {
    return false;
}
bool take_for_use(EditorApp&, const reply_use::OlderListing&, LibraryReply&) {
    return false;
}
// Left to the BankLoaded handler, which looks at the use itself. A failed load thus still reaches
// the handler for failures.
bool take_for_use(EditorApp&, const reply_use::Restore&, LibraryReply&) {
    return false;
}
// False when there is nothing to compare, so that a failure goes on to take_reply.
bool take_for_use(EditorApp& app, const reply_use::Compare&, LibraryReply& reply) {
    return take_compare_reply(app, reply);
}
// True whatever the reply holds: a failure ends here too and does not reach the handler for
// Failed. The next two uses do the same.
bool take_for_use(EditorApp& app, const reply_use::OwnSlotNames&, LibraryReply& reply) {
    take_own_slot_names(app, reply);
    return true;
}
bool take_for_use(EditorApp& app, const reply_use::NewestHistory&, LibraryReply& reply) {
    take_newest_history(app, reply);
    return true;
}
bool take_for_use(EditorApp& app, const reply_use::HistorySlotNames&, LibraryReply& reply) {
    take_history_slot_names(app, reply);
    return true;
}

// One handler for each kind of reply.
void take_reply(EditorApp& app, rp::Opened& r, const ReplyUse&) {
    LibraryState& library = app.library;
    // A new library in place of a damaged one: what came along, or why nothing did.
    if (r.health == LibraryHealth::Open && !r.problem.empty()) {
        push_log(app, "Library: " + r.problem);
        // The exchange leaves r.problem empty, so the text lands in last_error and not also in
        // library.problem, which is filled from it below.
        library.last_error = std::exchange(r.problem, {});
    } else if (r.rescued) {
        report(app, rescued_text(*r.rescued), StatusTone::Success);
    }
    library.health = r.health;
    library.path = std::move(r.path);
    library.problem = std::move(r.problem);
    if (r.kept_old_as) library.kept_old_as = std::move(r.kept_old_as);
    if (r.health == LibraryHealth::Failed) {
        // Listing, titles and version change together: the titles match the entries row by row,
        // and a new version makes tagged_rows build its rows again.
        library.listing.clear();
        library.listing_titles.clear();
        ++library.listing_version;
    }
    refresh_listing(app);
}

void take_reply(EditorApp& app, rp::Listed& r, const ReplyUse& use) {
    if (!std::holds_alternative<reply_use::Listing>(use)) return; // an older search
    LibraryState& library = app.library;
    library.listing = std::move(r.entries);
    // Tells tagged_rows of a new listing even when it has the same address and size as the one
    // before.
    ++library.listing_version;
    library.listing_titles.clear();
    // Titles are made once for each listing, in its order, so that a row's index finds its title.
    library.listing_titles.reserve(library.listing.size());
    for (const LibraryEntry& entry : library.listing)
        library.listing_titles.push_back(entry_title(entry));
    // Must follow the new listing, as it looks up the selected entry there.
    refill_untyped_details(app);
}

void take_reply(EditorApp& app, rp::Kept& r, const ReplyUse&) {
    if (r.kind == EntryKind::History) {
        names_follow_history(app, r);
    } else {
        // The unit's history is kept without a word; a keep asked for is answered.
        const std::string what = r.kind == EntryKind::Bank ? "bank" : "preset";
        report(app,
               r.kept.is_new ? "Kept the " + what + " in the library as \"" + r.name + "\"."
                             : "The " + what + " is in the library already, as \"" + r.name +
                                   "\": it was kept again.",
               StatusTone::Success);
    }
    refresh_listing(app);
}

void take_reply(EditorApp& app, rp::Changed&, const ReplyUse&) {
    refresh_listing(app);
}

void take_reply(EditorApp& app, rp::BankLoaded& r, const ReplyUse& use) {
    // The use is asked before the target: a restore is sent with the Editor target too, and would
    // otherwise be opened like any bank, blank names included.
    if (const auto* restore = std::get_if<reply_use::Restore>(&use))
        restore_bank_in_editor(app, r, restore->title);
    else if (std::holds_alternative<load_into::Editor>(r.target))
        open_bank_in_editor(app, r);
    // Moved last, since the calls above read from it. A bank loaded with another target is stored
    // here as well.
    app.library.loaded_bank = std::move(r);
}

void take_reply(EditorApp& app, rp::PresetLoaded& r, const ReplyUse&) {
    // Editor means the preset selected when the answer arrives, Slot the one fixed when the
    // request was sent.
    if (std::holds_alternative<load_into::Editor>(r.target))
        put_preset_in_slot(app, r, app.selected_preset);
    else if (const auto* slot = std::get_if<load_into::Slot>(&r.target))
        put_preset_in_slot(app, r, slot->index);
    app.library.loaded_preset = std::move(r);
}

void take_reply(EditorApp& app, rp::Dates& r, const ReplyUse&) {
    app.library.dates = std::move(r);
}

// Only asked for by the slot names, which take their answer first.
void take_reply(EditorApp&, rp::EditorNames&, const ReplyUse&) {}

void take_reply(EditorApp& app, rp::ImportProgress& r, const ReplyUse&) {
    app.library.import_progress = r;
}

void take_reply(EditorApp& app, rp::Imported& r, const ReplyUse&) {
    LibraryState& library = app.library;
    library.import_progress.reset();
    report(app, import_summary(r), StatusTone::Success);
    // The status line has only the sums; each file with a reason gets its own line in the log.
    // Both read r, so it is moved away only afterwards.
    for (const ImportedFile& file : r.files)
        if (!file.why.empty()) push_log(app, file.path.string() + ": " + file.why);
    library.imported = std::move(r);
    refresh_listing(app);
}

void take_reply(EditorApp& app, rp::Exported& r, const ReplyUse&) {
    report(app, "Exported to " + r.to.string(), StatusTone::Success);
    app.library.exported = std::move(r.to);
}

void take_reply(EditorApp& app, rp::ExportedAll& r, const ReplyUse&) {
    // A single file not written gives the whole summary the tone of a failure, though others may
    // have been written. The log says why for each one.
    bool all_written = true;
    for (const FolderFile& file : r.files) {
        if (file.outcome != FolderFileOutcome::NotWritten) continue;
        all_written = false;
        push_log(app, "Entry " + std::to_string(file.id) + ": " + file.why);
    }
    report(app, folder_export_summary(r.files, r.folder),
           all_written ? StatusTone::Success : StatusTone::Failure);
    app.library.exported_all = std::move(r);
}

void take_reply(EditorApp& app, rp::Failed& r, const ReplyUse&) {
    push_log(app, "Library: " + r.text);
    app.library.last_error = std::move(r.text);
}

void take_reply(EditorApp& app, rp::Waiting& r, const ReplyUse&) {
    LibraryState& library = app.library;
    // A count above 0 reports the trouble and is remembered. The first 0 after it clears the error
    // and asks for the listing again. A 0 with nothing waiting before is passed over, so no
    // success is reported without a failure ahead of it.
    if (r.count > 0) {
        library.waiting = r.count;
        library.last_error = r.text;
        report(app, std::move(r.text), StatusTone::Failure);
    } else if (library.waiting > 0) {
        library.waiting = 0;
        library.last_error.clear();
        report(app, std::move(r.text), StatusTone::Success);
        refresh_listing(app);
    }
}

} // namespace

void apply_library_reply(EditorApp& app, LibraryReply reply) {
    LibraryState& library = app.library;
    // An import's progress is not its answer, nor is a change's waiting.
    ReplyUse use = reply_use::Show{};
    // If these took the noted use out, the answer still to come would find none and be handled as
    // Show: a comparison, for example, would never be shown.
    if (!std::holds_alternative<rp::ImportProgress>(reply.result) &&
        !std::holds_alternative<rp::Waiting>(reply.result)) {
        // Holds the highest id answered so far; a reply with a lower id does not set it back.
        library.answered = std::max(library.answered, reply.id);
        if (const auto asked = library.awaiting.find(reply.id); asked != library.awaiting.end()) {
            use = std::move(asked->second);
            library.awaiting.erase(asked);
        }
    }
    if (std::visit([&](const auto& u) { return take_for_use(app, u, reply); }, use)) return;
    // The use goes along because the handlers for Listed and BankLoaded depend on it.
    std::visit([&](auto& r) { take_reply(app, r, use); }, reply.result);
}

void apply_library_replies(EditorApp& app) {
    // Takes all that has arrived, in order, and stops at the first empty receive instead of
    // waiting for more.
    for (;;) {
        auto received = app.library.ends.replies.try_recv();
        if (!received) break; // empty, or no library thread
        apply_library_reply(app, std::move(*received));
    }
}

// The length alone decides that all presets are meant, so the indices must hold no duplicates.
std::string before_writing_label(const std::vector<std::size_t>& indices) {
    if (indices.size() == 1) return before_write_label(indices.front());
    if (indices.size() == PRESET_COUNT) return "Before writing all presets";
    return "Before writing " + presets_in_few_words(indices);
}

void keep_read_in_history(EditorApp& app, const PresetBank& presets) {
    // A library that cannot keep it has said why once, when it opened.
    if (!library_can_keep(app)) return;
    // Sent with the slot names left empty: what was read is the presets alone.
    send_library(app,
                 library_request::AddHistory{NamedBank{presets, {}}, read_label(), std::nullopt});
}

void keep_before_write(EditorApp& app, const PresetBank& unit_bank,
                       const std::vector<std::size_t>& indices) {
    if (!library_can_keep(app)) return;
    // The whole bank goes into the history however few presets are to be written; the indices only
    // shape the label.
    send_library(app, library_request::AddHistory{NamedBank{unit_bank, {}},
                                                  before_writing_label(indices), std::nullopt});
}

} // namespace padloom
