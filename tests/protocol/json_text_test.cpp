// JSON text read strictly into a tree: what RFC 8259 allows reads, the rest is
// refused with the line and column where it went wrong, and quoted text
// always reads back.
#include "protocol/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace padloom::json {
namespace {

struct Reads {
    const char* name;
    std::string text;
    std::string shown; // the value read, shown again
};

TEST(JsonText, WhatTheStandardAllowsReads) {
    const Reads cases[] = {
        {"object in source order", " {\"b\": 1, \"a\": [true, false, null]}\n",
         "{\"b\":1,\"a\":[true,false,null]}"},
        {"empty containers", "[{}, [], \"\"]", "[{},[],\"\"]"},
        {"numbers as written", "[0, -0, 12, -7, 0.5, 1e2, 2E-3, 1.5e+10]",
         "[0,-0,12,-7,0.5,1e2,2E-3,1.5e+10]"},
        {"escapes", R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u2013")",
         "\"\\\"\\\\/\\b\\f\\n\\r\\tA\u00e9\u2013\""},
        {"a surrogate pair", R"("\ud83e\udd41")", "\"\U0001F941\""},
        {"UTF-8 as it is", "\"Sp\u00e9cial \u2013 \U0001F941\"",
         "\"Sp\u00e9cial \u2013 \U0001F941\""},
        {"a control character escaped", R"("\u0001")", "\"\\u0001\""},
        {"a byte-order mark first", "\xEF\xBB\xBF[1]", "[1]"},
        {"64 levels, shown cut", std::string(64, '[') + std::string(64, ']'),
         std::string(64, '[') + std::string(16, ']') + "\u2026"},
    };
    for (const Reads& c : cases) {
        const auto value = parse(c.text);
        // ASSERT ends the whole test at the first case that does not parse, because the next line
        // dereferences the value.
        ASSERT_TRUE(value) << c.name << ": " << value.error();
        EXPECT_EQ(shown(*value), c.shown) << c.name;
    }
}

// The spelling decides the kind, not the numeric value: 1.0 and 1e2 are fractions although both
// are whole. 9223372036854775807 is the largest signed 64-bit number, and one more falls back to
// Fraction.
TEST(JsonText, NumbersAreWholeOnlyWhenWrittenWholeAndInRange) {
    const auto value = parse("[36, -24, 1.0, 1e2, 9223372036854775807, 9223372036854775808]");
    ASSERT_TRUE(value);
    const auto& items = value->items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind, Kind::Integer);
    EXPECT_EQ(items[0].integer, 36);
    EXPECT_EQ(items[1].integer, -24);
    EXPECT_EQ(items[2].kind, Kind::Fraction);
    EXPECT_EQ(items[3].kind, Kind::Fraction);
    EXPECT_EQ(items[4].kind, Kind::Integer);
    EXPECT_EQ(items[5].kind, Kind::Fraction); // too large for a whole number: never wraps
}

TEST(JsonText, ARepeatedNameGivesItsLastValue) {
    const auto value = parse(R"({"note": 36, "note": 38})");
    ASSERT_TRUE(value);
    const Value* note = find(*value, "note");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->integer, 38);
    EXPECT_EQ(find(*value, "missing"), nullptr);
    // find also accepts a value without members, such as a default-built one, and answers with a
    // null pointer.
    EXPECT_EQ(find(Value{}, "note"), nullptr);
}

struct Refused {
    const char* name;
    std::string text;
    // Start of the expected message if it begins with "line", otherwise a piece that may stand
    // anywhere in it.
    std::string reason;
};

// Lines and columns count from 1, and the column is where reading stopped, which may be one past
// the end: the cut-short text has 11 characters and is refused at column 12. In 012 the 0 is
// already a complete value, so the 1 at column 2 counts as text after it. The two nesting cases
// sit just past the limit and far beyond it, so the depth check has to stop the reading early.
TEST(JsonText, AnythingElseIsRefusedWithWhereItWentWrong) {
    const Refused cases[] = {
        {"empty", "", "line 1, column 1: expected a value, the text ends"},
        {"only spaces", "  \n ", "line 2, column 2: expected a value, the text ends"},
        {"a missing comma", "{\n  \"a\": 1\n  \"b\": 2\n}",
         "line 3, column 3: expected ',' or '}'"},
        {"a trailing comma", "[1, 2,]", "line 1, column 7: expected a value"},
        {"a name without quotes", "{a: 1}", "line 1, column 2: expected a name in double quotes"},
        {"a missing colon", "{\"a\" 1}", "line 1, column 6: expected ':'"},
        {"cut short", "{\"a\": [1, 2", "line 1, column 12: expected ',' or ']'"},
        {"text after the value", "{} {}", "line 1, column 4: text after the value"},
        {"a leading zero", "012", "line 1, column 2: text after the value"},
        {"a bare minus", "-", "line 1, column 1: expected a value"},
        {"a dot without digits", "1.", "line 1, column 3: expected a digit after '.'"},
        {"an exponent without digits", "1e+", "line 1, column 4: expected a digit in the exponent"},
        {"a misspelt word", "[tru]", "line 1, column 2: expected a value"},
        {"a single-quoted text", "'a'", "line 1, column 1: expected a value"},
        {"an unclosed text", "\"abc", "line 1, column 5: a text without its closing quote"},
        {"a raw line break in a text", "\"a\nb\"", "line 1, column 3: a control character"},
        {"an unknown escape", R"("\x41")", "line 1, column 3: an unknown escape"},
        {"a short \\u", R"("\u12")", "line 1, column 6: expected four hexadecimal digits"},
        {"a lone low surrogate", R"("\udd41")", "line 1, column 8: a lone low surrogate"},
        {"a lone high surrogate", R"("\ud83e!")", "line 1, column 8: a high surrogate without"},
        {"bytes that are not UTF-8", "\"ab\xC3(\"", "line 1, column 4: bytes that are not UTF-8"},
        {"an overlong encoding", "\"\xC0\xAF\"", "line 1, column 2: bytes that are not UTF-8"},
        {"an encoded surrogate", "\"\xED\xA0\x80\"", "line 1, column 2: bytes that are not UTF-8"},
        {"65 levels", std::string(65, '[') + std::string(65, ']'),
         "line 1, column 65: nested deeper than 64 levels"},
        {"a million levels", std::string(1'000'000, '['), "nested deeper than 64 levels"},
    };
    for (const Refused& c : cases) {
        const auto value = parse(c.text);
        ASSERT_FALSE(value) << c.name;
        // Where, when the case says it; what, always.
        if (c.reason.rfind("line", 0) == 0) {
            EXPECT_EQ(value.error().substr(0, c.reason.size()), c.reason)
                << c.name << ": " << value.error();
        } else {
            EXPECT_NE(value.error().find(c.reason), std::string::npos)
                << c.name << ": " << value.error();
        }
    }
}

TEST(JsonText, QuotedTextAlwaysReadsBack) {
    // The last string is given its length, 12, because building it from the bare literal would
    // stop at the embedded nul.
    for (const std::string& text :
         {std::string("Live kit"), std::string("\"quoted\" \\ / \u2013"),
          std::string("tab\tnew line\n\x01\x7f"), std::string("nul \0 inside", 12)}) {
        const auto value = parse(json::quoted(text));
        ASSERT_TRUE(value) << value.error();
        EXPECT_EQ(value->text, text);
    }
    // Bytes that are not UTF-8 cannot be kept: each becomes U+FFFD.
    const auto value = parse(json::quoted("a\xFF"
                                          "b\xC3"));
    // The literal above is in two pieces because a hex escape takes every hex digit that follows,
    // so the b would otherwise join \xFF. The final \xC3 opens a two-byte sequence that never
    // continues, and it too becomes a single U+FFFD.
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(value->text, "a\uFFFDb\uFFFD");
}

TEST(JsonText, ALongValueIsShownCut) {
    const auto value = parse("[" + std::string(200, '1') + ", \"\u2013\u2013\u2013\"]");
    ASSERT_TRUE(value);
    const std::string text = shown(*value);
    // The limit is 80 bytes of text plus the ellipsis, which is three bytes in UTF-8. The 200
    // digits alone pass it, so the cut falls inside the number.
    EXPECT_LE(text.size(), 80u + 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "\u2026");
}

} // namespace
} // namespace padloom::json
