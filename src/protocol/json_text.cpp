/*
 * Turns JSON text into a tree of Value nodes, and values and strings back into JSON text. parse
 * runs a Reader, which walks one cursor over the text by recursive descent and stops at the first
 * refusal; only then does parse work out line and column from the byte offset. find looks a name
 * up in the finished tree, and shown prints a value through append_shown. Both directions rely on
 * utf8_length: the reader refuses malformed bytes with it, quoted replaces them.
 */
#include "protocol/json_text.h"

#include <algorithm>
#include <charconv>

namespace padloom::json {

// Declared in the header: the writers of other files check their text with it.
std::size_t utf8_length(std::string_view text, std::size_t at) {
    // Reads past the end give 0, which is no continuation byte, so a sequence cut off by the end
    // of the text fails the checks below. `at` itself must lie inside the text: at the end, the 0
    // would count as one ASCII byte.
    const auto byte = [&](std::size_t k) {
        return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    const unsigned first = byte(0);
    const auto follows = [&](std::size_t k, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(k) >= low && byte(k) <= high;
    };
    if (first < 0x80) return 1;
    // C0 and C1 could only begin overlong forms of ASCII, so the two-byte leads start at C2.
    if (first >= 0xC2 && first <= 0xDF) return follows(1) ? 2 : 0;
    if (first >= 0xE0 && first <= 0xEF) {
        // E0 followed by less than A0 would spell a code below U+0800, which fits in two bytes; ED
        // followed by more than 9F would spell a surrogate.
        const unsigned low = first == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = first == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2) ? 3 : 0;
    }
    if (first >= 0xF0 && first <= 0xF4) {
        // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
        const unsigned low = first == 0xF0 ? 0x90 : 0x80;
        const unsigned high = first == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

namespace {

// Expects a code that is no surrogate and at most 0x10FFFF, which escape ensures. The lead byte
// takes the top bits and each later byte six more: 0xE9 becomes C3 A9, from 0xE9 >> 6 = 3 and 0xE9
// & 0x3F = 0x29.
void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

struct Refusal {
    std::size_t at;
    std::string what;
};

// A reading method that succeeds leaves the cursor just behind its piece. One that fails returns
// false with refusal_ set, and its callers pass that false straight up, so the first refusal is
// the one reported.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    tl::expected<Value, Refusal> document() {
        // A byte-order mark, as some editors write, is no part of the value.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") at_ = 3;
        Value root;
        if (!value(root, 0)) return tl::unexpected(std::move(refusal_));
        skip_space();
        // A value can end early, as 0 does in 012 or null in nullx; at the top level the rest is
        // caught here.
        if (at_ < text_.size()) return tl::unexpected(Refusal{at_, "text after the value"});
        return root;
    }

  private:
    // Takes the cursor as the place of the error, so at_ must be on the offending character before
    // the call.
    bool refuse(std::string what) {
        refusal_ = {at_, std::move(what)};
        return false;
    }
    bool at_end() const { return at_ >= text_.size(); }
    // The 0 given at the end matches none of the characters tested for, so callers can compare
    // without asking at_end first.
    char peek() const { return at_end() ? '\0' : text_[at_]; }
    void skip_space() {
        while (!at_end() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' ||
                             text_[at_] == '\t'))
            ++at_;
    }

    // Expects a fresh Value: null sets nothing and false only the kind, relying on the member
    // initialisers. depth counts the arrays and objects already open around this value.
    bool value(Value& out, int depth) {
        skip_space();
        if (at_end()) return refuse("expected a value, the text ends");
        switch (peek()) {
        case '{':
            return object(out, depth + 1);
        case '[':
            return array(out, depth + 1);
        case '"':
            out.kind = Kind::Text;
            return string(out.text);
        case 't':
            out.kind = Kind::Boolean;
            out.boolean = true;
            return word("true");
        case 'f':
            out.kind = Kind::Boolean;
            return word("false");
        case 'n':
            return word("null");
        default:
            return number(out);
        }
    }

    bool word(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected) return refuse("expected a value");
        at_ += expected.size();
        return true;
    }

    bool object(Value& out, int depth) {
        // The outermost object or array has depth 1, so 64 levels pass and the 65th is refused.
        // This bounds the recursion here and in append_shown. The number in the message is written
        // out and must follow MAX_DEPTH.
        if (depth > MAX_DEPTH) return refuse("nested deeper than 64 levels");
        out.kind = Kind::Object;
        out.members.reserve(8); // a bank's objects have 6 to 8 fields
        ++at_;
        skip_space();
        if (peek() == '}') {
            ++at_;
            return true;
        }
        while (true) {
            skip_space();
            // After a comma a name must follow, so {"a":1,} is refused at the closing brace.
            if (peek() != '"') return refuse("expected a name in double quotes");
            // The reference stays good during the nested value call, which fills member.value and
            // never grows out.members. Repeated names are all kept; find picks between them.
            auto& member = out.members.emplace_back();
            if (!string(member.name)) return false;
            skip_space();
            if (peek() != ':') return refuse("expected ':'");
            ++at_;
            if (!value(member.value, depth)) return false;
            skip_space();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() == '}') {
                ++at_;
                return true;
            }
            return refuse("expected ',' or '}'");
        }
    }

    bool array(Value& out, int depth) {
        if (depth > MAX_DEPTH) return refuse("nested deeper than 64 levels");
        out.kind = Kind::Array;
        ++at_;
        skip_space();
        if (peek() == ']') {
            ++at_;
            return true;
        }
        while (true) {
            if (!value(out.items.emplace_back(), depth)) return false;
            skip_space();
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() == ']') {
                ++at_;
                return true;
            }
            return refuse("expected ',' or ']'");
        }
    }

    std::size_t digits() {
        const std::size_t start = at_;
        while (!at_end() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
        return at_ - start;
    }

    bool number(Value& out) {
        const std::size_t start = at_;
        if (peek() == '-') ++at_;
        // A leading 0 stands alone in JSON: 012 ends after the 0, and the caller refuses the
        // remaining 12.
        if (peek() == '0') {
            ++at_;
        } else if (digits() == 0) {
            // Back to the sign, so that a lone minus is reported where it starts.
            at_ = start;
            return refuse("expected a value");
        }
        bool whole = true;
        if (peek() == '.') {
            ++at_;
            if (digits() == 0) return refuse("expected a digit after '.'");
            whole = false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++at_;
            if (peek() == '+' || peek() == '-') ++at_;
            if (digits() == 0) return refuse("expected a digit in the exponent");
            whole = false;
        }
        out.text.assign(text_.substr(start, at_ - start));
        out.kind = Kind::Fraction;
        if (whole) {
            const char* first = text_.data() + start;
            const char* last = text_.data() + at_;
            // On overflow from_chars reports an error and leaves integer untouched, so
            // 9223372036854775808, one above the largest int64, stays a Fraction with integer 0.
            const auto [end, error] = std::from_chars(first, last, out.integer);
            if (error == std::errc{} && end == last) out.kind = Kind::Integer;
        }
        return true;
    }

    // Takes exactly four digits, each shifting the earlier ones up by four bits: 00e9 gives 0xE9.
    // The cursor stops on the first wrong character, where the refusal then points.
    bool hex4(std::uint32_t& code) {
        code = 0;
        for (int k = 0; k < 4; ++k, ++at_) {
            const char c = peek();
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return refuse("expected four hexadecimal digits");
        }
        return true;
    }

    bool escape(std::string& out) {
        ++at_; // the backslash
        const char c = peek();
        ++at_;
        switch (c) {
        case '"':
        case '\\':
        case '/':
            out += c;
            return true;
        case 'b':
            out += '\b';
            return true;
        case 'f':
            out += '\f';
            return true;
        case 'n':
            out += '\n';
            return true;
        case 'r':
            out += '\r';
            return true;
        case 't':
            out += '\t';
            return true;
        case 'u':
            break;
        default:
            // Back onto the unknown character, so the refusal points at it; after a backslash that
            // ends the text, this returns the cursor to the end.
            --at_;
            return refuse("an unknown escape");
        }
        std::uint32_t code = 0;
        if (!hex4(code)) return false;
        // Half a surrogate pair has no UTF-8 form; append_utf8 would turn it into bytes that
        // utf8_length rejects.
        if (code >= 0xDC00 && code <= 0xDFFF) return refuse("a lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (peek() != '\\' || at_ + 1 >= text_.size() || text_[at_ + 1] != 'u')
                return refuse("a high surrogate without its pair");
            at_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return refuse("a high surrogate without its pair");
            // Each half carries ten bits, the high half the upper ten: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, code);
        return true;
    }

    bool string(std::string& out) {
        ++at_; // the opening quote
        while (true) {
            // Plain bytes up to the next quote, backslash or control character in one go.
            const std::size_t start = at_;
            while (!at_end()) {
                const auto c = static_cast<unsigned char>(text_[at_]);
                if (c == '"' || c == '\\' || c < 0x20) break;
                if (c < 0x80) {
                    ++at_;
                    continue;
                }
                const std::size_t length = utf8_length(text_, at_);
                if (length == 0) {
                    out.append(text_.substr(start, at_ - start));
                    return refuse("bytes that are not UTF-8");
                }
                at_ += length;
            }
            out.append(text_.substr(start, at_ - start));
            if (at_end()) return refuse("a text without its closing quote");
            // The run ended at a quote, a backslash or a byte below 0x20, so once the first two
            // are ruled out only a control character is left.
            const char c = text_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c != '\\') return refuse("a control character inside a text");
            if (!escape(out)) return false;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    Refusal refusal_;
};

// Texts and names go through quoted, so line breaks in them come out as escapes and the result
// stays on one line.
void append_shown(std::string& out, const Value& value) {
    switch (value.kind) {
    case Kind::Null:
        out += "null";
        return;
    case Kind::Boolean:
        out += value.boolean ? "true" : "false";
        return;
    case Kind::Integer:
    case Kind::Fraction:
        out += value.text;
        return;
    case Kind::Text:
        out += quoted(value.text);
        return;
    case Kind::Array:
        out += '[';
        for (std::size_t k = 0; k < value.items.size(); ++k) {
            if (k > 0) out += ',';
            append_shown(out, value.items[k]);
        }
        out += ']';
        return;
    case Kind::Object:
        out += '{';
        for (std::size_t k = 0; k < value.members.size(); ++k) {
            if (k > 0) out += ',';
            out += quoted(value.members[k].name);
            out += ':';
            append_shown(out, value.members[k].value);
        }
        out += '}';
        return;
    }
}

} // namespace

tl::expected<Value, std::string> parse(std::string_view text) {
    auto read = Reader(text).document();
    if (read) return std::move(*read);
    const std::size_t at = std::min(read.error().at, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    // Columns count bytes from 1, not characters. If a line break is at offset 1 and the refusal
    // at offset 8, the line starts at 2 and the column is 8 - 2 + 1 = 7.
    const std::size_t column = at - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return tl::unexpected("line " + std::to_string(line) + ", column " + std::to_string(column) +
                          ": " + read.error().what);
}

const Value* find(const Value& object, std::string_view key) {
    // Searched from the back, so the last of repeated names wins. The pointer leads into `object`
    // and is good only while that stays alive and unchanged.
    for (auto member = object.members.rbegin(); member != object.members.rend(); ++member)
        if (member->name == key) return &member->value;
    return nullptr;
}

std::string shown(const Value& value) {
    // A message names a value; a whole preset in one would drown it.
    constexpr std::size_t LONGEST = 80;
    std::string out;
    append_shown(out, value);
    if (out.size() <= LONGEST) return out;
    // out is longer than 80 bytes here, so out[cut] exists. If it is a continuation byte, cutting
    // there would split a character: with a two-byte one at 79 and 80, cut moves back to 79 and
    // drops it whole.
    std::size_t cut = LONGEST;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    return out + "\u2026";
}

std::string quoted(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const std::size_t length = utf8_length(text, at);
            if (length == 0) {
                // One bad byte is replaced at a time, so a three-byte character cut after its
                // second byte gives two replacement characters, and valid text behind it is kept.
                out += "\xEF\xBF\xBD"; // U+FFFD, the replacement character
                ++at;
            } else {
                out.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        ++at;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // Control characters without a short escape take the four-digit form, whose first two
            // digits are 00 below 0x20: 0x1F ends in 001f. Other ASCII, the slash and 0x7F
            // included, goes through as it is.
            if (c < 0x20) {
                out += '\\';
                out += 'u';
                out += "00";
                out += HEX[c >> 4];
                out += HEX[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

} // namespace padloom::json
