/*
 * Builds the texts shown for codes and the ordered lists of choices made from them. The lists of
 * byte codes pass a label function to options_for or append_range, so a choice reads the same as
 * the label of its code; naming_options pairs its two values with naming_label directly. The label
 * functions for byte codes give some text for every byte, also for codes that no list offers.
 */
#include "labels.h"
#include "preset.h"

namespace padloom {

namespace {

constexpr std::uint8_t FIRST_FUNCTION_KIND = 128;
constexpr std::uint8_t LAST_FUNCTION_KIND = 144;

std::string numbered(std::string_view prefix, int number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

template <class Label>
std::vector<Option<std::uint8_t>> options_for(std::initializer_list<int> values, Label label) {
    std::vector<Option<std::uint8_t>> options;
    options.reserve(values.size());
    for (int value : values) {
        const auto code = static_cast<std::uint8_t>(value);
        options.push_back({code, label(code)});
    }
    return options;
}

// Both ends are included. The counter is an int, so even a range ending at 255 would stop, where a
// uint8_t would wrap to 0.
template <class Label>
void append_range(std::vector<Option<std::uint8_t>>& options, int first, int last, Label label) {
    for (int value = first; value <= last; ++value) {
        const auto code = static_cast<std::uint8_t>(value);
        options.push_back({code, label(code)});
    }
}

} // namespace

std::string send_label(std::uint8_t kind) {
    if (kind <= 127) return numbered("CC ", kind);
    // The table is indexed by position, not searched by its code field, so its entries must stay
    // in order without gaps: 131 takes entry 3, "Ch. pressure".
    if (kind >= FIRST_FUNCTION_KIND && kind <= LAST_FUNCTION_KIND) {
        return std::string(FUNCTION_KINDS[kind - FIRST_FUNCTION_KIND].label);
    }
    if (kind == KIND_OFF) return "Off";
    return numbered("Type ", kind);
}

std::string pad_mode_label(std::uint8_t kind) {
    switch (kind) {
    case KIND_NOTE:
        return "Note";
    case KIND_NOTE_TOGGLE:
        return "Note toggle";
    case KIND_OFF:
        return "Off";
    default:
        return "Other";
    }
}

std::string channel_label(std::uint8_t channel) {
    if (channel == 0) return "Global";
    return numbered("Ch ", channel);
}

std::string preset_channel_label(std::uint8_t channel) {
    return numbered("Ch ", channel);
}

// The known codes skip 3, which shows as a question mark, as 0 does.
std::string velocity_mode_label(std::uint8_t mode) {
    switch (mode) {
    case 1:
        return "Off";
    case 2:
        return "Full";
    case 4:
        return "Lock";
    default:
        return "?";
    }
}

std::string naming_label(NoteNaming naming, bool short_form) {
    const bool c3 = naming == NoteNaming::C3Is60;
    if (short_form) return c3 ? "C3 = 60" : "C4 = 60";
    return c3 ? "C3 = 60 (unit's display)" : "C4 = 60 (sampler)";
}

std::string note_name(std::uint8_t note, NoteNaming naming) {
    // Note 60 gives 60 / 12 = 5, so taking off 2 makes it C3 and taking off 1 makes it C4. The
    // lowest octaves come out negative, as in C-2, a form parse_note reads back.
    const int octave = note / 12 - (naming == NoteNaming::C3Is60 ? 2 : 1);
    std::string name(NOTE_NAMES[note % 12]);
    name += std::to_string(octave);
    return name;
}

// Off comes first, then 128 controllers and 17 function kinds: 146 choices.
std::vector<Option<std::uint8_t>> send_options() {
    auto options = options_for({KIND_OFF}, send_label);
    append_range(options, 0, 127, send_label);
    append_range(options, FIRST_FUNCTION_KIND, LAST_FUNCTION_KIND, send_label);
    return options;
}

std::vector<Option<std::uint8_t>> pad_mode_options() {
    return options_for({KIND_NOTE, KIND_NOTE_TOGGLE, KIND_OFF}, pad_mode_label);
}

std::vector<Option<std::uint8_t>> channel_options() {
    auto options = options_for({0}, channel_label);
    append_range(options, 1, 16, channel_label);
    return options;
}

// Starts at 1, without the Global entry that channel_options puts first.
std::vector<Option<std::uint8_t>> preset_channel_options() {
    std::vector<Option<std::uint8_t>> options;
    append_range(options, 1, 16, preset_channel_label);
    return options;
}

std::vector<Option<std::uint8_t>> velocity_mode_options() {
    return options_for({1, 2, 4}, velocity_mode_label);
}

std::vector<Option<NoteNaming>> naming_options() {
    return {{NoteNaming::C3Is60, naming_label(NoteNaming::C3Is60)},
            {NoteNaming::C4Is60, naming_label(NoteNaming::C4Is60)}};
}

} // namespace padloom
