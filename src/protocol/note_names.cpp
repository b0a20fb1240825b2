/*
 * Reads a typed note into its number from 0 to 127. parse_note trims the text and lets the first
 * character decide: a digit means a plain number, a letter A to G a name of letter, optional
 * accidental and octave. Both paths read their digits with whole_number, and the range is tested
 * on the finished number. Messages quote the trimmed text, and note_name supplies the ends of the
 * range.
 */
#include "protocol/note_names.h"

#include "protocol/labels.h"

#include <array>
#include <charconv>
#include <optional>

namespace padloom {

namespace {

constexpr int HIGHEST_NOTE = 127;
// The music signs, as pasted from elsewhere: U+266F and U+266D.
constexpr std::string_view SHARP_SIGN = "\u266F";
constexpr std::string_view FLAT_SIGN = "\u266D";

// Semitones above C of the natural notes, by letter A..G.
constexpr std::array<int, 7> LETTER_SEMITONES{9, 11, 0, 2, 4, 5, 7};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A whole decimal number, nothing else; absent when it has other characters.
std::optional<int> whole_number(std::string_view text, bool allow_sign) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    if (allow_sign && digits.front() == '-') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (!is_digit(c)) return std::nullopt;
    // Far outside any range; keeps from_chars away from overflow.
    if (digits.size() > 4) return text.front() == '-' ? -9999 : 9999;
    // from_chars gets the text with its minus sign, which it reads itself; digits served only for
    // the checks. They leave at most four digits, so nothing is left for it to fail on.
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

tl::unexpected<std::string> not_a_note(std::string_view text) {
    return tl::unexpected("Not a note: " + std::string(text));
}

// The ends are named under the caller's naming: C-2 to G8 for C3Is60, C-1 to G9 for C4Is60.
tl::unexpected<std::string> out_of_range(std::string_view text, NoteNaming naming) {
    return tl::unexpected("Out of range: " + std::string(text) + " (" + note_name(0, naming) +
                          "\u2013" + note_name(HIGHEST_NOTE, naming) + ")");
}

} // namespace

tl::expected<std::uint8_t, std::string> parse_note(std::string_view text, NoteNaming naming) {
    text = trimmed(text);
    if (text.empty()) return tl::unexpected(std::string("Type a note name or a number 0\u2013127"));

    if (is_digit(text.front())) {
        const std::optional<int> number = whole_number(text, false);
        if (!number) return not_a_note(text);
        if (*number > HIGHEST_NOTE) return out_of_range(text, naming);
        return static_cast<std::uint8_t>(*number);
    }

    const char letter = static_cast<char>(text.front() | 0x20); // ASCII lower case
    if (letter < 'a' || letter > 'g') return not_a_note(text);
    int semitone = LETTER_SEMITONES[static_cast<std::size_t>(letter - 'a')];
    // The first letter is always the note, so in bb2 the first b is B and the second the flat.
    std::string_view rest = text.substr(1);
    if (rest.starts_with('#') || rest.starts_with(SHARP_SIGN)) {
        ++semitone;
        rest.remove_prefix(rest.front() == '#' ? 1 : SHARP_SIGN.size());
    } else if (rest.starts_with('b') || rest.starts_with('B') || rest.starts_with(FLAT_SIGN)) {
        --semitone;
        rest.remove_prefix(rest.starts_with(FLAT_SIGN) ? FLAT_SIGN.size() : 1);
    }
    // The octave is required: "D#" alone names no note.
    const std::optional<int> octave = whole_number(rest, true);
    if (!octave) return not_a_note(text);
    const int lowest_octave = naming == NoteNaming::C3Is60 ? -2 : -1;
    // D#2 under C3Is60 gives (2 + 2) * 12 + 3 = 51. An accidental can push semitone to -1 or 12,
    // and the sum carries that into the neighbouring octave: Cb3 is 59, the same as B2. Cb in the
    // lowest octave gives -1, which the next test refuses.
    const int number = (*octave - lowest_octave) * 12 + semitone;
    if (number < 0 || number > HIGHEST_NOTE) return out_of_range(text, naming);
    return static_cast<std::uint8_t>(number);
}

} // namespace padloom
