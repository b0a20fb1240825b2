/*
 * Puts presets into slots as one undo step: take a snapshot, replace, settle the marks, then
 * record the step against that snapshot. whole_bank builds the list of replacements for a complete
 * bank.
 */
#include "editor/preset_replacement.h"

#include "editor/slot_names.h"
#include "editor/undo_history.h"
#include "editor/unit_copy.h"

namespace padloom {

bool replace_presets(EditorApp& app, std::span<const PresetReplacement> replacements,
                     std::string label) {
    // Taken before the first slot changes; record_step needs the state from before the
    // replacements to tell whether anything changed.
    const EditorSnapshot before = snapshot(app);
    for (const PresetReplacement& r : replacements) {
        if (r.slot >= PRESET_COUNT) continue;
        app.bank[r.slot] = r.preset;
        if (r.name) app.slot_names[r.slot] = clean_slot_name(*r.name);
        app.unwritten[r.slot] = true; // changed here: the rule unmarks what the unit holds
    }
    app.bank_loaded = true;
    settle_marks(app);
    return record_step(app, before, std::move(label));
}

std::vector<PresetReplacement> whole_bank(const PresetBank& bank, const SlotNames* names) {
    std::vector<PresetReplacement> all;
    all.reserve(PRESET_COUNT);
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        all.push_back({i, bank[i], names ? std::optional<std::string>((*names)[i]) : std::nullopt});
    return all;
}

} // namespace padloom
