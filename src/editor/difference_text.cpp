/*
 * Builds the texts that compare presets field by field, and the one that spells out a single
 * preset. The comparing functions take their fields from list_differences and word the values
 * through field_value_text, so a note reads the same in each of them. The first preset passed
 * becomes the "ours" side and is printed first. The hover and verification texts are cut at a
 * limit and closed by and_more; the comparison of two banks lists everything.
 */
#include "editor/difference_text.h"

#include "protocol/preset_diff.h"

#include <algorithm>

namespace padloom {

namespace {

// "Pad 5 note: 38 (D1)<between>36 (C1)": one field's two values in the words
// every difference text uses.
std::string field_change(const FieldDifference& d, const char* between, NoteNaming naming) {
    return field_name(d.field) + ": " + field_value_text(d.field, d.ours, naming, true) + between +
           field_value_text(d.field, d.theirs, naming, true);
}

} // namespace

std::string and_more(std::size_t hidden) {
    return "\u2026 and " + std::to_string(hidden) + " more";
}

std::string unit_difference_text(const Preset& shown, const Preset& on_unit, NoteNaming naming) {
    // The order of the arguments matters: the editor's preset must come first, or the text would
    // give its values as the unit's.
    const std::vector<FieldDifference> fields =
        list_differences(shown, on_unit, Compare::KeptByUnit);
    std::string text;
    for (std::size_t i = 0; i < fields.size() && i < HOVER_FIELDS_SHOWN; ++i) {
        const FieldDifference& d = fields[i];
        if (!text.empty()) text += '\n';
        text += field_change(d, ", unit has ", naming);
    }
    // The test also keeps the unsigned subtraction from wrapping. Ten differing fields give eight
    // lines and then "… and 2 more".
    if (fields.size() > HOVER_FIELDS_SHOWN)
        text += '\n' + and_more(fields.size() - HOVER_FIELDS_SHOWN);
    return text;
}

std::vector<std::string> verify_difference_lines(const std::vector<SentPreset>& sent,
                                                 const PresetBank& read_back,
                                                 const std::vector<std::size_t>& differing,
                                                 NoteNaming naming) {
    std::vector<std::string> lines;
    std::size_t hidden = 0;
    std::vector<std::size_t> presets = differing;
    std::sort(presets.begin(), presets.end());
    // std::unique drops only neighbouring duplicates, so the sort must come first. Indices 4, 2, 4
    // become 2, 4, and preset 5 is reported once.
    presets.erase(std::unique(presets.begin(), presets.end()), presets.end());
    for (std::size_t index : presets) {
        // Guards the access to read_back below; an index past the last preset is passed over
        // without a line.
        if (index >= PRESET_COUNT) continue;
        const Preset* copy = nullptr;
        // The search runs on to the end, so when a preset is in `sent` more than once the last
        // copy counts. A preset with no copy there is left out.
        for (const SentPreset& s : sent)
            if (s.index == index) copy = &s.preset;
        if (!copy) continue;
        const std::string preset = "Preset " + std::to_string(index + 1) + " \u00B7 ";
        for (const FieldDifference& d :
             list_differences(*copy, read_back[index], Compare::KeptByUnit)) {
            // Goes on counting instead of leaving the loop, as the closing line needs the total
            // over all presets: 15 differences give 12 lines and "… and 3 more", 13 entries in
            // all.
            if (lines.size() == VERIFY_LINES_SHOWN) {
                ++hidden;
                continue;
            }
            lines.push_back(preset + field_name(d.field) + ": sent " +
                            field_value_text(d.field, d.ours, naming, true) + ", unit has " +
                            field_value_text(d.field, d.theirs, naming, true));
        }
    }
    if (hidden > 0) lines.push_back(and_more(hidden));
    return lines;
}

namespace {

// The quotes keep an empty name visible, as "" in the line.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string preset_heading(std::size_t index) {
    return "Preset " + std::to_string(index + 1);
}

} // namespace

std::vector<std::string> bank_difference_lines(const NamedBank& a, const NamedBank& b,
                                               Compare compare, NoteNaming naming) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        const std::string preset = preset_heading(i) + " \u00B7 ";
        if (a.names[i] != b.names[i])
            lines.push_back(preset + "name: " + quoted(a.names[i]) + " vs " + quoted(b.names[i]));
        for (const FieldDifference& d : list_differences(a.presets[i], b.presets[i], compare))
            lines.push_back(preset + field_change(d, " vs ", naming));
    }
    return lines;
}

std::vector<std::string> preset_in_words(const NamedBank& bank, std::size_t index,
                                         NoteNaming naming) {
    std::vector<std::string> lines;
    // An index past the last preset gives no lines at all, not even a heading.
    if (index >= PRESET_COUNT) return lines;
    const Preset& preset = bank.presets[index];
    lines.push_back(preset_heading(index) +
                    (bank.names[index].empty() ? "" : " \u00B7 " + bank.names[index]));
    for (const PresetField field : shown_fields())
        lines.push_back(field_name(field) + ": " +
                        field_value_text(field, field_value(preset, field), naming, true));
    return lines;
}

} // namespace padloom
