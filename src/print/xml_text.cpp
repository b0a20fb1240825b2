/*
 * Repairs text to whole UTF-8 and escapes it for XML; xml_text repairs first, so its loop can test
 * for whole three-byte sequences.
 */
#include "print/xml_text.h"

#include "protocol/json_text.h"

namespace padloom {

std::string whole_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = json::utf8_length(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so two bad bytes in a row become two replacement
            // characters.
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string xml_text(std::string_view text) {
    const std::string whole = whole_utf8(text);
    std::string out;
    for (std::size_t at = 0; at < whole.size(); ++at) {
        const char c = whole[at];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default: {
            const std::string_view rest = std::string_view(whole).substr(at);
            if (rest.starts_with("\xEF\xBF\xBE") || rest.starts_with("\xEF\xBF\xBF")) {
                out += ' ';
                // The loop's own ++at passes the third byte.
                at += 2;
            } else {
                // Tab stays, but a line break becomes a space. Without the cast, bytes from 0x80
                // could be negative and be taken for control characters.
                out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? ' ' : c;
            }
        }
        }
    }
    return out;
}

} // namespace padloom
