// Comparing the words a user types (file endings, paper names) in any case.
#pragma once

#include <string_view>

namespace padloom {

bool same_in_any_case(std::string_view a, std::string_view b);
bool ends_in_any_case(std::string_view text, std::string_view ending);

} // namespace padloom
