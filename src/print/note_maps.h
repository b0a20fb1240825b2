// Note maps for a DAW from a bank's presets: a MIDI Name Document (.midnam,
// read by Ardour, Pro Tools and others) and REAPER's note-name file.
#pragma once

#include "protocol/bank_json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

enum class NoteMapFormat { Midnam, Reaper };

// "midnam" or "reaper".
std::optional<NoteMapFormat> note_map_format_named(std::string_view name);
// By the file name's ending: .midnam, or .txt for REAPER's, in any case.
tl::expected<NoteMapFormat, std::string> note_map_format_of(std::string_view file_name);

// One device mode per preset at `slots` (indices, in order), each naming the
// notes its pads play and the controllers its knobs, faders and pads' pressure
// send.
std::string midnam_text(const NamedBank& bank, const std::vector<std::size_t>& slots,
                        NoteNaming naming);
// The notes preset `slot`'s pads play, one "36 Bass Drum 1" line each, lowest first.
std::string reaper_note_names(const NamedBank& bank, std::size_t slot, NoteNaming naming);

} // namespace padloom
