/*
 * Asks the file chooser a question and acts on its answer, which may come much later. ask_file
 * notes the question in app.file_question; take_file_answer polls the chooser, clears the question
 * and passes the pick on to saving, loading, importing or exporting. A pick has three outcomes: an
 * error, which is reported, no path, which ends quietly, or a path. Saving and loading also update
 * app.file_copy, the bank as it last stood in a file.
 */
#include "editor/syx_io.h"

#include "editor/atomic_file.h"
#include "editor/bank_files.h"
#include "editor/file_chooser.h"
#include "editor/library_actions.h"
#include "editor/library_state.h"
#include "editor/preset_replacement.h"
#include "editor/worker_events.h"
#include "protocol/syx_file.h"

#include <string>

namespace padloom {

namespace {

void save_to_picked(EditorApp& app, const FilePick& pick) {
    if (!pick) return report(app, "Could not save: " + pick.error(), StatusTone::Failure);
    if (!*pick) return;
    const std::filesystem::path& path = **pick;
    // A .json file keeps the slots' names too; any other name gets the unit's messages.
    const bool json = bank_format_of(path) == BankFormat::Json;
    const std::vector<std::uint8_t> bytes =
        json ? bank_bytes(NamedBank{app.bank, app.slot_names}, BankFormat::Json, app.c3_is_60)
             : bank_to_syx(app.bank);
    const auto saved = replace_file(path, bytes);
    if (!saved) return report(app, "Could not save: " + saved.error(), StatusTone::Failure);
    // Reached only when the file was replaced, so a failed save leaves the earlier file copy in
    // force.
    app.file_copy = app.bank;
    report(app, "Saved " + path.string(), StatusTone::Success, "Saved " + path.filename().string());
}

// A JSON bank is taken whole with its names, or not at all.
void load_json(EditorApp& app, const std::filesystem::path& path,
               const std::vector<std::uint8_t>& bytes) {
    auto bank = bank_from_bytes(bytes, BankFormat::Json);
    // Checked before any slot is touched: a bank that does not decode leaves the presets, names
    // and file copy as they were.
    if (!bank)
        return report(app, "Could not read " + path.filename().string() + ": " + bank.error(),
                      StatusTone::Failure);
    // Passing the names makes each slot take the file's name, an empty one included, in the same
    // undo step as the presets.
    replace_presets(app, whole_bank(bank->presets, &bank->names),
                    "Load " + path.filename().string());
    app.file_copy = bank->presets;
    report(app, "Loaded " + path.filename().string() + ". Write all to send it to the unit.",
           StatusTone::Success, "Loaded " + path.filename().string());
}

void load_from_picked(EditorApp& app, const FilePick& pick) {
    if (!pick) return report(app, "Could not read the file: " + pick.error(), StatusTone::Failure);
    if (!*pick) return;
    const auto bytes = read_whole_file(**pick);
    if (!bytes)
        return report(app, "Could not read the file: " + bytes.error(), StatusTone::Failure);

    // Any format other than JSON is read as the unit's messages.
    if (bank_format_of(**pick) == BankFormat::Json) return load_json(app, **pick, *bytes);

    SyxContents contents = parse_syx(*bytes);
    // Without a single accepted message the load stops here, before the bank is replaced.
    if (contents.accepted == 0)
        return report(app, "No Trigger Finger presets in that file.", StatusTone::Failure);

    // The names were those of the presets just replaced.
    static const SlotNames NO_NAMES{};
    // A null pointer would leave the old names standing; a pointer to empty names clears them.
    replace_presets(app, whole_bank(contents.presets, &NO_NAMES),
                    "Load " + (**pick).filename().string());
    app.file_copy = contents.presets;
    std::string text = "Loaded " + std::to_string(contents.accepted) + " messages";
    // With 158 accepted and 2 rejected the status reads "Loaded 158 messages, 2 with bad checksums
    // skipped", followed by the advice to write, and takes the Failure tone; the log gets the
    // shorter "158 messages, 2 skipped".
    if (contents.rejected != 0)
        text += ", " + std::to_string(contents.rejected) + " with bad checksums skipped";
    text += ". Write all to send them to the unit.";
    std::string line = "Loaded " + (**pick).filename().string() + " (" +
                       std::to_string(contents.accepted) + " messages";
    if (contents.rejected != 0) line += ", " + std::to_string(contents.rejected) + " skipped";
    report(app, std::move(text), contents.rejected == 0 ? StatusTone::Success : StatusTone::Failure,
           line + ")");
}

// A library question's answer: a path, or a word on the status line.
std::optional<std::filesystem::path> picked_path(EditorApp& app, const FilePick& pick) {
    if (!pick) {
        report(app, "The file dialog could not be shown: " + pick.error(), StatusTone::Failure);
        return std::nullopt;
    }
    // May still be empty: a pick without a path gives no report, and the caller sees the same
    // nullopt as after an error.
    return *pick;
}

} // namespace

// A chooser that answers at once is taken at once.
void ask_file(EditorApp& app, FileQuestion question, std::string_view suggested_name) {
    // One question at a time: a second request is ignored while the first awaits its answer, since
    // file_question holds only one.
    if (!app.files || app.file_question) return;
    app.files->ask(question, suggested_name);
    // Set before take_file_answer is called, which does nothing while no question is noted.
    app.file_question = question;
    take_file_answer(app);
}

void save_syx(EditorApp& app) {
    ask_file(app, FileQuestion::Save, SUGGESTED_SYX_NAME);
}

void load_syx(EditorApp& app) {
    ask_file(app, FileQuestion::Open, SUGGESTED_SYX_NAME);
}

void take_file_answer(EditorApp& app) {
    if (!app.files || !app.file_question) return;
    const std::optional<FilePick> pick = app.files->take_answer();
    // No answer yet: the question stays open for a later call.
    if (!pick) return;
    const FileQuestion question = *app.file_question;
    // Cleared before the answer is handled, so a new question can be asked from then on, whatever
    // the outcome.
    app.file_question.reset();
    switch (question) {
    case FileQuestion::Save: save_to_picked(app, *pick); break;
    case FileQuestion::Open: load_from_picked(app, *pick); break;
    case FileQuestion::ImportFolder:
        if (const auto path = picked_path(app, *pick)) import_into_library(app, *path);
        break;
    case FileQuestion::Export:
        // An export without a path, from an error or an empty pick, also drops library.exporting,
        // so that no export stays pending.
        if (const auto path = picked_path(app, *pick))
            export_from_library(app, *path);
        else
            app.library.exporting.reset();
        break;
    }
}

} // namespace padloom
