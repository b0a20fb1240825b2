// Names for the cases of parameterised tests, so that a failure in CTest's list
// says which case failed ("Faults/WriteFault.Reports/three_rejections") rather
// than showing a byte dump of the parameter.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace padloom::testing {

// Lower-case letters, digits and single underscores: what GoogleTest accepts
// in a test name, read as words.
inline std::string case_name(std::string_view text) {
    std::string name;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80) {
            name += static_cast<char>(std::tolower(byte));
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "empty" : name;
}

// Name generator for cases that carry their description in a `what` field.
struct NamedByWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return case_name(info.param.what);
    }
};

} // namespace padloom::testing
