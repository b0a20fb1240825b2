// Fitting a one-line text into a given width, as a plain function of a measure,
// so it is tested without fonts. Nothing here allocates: rows are drawn every frame.
#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace padloom {

inline constexpr std::string_view ELLIPSIS = "\u2026";

struct Elided {
    std::string_view head; // the start of the text that is shown
    bool cut = false;      // "…" follows the head
};

// The text itself when it fits `width`; otherwise its longest start (cut between
// characters, never inside one, and without trailing spaces) that fits with "…"
// after it; "…" alone when nothing more fits. `width_of(text)` measures a line;
// the toolkit does not kern, so a start and the "…" measure as their sum.
template <class Measure> Elided elide(std::string_view text, float width, Measure&& width_of) {
    if (width_of(text) <= width) return {text, false};
    const float room = width - width_of(ELLIPSIS);
    std::size_t end = text.size();
    while (end > 0) {
        --end;
        // Step back over UTF-8 continuation bytes to the start of the character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        std::string_view head = text.substr(0, end);
        // No space before the ellipsis.
        while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
        if (width_of(head) <= room) return {head, true};
    }
    return {{}, true};
}

// The shown line written into `buffer` (a head too long for it is cut between
// characters); the text itself, uncopied, when nothing was cut.
inline std::string_view shown_line(const Elided& line, std::span<char> buffer) {
    if (!line.cut) return line.head;
    std::size_t n = std::min(line.head.size(), buffer.size() - ELLIPSIS.size());
    while (n > 0 && n < line.head.size() &&
           (static_cast<unsigned char>(line.head[n]) & 0xC0) == 0x80)
        --n;
    // copy_n, not memcpy: an empty head may have no storage at all.
    std::copy_n(line.head.data(), n, buffer.data());
    std::copy_n(ELLIPSIS.data(), ELLIPSIS.size(), buffer.data() + n);
    return {buffer.data(), n + ELLIPSIS.size()};
}

} // namespace padloom
