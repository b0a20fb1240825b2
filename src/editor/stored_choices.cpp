/*
 * Translates choices to and from their stored texts; without a stored text, naming is C3 = 60 and
 * selecting by touch is off.
 */
#include "editor/stored_choices.h"

namespace padloom {

NoteNaming naming_from_stored(const std::optional<std::string>& stored) {
    return !stored || *stored == "1" ? NoteNaming::C3Is60 : NoteNaming::C4Is60;
}

std::string naming_to_stored(NoteNaming naming) {
    return naming == NoteNaming::C3Is60 ? "1" : "0";
}

bool select_by_touch_from(const std::optional<std::string>& stored) {
    return stored && *stored == "1";
}

} // namespace padloom
