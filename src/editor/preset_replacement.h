// Presets put into the window's slots from elsewhere: read from the unit,
// loaded from a file, opened or restored from the library, put into a slot,
// the drum kit, a copy. Every such path goes through replace_presets, so each
// is one undo step under its own name, whichever frame it lands in (a file
// dialog or the library answers frames after it was asked), and the marks
// follow the one rule of the unit's copy.
#pragma once

#include "editor/editor_state.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace padloom {

struct PresetReplacement {
    std::size_t slot = 0;
    Preset preset;
    // The slot's name from the source; none leaves the slot's name as it is.
    std::optional<std::string> name;
};

// Puts each preset into its slot (slots out of range are skipped) and records
// one undo step named `label` that takes them all back; nothing is recorded
// when nothing changed. The replaced presets count as changed here and the
// rule of the unit's copy decides their marks (a read remembers the unit's
// bank before it comes here). Changes the panels made earlier in the same
// frame stay a step of their own. True when anything changed.
bool replace_presets(EditorApp& app, std::span<const PresetReplacement> replacements,
                     std::string label);

// All 16 presets of `bank`, with `names` where given.
std::vector<PresetReplacement> whole_bank(const PresetBank& bank, const SlotNames* names = nullptr);

} // namespace padloom
