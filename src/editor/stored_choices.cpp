#include "editor/stored_choices.h"

namespace padloom {

bool c3_is_60_from(const std::optional<std::string>& stored) {
    return !stored || *stored == "1";
}

bool select_by_touch_from(const std::optional<std::string>& stored) {
    return stored && *stored == "1";
}

} // namespace padloom
