// The user's choices kept in the settings, read from their stored texts.
#pragma once

#include "protocol/note_names.h"

#include <optional>
#include <string>

namespace padloom {

// The stored settings' texts: C3 = 60 without a stored value; otherwise C3 = 60
// exactly when the text is "1".
NoteNaming naming_from_stored(const std::optional<std::string>& stored);
// The text naming_from_stored reads back: "1" for C3 = 60, "0" for C4 = 60.
std::string naming_to_stored(NoteNaming naming);
// False without a stored value; otherwise true exactly when the text is "1".
bool select_by_touch_from(const std::optional<std::string>& stored);

} // namespace padloom
