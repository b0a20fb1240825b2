// Number fields that are dragged or typed into. A click without dragging turns
// the field into a text box holding the value; Return or leaving the box
// commits, Escape puts the old value back. Typed text is read whole: a text the
// field cannot take changes nothing, and the reason shows beside the field, in
// coral, for a few seconds.
#pragma once

#include "protocol/note_names.h"

#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace padloom {

// How long a refusal stays beside its field.
inline constexpr double REFUSAL_SECONDS = 4.0;

// What a field accepts when typed into.
struct EntryRule {
    int min = 0;
    int max = 127;
    bool note_names = false; // also "D#2", "Eb2" ... under the naming below
    NoteNaming naming = NoteNaming::C3Is60;
};

// The number `text` stands for under `rule`, or the reason it is refused ("Not a
// number: 1x", "Not a note: D#", "Out of range: G8 (C-2\u2013E7)"). A plain
// number past either end of the range is held at that end; a note outside it is
// refused, since it names a different pitch than the one played.
tl::expected<int, std::string> read_entry(std::string_view text, const EntryRule& rule);

// A number field's text box is open: what is typed goes to that field, so
// nothing may move the editor away from it meanwhile.
bool typing_open();
// The number being typed goes in when its field is next drawn, as with Return.
void end_typing();

// The field itself; `id` is its fixed identifier, `name` the name it is exposed
// under. Returns whether the user changed `value` in this frame; drawing,
// hovering and opening the text box never do, and a stored value outside the
// rule's range is shown and kept as it is. Draws, on the same line after the
// field, a refusal while one is shown; else "outside 1–3" for such a value
// (exposed as a "range"), else `beside` when not empty (a note's name).
bool entry_field(const char* id, int& value, const EntryRule& rule, std::string_view name,
                 std::string_view beside = {});

} // namespace padloom
