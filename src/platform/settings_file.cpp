/*
 * Turns the stored settings into text and back, and moves that text to and from the disk. One
 * table, KEYS, pairs each key's reader with its writer, so both directions go through the same
 * list. Reading cuts the text into lines, follows which section it is in and hands each key=value
 * line to the table; a value that fails its check becomes an unset optional, not an error. Callers
 * supply the default for whatever is unset. File failures are reported on standard error and never
 * stop the program.
 */
#include "library/atomic_file.h"
#include "platform/settings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace padloom {

namespace {

constexpr std::string_view SECTION = "[Padloom][Settings]";
constexpr int MAX_WINDOW_SIDE = 32768;
constexpr float MAX_PANEL_WIDTH = 1e5f;
constexpr float MIN_VIEW_SCALE = 0.75f;
constexpr float MAX_VIEW_SCALE = 2.0f;

// The whole of `text` as one number, nothing before or after it.
template <class Number> std::optional<Number> whole_number(std::string_view text) {
    // from_chars skips no leading space and takes no plus sign, so " 12" and "+12" are refused, as
    // is "12px", where it stops before the end. A number too large for the type comes back as an
    // error.
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

// Takes exactly four numbers in the order x, y, width, height, as in "40,30,1180,760". The first
// three must end at a comma; the last takes all that is left, so a fifth number leaves "760,5" for
// whole_number, which refuses it.
std::optional<WindowGeometry> parse_geometry(std::string_view text) {
    std::array<int, 4> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::size_t comma = i + 1 < numbers.size() ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const auto number = whole_number<int>(text.substr(0, comma));
        if (!number) return std::nullopt;
        numbers[i] = *number;
        // For the last number comma is the text's size, and comma + 1 would reach past the end;
        // the minimum stops there.
        text.remove_prefix(std::min(comma + 1, text.size()));
    }
    const WindowGeometry g{numbers[0], numbers[1], numbers[2], numbers[3]};
    // Compared without negating: the most negative int has no positive counterpart.
    auto within = [](int value, int low) { return value >= low && value <= MAX_WINDOW_SIDE; };
    // Width and height must be at least 1, but x and y may be negative, since a monitor can lie
    // left of or above the primary one.
    if (!within(g.width, 1) || !within(g.height, 1) || !within(g.x, -MAX_WINDOW_SIDE) ||
        !within(g.y, -MAX_WINDOW_SIDE))
        return std::nullopt;
    return g;
}

std::optional<float> parse_bounded(std::string_view text, float low, float high) {
    const auto value = whole_number<float>(text);
    // from_chars also accepts "nan" and "inf". A NaN is neither below low nor above high, so the
    // two comparisons alone would let it through.
    if (!value || !std::isfinite(*value) || *value < low || *value > high) return std::nullopt;
    return value;
}

// Printable text only: a value with control bytes in it was not written by us.
std::optional<std::string> parse_text(std::string_view text) {
    // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 text, would be
    // negative and be taken for control bytes.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    return std::string(text);
}

std::string format(const char* pattern, double value) {
    std::array<char, 32> buffer{};
    std::snprintf(buffer.data(), buffer.size(), pattern, value);
    return buffer.data();
}

// One line per key. A value that fails its check leaves the key unset, so a later
// good line of the same key still counts and a later bad one resets it.
struct Key {
    std::string_view name;
    void (*read)(StoredSettings&, std::string_view);
    std::optional<std::string> (*write)(const StoredSettings&);
};

// The order here is the order of the lines in the file. The text keys are checked by parse_text on
// writing too, so a value holding a newline is left out instead of adding a line of its own.
constexpr std::array<Key, 5> KEYS{{
    {"c3_is_60", [](StoredSettings& s, std::string_view v) { s.naming = parse_text(v); },
     [](const StoredSettings& s) { return s.naming ? parse_text(*s.naming) : std::nullopt; }},
    {"select_by_touch",
     [](StoredSettings& s, std::string_view v) { s.select_by_touch = parse_text(v); },
     [](const StoredSettings& s) {
         return s.select_by_touch ? parse_text(*s.select_by_touch) : std::nullopt;
     }},
    {"window", [](StoredSettings& s, std::string_view v) { s.window = parse_geometry(v); },
     [](const StoredSettings& s) -> std::optional<std::string> {
         if (!s.window) return std::nullopt;
         const WindowGeometry& g = *s.window;
         return std::to_string(g.x) + ',' + std::to_string(g.y) + ',' + std::to_string(g.width) +
                ',' + std::to_string(g.height);
     }},
    {"right_panel_width",
     [](StoredSettings& s, std::string_view v) {
         s.right_panel_width = parse_bounded(v, 0.0f, MAX_PANEL_WIDTH);
     },
     [](const StoredSettings& s) -> std::optional<std::string> {
         if (!s.right_panel_width) return std::nullopt;
         // One decimal is kept, so 312.46 is stored as 312.5.
         return format("%.1f", static_cast<double>(*s.right_panel_width));
     }},
    {"view_scale",
     [](StoredSettings& s, std::string_view v) {
         s.view_scale = parse_bounded(v, MIN_VIEW_SCALE, MAX_VIEW_SCALE);
     },
     [](const StoredSettings& s) -> std::optional<std::string> {
         if (!s.view_scale) return std::nullopt;
         return format("%.2f", static_cast<double>(*s.view_scale));
     }},
}};

void read_line(StoredSettings& settings, std::string_view line) {
    // Only the first '=' divides the line, so a value may contain more of them. The key must match
    // exactly: "window =1,2,3,4" has the key "window " and is ignored.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = line.substr(0, equals);
    for (const Key& known : KEYS)
        if (known.name == key) known.read(settings, line.substr(equals + 1));
}

} // namespace

StoredSettings parse_settings(std::string_view text) {
    StoredSettings settings;
    bool in_section = false;
    while (!text.empty()) {
        // A last line without a newline gives npos, which the minimum turns into the end of the
        // text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Files with CRLF line ends read the same; left in place, the '\r' would spoil the section
        // name and every value.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Any line starting with '[' opens or closes the section, so keys under another heading
        // are skipped, and a second heading of ours resumes reading into the same settings.
        if (!line.empty() && line.front() == '[')
            in_section = line == SECTION;
        else if (in_section)
            read_line(settings, line);
    }
    return settings;
}

// An unset value gets no line, so settings with nothing set give the heading alone, which reads
// back as all defaults.
std::string settings_text(const StoredSettings& settings) {
    std::string text(SECTION);
    text += '\n';
    for (const Key& key : KEYS) {
        if (const std::optional<std::string> value = key.write(settings)) {
            text += key.name;
            text += '=';
            text += *value;
            text += '\n';
        }
    }
    return text;
}

StoredSettings load_settings_file(const std::filesystem::path& file) {
    const auto bytes = read_whole_file(file, MAX_SETTINGS_BYTES);
    if (!bytes) {
        // A first start has no file; anything else is worth a note.
        std::error_code ignored;
        if (std::filesystem::exists(file, ignored))
            std::fprintf(stderr, "padloom: settings not read (%s); using the defaults\n",
                         bytes.error().c_str());
        return {};
    }
    // The view lasts only as long as bytes; parsing copies the texts it keeps into strings of
    // their own.
    return parse_settings(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool write_settings_file(const std::filesystem::path& file, const StoredSettings& settings) {
    // A folder that cannot be made is not reported here; the result of the write below decides.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    const std::string text = settings_text(settings);
    const auto written = replace_file(
        file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!written) {
        std::fprintf(stderr, "padloom: settings not saved to %s: %s\n", file.string().c_str(),
                     written.error().c_str());
        return false;
    }
    return true;
}

} // namespace padloom
