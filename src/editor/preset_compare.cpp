/*
 * Turns two presets or two whole banks into rows of differing fields, each with the left and right
 * value in words. Both comparisons share one helper for the fields; equal sides give no rows.
 */
#include "editor/preset_compare.h"

#include "protocol/preset_diff.h"

namespace padloom {

namespace {

void add_fields(std::vector<CompareRow>& rows, std::string_view prefix, const Preset& left,
                const Preset& right, NoteNaming naming) {
    // The left side goes in first, so `ours` fills the left column and `theirs` the right.
    for (const FieldDifference& d : list_differences(left, right, Compare::Shown))
        rows.push_back({std::string(prefix) + field_name(d.field),
                        field_value_text(d.field, d.ours, naming, true),
                        field_value_text(d.field, d.theirs, naming, true)});
}

std::string quoted(const std::string& name) {
    // The quotes tell a slot really called "no name" from one without a name.
    return name.empty() ? std::string("no name") : "\"" + name + "\"";
}

} // namespace

Comparison compare_presets(std::string_view left_title, const Preset& left,
                           std::string_view right_title, const Preset& right, NoteNaming naming) {
    Comparison comparison{std::string(left_title), std::string(right_title), {}};
    add_fields(comparison.rows, "", left, right, naming);
    return comparison;
}

Comparison compare_banks(std::string_view left_title, const NamedBank& left,
                         std::string_view right_title, const NamedBank& right, NoteNaming naming) {
    Comparison comparison{std::string(left_title), std::string(right_title), {}};
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        // Rows of all presets share one list, so each carries its preset's number, as in "Preset 7
        // · name" for i = 6.
        const std::string prefix = "Preset " + std::to_string(i + 1) + " \u00B7 ";
        // Names sit beside the presets in the bank, so they are compared separately, ahead of that
        // preset's fields.
        if (left.names[i] != right.names[i])
            comparison.rows.push_back(
                {prefix + "name", quoted(left.names[i]), quoted(right.names[i])});
        add_fields(comparison.rows, prefix, left.presets[i], right.presets[i], naming);
    }
    return comparison;
}

} // namespace padloom
