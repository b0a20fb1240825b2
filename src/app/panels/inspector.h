// Editors for one control record each, used by the inspector panel. Every
// editor edits the record in place and returns whether anything changed in
// this frame; `section` prefixes the names under which the fields are exposed.
#pragma once

#include "protocol/preset.h"

#include <string_view>

namespace padloom {

// Knobs, faders and pad pressure layers: Send, Channel, Min, Max. The identifier
// ("kf" or "pcc") keys the grid and, with "cc" and "ch" appended, its two boxes.
bool continuous_editor(ControlRecord& record, const char* identifier, std::string_view section);
// Pad note layer: Mode, Note (with its name), Channel, Velocity on, Velocity off.
bool note_layer_editor(ControlRecord& record, bool c3_is_60, std::string_view section);
// Pad program-change layer: the Program/bank box, Program, Channel, Bank MSB, Bank LSB.
bool program_layer_editor(ControlRecord& record, std::string_view section);

} // namespace padloom
