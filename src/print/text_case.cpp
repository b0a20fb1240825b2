/*
 * Compares texts byte by byte, with letter case folded by the C library's tolower.
 */
#include "print/text_case.h"

#include <algorithm>
#include <cctype>

namespace padloom {

bool same_in_any_case(std::string_view a, std::string_view b) {
    // Unsigned parameters, because std::tolower is not defined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

bool ends_in_any_case(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           same_in_any_case(text.substr(text.size() - ending.size()), ending);
}

} // namespace padloom
