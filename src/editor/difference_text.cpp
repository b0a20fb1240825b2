#include "editor/difference_text.h"

#include "protocol/preset_diff.h"

namespace padloom {

std::string and_more(std::size_t hidden) {
    return "\u2026 and " + std::to_string(hidden) + " more";
}

std::string unit_difference_text(const Preset& shown, const Preset& on_unit, bool c3_is_60) {
    const std::vector<FieldDifference> fields =
        list_differences(shown, on_unit, Compare::KeptByUnit);
    std::string text;
    for (std::size_t i = 0; i < fields.size() && i < HOVER_FIELDS_SHOWN; ++i) {
        const FieldDifference& d = fields[i];
        if (!text.empty()) text += '\n';
        text += field_name(d.field) + ": " + field_value_text(d.field, d.ours, c3_is_60, true) +
                ", unit has " + field_value_text(d.field, d.theirs, c3_is_60, true);
    }
    if (fields.size() > HOVER_FIELDS_SHOWN)
        text += '\n' + and_more(fields.size() - HOVER_FIELDS_SHOWN);
    return text;
}

std::vector<std::string> verify_difference_lines(const std::vector<SentPreset>& sent,
                                                 const PresetBank& read_back,
                                                 const std::vector<std::size_t>& differing,
                                                 bool c3_is_60) {
    std::vector<std::string> lines;
    std::size_t hidden = 0;
    for (std::size_t index : differing) {
        if (index >= PRESET_COUNT) continue;
        const Preset* copy = nullptr;
        for (const SentPreset& s : sent)
            if (s.index == index) copy = &s.preset;
        if (!copy) continue;
        const std::string preset = "Preset " + std::to_string(index + 1) + " \u00B7 ";
        for (const FieldDifference& d :
             list_differences(*copy, read_back[index], Compare::KeptByUnit)) {
            if (lines.size() == VERIFY_LINES_SHOWN) {
                ++hidden;
                continue;
            }
            lines.push_back(preset + field_name(d.field) + ": sent " +
                            field_value_text(d.field, d.ours, c3_is_60, true) + ", unit has " +
                            field_value_text(d.field, d.theirs, c3_is_60, true));
        }
    }
    if (hidden > 0) lines.push_back(and_more(hidden));
    return lines;
}

} // namespace padloom
