// Reading note numbers as a musician types them: "D#2", "eb2", "C-2" or a plain
// 0..127. Names follow the same octave numbering as note_name, so whatever the
// program shows can be typed back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace padloom {

// How octaves are numbered: the unit's display calls note 60 "C3", samplers and
// most hosts call it "C4".
enum class NoteNaming { C3Is60, C4Is60 };

// A note number from a name under `naming`, or from a plain number.
// Letters are read in any case; "#" raises and "b" lowers by a semitone; spaces
// around the text are ignored. The reason is a short text for the user, e.g.
// "Not a note: D#" or "Out of range: G9 (highest is G8)".
tl::expected<std::uint8_t, std::string> parse_note(std::string_view text, NoteNaming naming);

} // namespace padloom
