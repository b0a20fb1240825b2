// Editors for one control record each, used by the inspector panel. Every
// editor edits the record in place and returns whether anything changed in
// this frame; `section` prefixes the names under which the fields are exposed.
#pragma once

#include "protocol/preset.h"
#include "protocol/preset_diff.h"

#include <string_view>

namespace padloom {

// Which fields of the edited record the unit holds differently, each shown
// with a coral dot beside its name; none by default.
struct FieldMarks {
    const PresetDiff* diff = nullptr;
    std::size_t slot = 0;
    bool operator()(std::uint8_t field) const {
        return diff && diff->differs({static_cast<std::uint8_t>(slot), field});
    }
};

// Knobs, faders and pad pressure layers: Send, Channel, Min, Max. The identifier
// ("kf" or "pcc") keys the grid and, with "cc" and "ch" appended, its two boxes.
bool continuous_editor(ControlRecord& record, const char* identifier, std::string_view section,
                       FieldMarks marks = {});
// Pad note layer: Mode, Note (with its name), Channel, Velocity on, Velocity off.
bool note_layer_editor(ControlRecord& record, NoteNaming naming, std::string_view section,
                       FieldMarks marks = {});
// Pad program-change layer: the Program/bank box, Program, Channel, Bank MSB, Bank LSB.
bool program_layer_editor(ControlRecord& record, std::string_view section, FieldMarks marks = {});

} // namespace padloom
