/*
 * Writes the bank to a picked file and loads presets from one, reporting each outcome except a
 * pick without a path. Loading decodes the file before it touches a slot, then goes one of two
 * ways: a whole bank replaces the presets and file_copy together, while a file of some presets
 * changes only the slots it fills. file_copy is what the quit question compares the bank with, so
 * it changes only after a save or a load went through.
 */
#include "editor/save_load.h"

#include "editor/preset_replacement.h"
#include "editor/preset_words.h"
#include "editor/reports.h"
#include "library/atomic_file.h"
#include "library/bank_files.h"
#include "protocol/syx_file.h"

#include <string>
#include <variant>
#include <vector>

namespace padloom {

void save_to_picked(EditorApp& app, const FilePick& pick) {
    if (!pick) return report(app, "Could not save: " + pick.error(), StatusTone::Failure);
    if (!*pick) return;
    const std::filesystem::path& path = **pick;
    // A .json file keeps the slots' names too; any other name gets the unit's messages.
    const bool json = bank_format_of(path) == BankFormat::Json;
    const std::vector<std::uint8_t> bytes =
        json ? bank_bytes(NamedBank{app.bank, app.slot_names}, BankFormat::Json, app.naming)
             : bank_to_syx(app.bank);
    const auto saved = replace_file(path, bytes);
    if (!saved) return report(app, "Could not save: " + saved.error(), StatusTone::Failure);
    // Set only after replace_file succeeded: a failed save must leave the edited presets counting
    // as unsaved.
    app.file_copy = app.bank;
    report(app, "Saved " + path.string(), StatusTone::Success, "Saved " + path.filename().string());
}

void load_from_picked(EditorApp& app, const FilePick& pick) {
    if (!pick) return report(app, "Could not read the file: " + pick.error(), StatusTone::Failure);
    if (!*pick) return;
    const std::filesystem::path& path = **pick;
    const std::string file = path.filename().string();
    const auto bytes = read_whole_file(path);
    if (!bytes)
        return report(app, "Could not read the file: " + bytes.error(), StatusTone::Failure);
    const bool json = bank_format_of(path) == BankFormat::Json;
    const auto contents = contents_from_bytes(*bytes, json ? BankFormat::Json : BankFormat::Syx);
    if (!contents) {
        // A JSON error gets the file's name in front; an error from the other format is shown as
        // it comes.
        if (json)
            return report(app, "Could not read " + file + ": " + contents.error(),
                          StatusTone::Failure);
        return report(app, contents.error(), StatusTone::Failure);
    }
    const NamedBank& bank = bank_of(*contents);
    const auto* some = std::get_if<SomePresets>(&*contents);
    std::vector<PresetReplacement> replacements;
    for (const std::size_t i : slots_of(*contents))
        replacements.push_back({i, bank.presets[i], bank.names[i]});

    if (some == nullptr) {
        replace_presets(app, replacements, "Load " + file);
        app.file_copy = bank.presets;
        if (json)
            return report(app, "Loaded " + file + ". Write all to send it to the unit.",
                          StatusTone::Success, "Loaded " + file);
        return report(app, "Loaded 160 messages. Write all to send them to the unit.",
                      StatusTone::Success, "Loaded " + file + " (160 messages)");
    }
    // A file of one preset goes into the selected slot; several go to their own.
    if (some->lone()) replacements.front().slot = app.selected_preset;
    // Collected after a lone preset was pointed at the selected slot, so the texts name where it
    // lands: with selected_preset 2, a file's preset 7 is reported as "preset 3".
    std::vector<std::size_t> slots;
    for (const PresetReplacement& r : replacements) slots.push_back(r.slot);
    const std::string where = presets_in_few_words(slots);
    // For several presets the slots are shortened: 0, 1, 2 and 4 give "Loaded presets 1–3, 5 of"
    // and the file's name.
    const std::string done =
        some->lone() ? "Loaded " + file + " into " + where : "Loaded " + where + " of " + file;
    replace_presets(app, replacements,
                    some->lone() ? "Load " + file + " into " + where
                                 : "Load " + where + " of " + file);
    // The file's copy is kept only where it is known: a slot not loaded is in
    // no file unless it was before.
    if (app.file_copy)
        for (const PresetReplacement& r : replacements) (*app.file_copy)[r.slot] = r.preset;
    std::string text = done + ".";
    for (const std::string& line : some->left_out) text += " " + line;
    // Copied before the advice to write is added, which goes on the status line alone.
    std::string log_text = text;
    text += some->lone() ? " Write preset to send it to the unit."
                         : " Write them to send them to the unit.";
    // Presets left out give the result the Failure tone, although the others were loaded.
    report(app, std::move(text), some->left_out.empty() ? StatusTone::Success : StatusTone::Failure,
           std::move(log_text));
}

} // namespace padloom
