// What each control of a preset sends, in the words a sheet prints and a DAW's
// note map shows: note names, percussion names, controller names, channels and
// ranges where they are not the usual ones.
#pragma once

#include "protocol/note_names.h"
#include "protocol/preset.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace padloom {

struct PadWords {
    bool off = false;
    std::uint8_t note = 0;
    std::string note_name;                 // "C1", or "Off"
    std::optional<std::string> percussion; // where the pad plays on channel 10
    std::optional<std::string> channel;    // "Ch 3" where it is not the preset's
    bool toggle = false;                   // each hit turns the note on or off
};
PadWords pad_words(const Preset& preset, std::size_t pad, NoteNaming naming);

// The name a note map gives the note a pad plays: its percussion name, else its note name.
std::string note_map_name(const PadWords& words);

// A knob, a fader or a pad's pressure layer.
struct ControlWords {
    bool off = false;
    std::string sends;                // "CC7", "Pitch bend", "Off"
    std::optional<std::string> name;  // "Volume", or the kit's "Reverb" as the window shows it
    std::optional<std::string> range; // "10–100" where it is not 0–127
    std::optional<std::string> channel;
    std::optional<std::uint8_t> controller; // the controller number a CC sends
};
ControlWords control_words(const Preset& preset, std::size_t slot);

// A pad's program-change layer: "Program 5", or "Off".
std::string program_words(const Preset& preset, std::size_t pad);

// The channel a record sends on: its own, or the preset's for the global channel.
std::uint8_t sending_channel(const Preset& preset, const ControlRecord& record);

} // namespace padloom
