// JSON text (RFC 8259) read into a plain tree and strings written quoted: all
// a bank's text needs. Reading a whole bank takes a fraction of the time a
// general document library takes, and every refusal says where the text
// went wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace padloom::json {

enum class Kind { Null, Boolean, Integer, Fraction, Text, Array, Object };

struct Member;

struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    // A whole number (no fraction or exponent) that fits; a larger one is a Fraction.
    std::int64_t integer = 0;
    // Numbers as written, and a Text's decoded UTF-8.
    std::string text;
    std::vector<Value> items;    // an Array's
    std::vector<Member> members; // an Object's, in the text's order
};

struct Member {
    std::string name;
    Value value;
};

// Refuses anything that is not one JSON value, naming the line and column:
// "line 3, column 7: expected ',' or '}'". Nesting deeper than MAX_DEPTH is refused.
inline constexpr int MAX_DEPTH = 64;
tl::expected<Value, std::string> parse(std::string_view text);

// The member of that name, the last one when the text repeats it; null when
// absent or when `object` is no object.
const Value* find(const Value& object, std::string_view key);

// The value on one line as JSON text, numbers as they were written: for messages.
std::string shown(const Value& value);

// Length of the UTF-8 sequence that starts `text` at `at`; 0 when it is none
// (a stray byte, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t utf8_length(std::string_view text, std::size_t at);

// `text` in double quotes with what JSON must escape escaped; bytes that are
// not UTF-8 become U+FFFD, so the result always reads back.
std::string quoted(std::string_view text);

} // namespace padloom::json
