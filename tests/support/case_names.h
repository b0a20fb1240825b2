// Names for the cases of parameterised tests, so that a failure in CTest's list
// says which case failed ("Faults/WriteFault.EndsWithOneErrorNamingThePreset/silent")
// instead of showing a byte dump of the parameter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace padloom::case_names {

inline bool kept(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The words of a description joined by single underscores, the only other
// character GoogleTest accepts in a name: "gives up, then" -> "gives_up_then".
inline std::string from_words(std::string_view text) {
    std::string name;
    for (const char c : text) {
        if (kept(c)) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}

// Every character kept apart, for texts whose spacing and bytes are the point
// of the case: a space or a sign becomes '_', a byte beyond ASCII its hex code.
inline std::string spelled(std::string_view text) {
    constexpr char HEX[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (kept(c)) {
            name += c;
        } else if (byte >= 0x80) {
            name += {'x', HEX[byte >> 4], HEX[byte & 0xF]};
        } else {
            name += '_';
        }
    }
    return name.empty() ? "empty" : name;
}

// Name generator for cases that carry their description in a `what` field.
struct ByWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return from_words(info.param.what);
    }
};

} // namespace padloom::case_names
