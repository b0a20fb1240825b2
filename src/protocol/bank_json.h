// Banks as JSON text ("padloom-bank"), for version control, scripts and the
// library: every field by the inspector's name, note names beside note
// numbers, kinds by their labels. `.syx` → JSON → `.syx` gives the same bytes.
// The format is documented in docs/bank-format.md.
#pragma once

#include "protocol/note_names.h"
#include "protocol/preset.h"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

inline constexpr int BANK_JSON_VERSION = 1;

// A slot's name holds at most this many bytes of UTF-8, wherever it is typed,
// read or kept.
inline constexpr std::size_t NAME_LIMIT = 48;

// `name` cut to NAME_LIMIT bytes, never inside a character, and without the
// spaces the cut leaves at its end: a library entry's name may be longer.
std::string name_within_limit(std::string_view name);

// The unit does not keep names: they travel with the bank in JSON only.
struct NamedBank {
    PresetBank presets = default_bank();
    std::array<std::string, PRESET_COUNT> names{};
    bool operator==(const NamedBank&) const = default;
};

// Two-space indented, keys in a fixed order, one trailing newline.
std::string bank_to_json(const NamedBank& bank, NoteNaming naming);
// The same text holding only the presets at `slots` (indices, in order): a
// file of fewer presets than a bank, such as one preset kept on its own.
std::string presets_to_json(const NamedBank& bank, std::span<const std::size_t> slots,
                            NoteNaming naming);

// One preset of the bank as the object that stands for it in the bank's text.
std::string preset_to_json(const NamedBank& bank, std::size_t index, NoteNaming naming);

// Refuses text that is not JSON, another format or version, a missing field, a
// value the unit's messages cannot carry, a preset number twice or a note name
// that is not its note's, naming the field's path:
// "presets[3].pads[4].note: 200 is not a note (0–127)". Presets land by their
// "preset" number. A value the messages carry is kept as it is, also where it
// lies outside the range the editor offers (see range_notes).
tl::expected<NamedBank, std::string> bank_from_json(std::string_view text);

// Every field whose value lies outside the range the editor offers, by its path
// in the bank's text, in the text's order:
// "presets[0].pressure: 32 is outside the range of a pressure setting (1–3); kept as it is".
std::vector<std::string> range_notes(const NamedBank& bank);

// The presets a text holds: all 16 of a bank, or from 1 to 15, each at the
// slot its "preset" number names (1–16, each once).
struct PresetsInJson {
    NamedBank bank;                 // those presets at their slots; the rest default
    std::vector<std::size_t> slots; // indices of the presets the text holds, ascending
};
tl::expected<PresetsInJson, std::string> presets_from_json(std::string_view text);

} // namespace padloom
