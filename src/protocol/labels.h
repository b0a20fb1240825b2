// The texts under which codes are shown, and the ordered choices the editor offers.
#pragma once

#include "protocol/note_names.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace padloom {

// A code with the text shown for it. send_label finds an entry by its position, code - 128, so the
// codes in the table below must run on without gaps.
struct FunctionKind {
    std::uint8_t code;
    std::string_view label;
};

// Function kinds of a continuous control, codes 128..144.
inline constexpr std::array<FunctionKind, 17> FUNCTION_KINDS{{
    {128, "Pitch-bend sens."},
    {129, "Ch. fine tune"},
    {130, "Ch. coarse tune"},
    {131, "Ch. pressure"},
    {132, "RPN coarse"},
    {133, "RPN fine"},
    {134, "NRPN coarse"},
    {135, "NRPN fine"},
    {136, "Master volume"},
    {137, "Master pan"},
    {138, "Master fine tune"},
    {139, "Master coarse tune"},
    {140, "Chorus mod rate"},
    {141, "Chorus mod depth"},
    {142, "Feedback level"},
    {143, "Reverb send"},
    {144, "Pitch bend"},
}};

// Indexed by note % 12, so C must come first. Names are shown with sharps only, though parse_note
// also reads flats: Eb2 and D#2 are the same note.
inline constexpr std::array<std::string_view, 12> NOTE_NAMES{"C",  "C#", "D",  "D#", "E",  "F",
                                                             "F#", "G",  "G#", "A",  "A#", "B"};

// The label is a string of its own, since texts such as "CC 7" are put together when the list is
// built and stand in no table.
template <class Value> struct Option {
    Value value;
    std::string label;
};

std::string send_label(std::uint8_t kind);
std::string pad_mode_label(std::uint8_t kind);
std::string channel_label(std::uint8_t channel);
std::string preset_channel_label(std::uint8_t channel);
std::string velocity_mode_label(std::uint8_t mode);
// Long form for the open selector, short form for the closed one.
std::string naming_label(NoteNaming naming, bool short_form = false);
// Note 0 is C-2 under C3Is60 and C-1 under C4Is60; note 127 is G8 or G9.
std::string note_name(std::uint8_t note, NoteNaming naming);

std::vector<Option<std::uint8_t>> send_options();
std::vector<Option<std::uint8_t>> pad_mode_options();
std::vector<Option<std::uint8_t>> channel_options();
std::vector<Option<std::uint8_t>> preset_channel_options();
std::vector<Option<std::uint8_t>> velocity_mode_options();
std::vector<Option<NoteNaming>> naming_options();

} // namespace padloom
