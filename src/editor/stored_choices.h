// The user's choices kept in the settings, read from their stored texts.
#pragma once

#include <optional>
#include <string>

namespace padloom {

// The stored settings' texts: true without a stored value; otherwise true
// exactly when the text is "1".
bool c3_is_60_from(const std::optional<std::string>& stored);
// False without a stored value; otherwise true exactly when the text is "1".
bool select_by_touch_from(const std::optional<std::string>& stored);

} // namespace padloom
