/*
 * Gives the standard General MIDI names for percussion notes and the usual short names for MIDI
 * controllers. Both lookups read constant tables and return nothing for a number without a name,
 * so callers decide what to show instead. Percussion is indexed directly because its notes are
 * consecutive, while controllers are searched because their numbers have gaps. The names returned
 * are views of string literals, so they stay valid for as long as the program runs.
 */
#include "print/standard_names.h"

#include <array>

namespace padloom {

namespace {

// The note that the first entry of PERCUSSION stands for; every other note follows from its
// position.
constexpr std::uint8_t FIRST_PERCUSSION = 35;
// The position is the note number less 35, so the entries must stay in order without gaps: a name
// added or removed in the middle would shift all those after it. The 47 names cover notes 35 to
// 81.
constexpr std::array<std::string_view, 47> PERCUSSION{"Acoustic Bass Drum",
                                                      "Bass Drum 1",
                                                      "Side Stick",
                                                      "Acoustic Snare",
                                                      "Hand Clap",
                                                      "Electric Snare",
                                                      "Low Floor Tom",
                                                      "Closed Hi-Hat",
                                                      "High Floor Tom",
                                                      "Pedal Hi-Hat",
                                                      "Low Tom",
                                                      "Open Hi-Hat",
                                                      "Low-Mid Tom",
                                                      "Hi-Mid Tom",
                                                      "Crash Cymbal 1",
                                                      "High Tom",
                                                      "Ride Cymbal 1",
                                                      "Chinese Cymbal",
                                                      "Ride Bell",
                                                      "Tambourine",
                                                      "Splash Cymbal",
                                                      "Cowbell",
                                                      "Crash Cymbal 2",
                                                      "Vibraslap",
                                                      "Ride Cymbal 2",
                                                      "Hi Bongo",
                                                      "Low Bongo",
                                                      "Mute Hi Conga",
                                                      "Open Hi Conga",
                                                      "Low Conga",
                                                      "High Timbale",
                                                      "Low Timbale",
                                                      "High Agogo",
                                                      "Low Agogo",
                                                      "Cabasa",
                                                      "Maracas",
                                                      "Short Whistle",
                                                      "Long Whistle",
                                                      "Short Guiro",
                                                      "Long Guiro",
                                                      "Claves",
                                                      "Hi Wood Block",
                                                      "Low Wood Block",
                                                      "Mute Cuica",
                                                      "Open Cuica",
                                                      "Mute Triangle",
                                                      "Open Triangle"};

// Carries its number along with the name, since a position in CONTROLLERS says nothing about the
// controller.
struct Controller {
    std::uint8_t number;
    std::string_view name;
};

// Numbers without an entry, such as 3 and 9, have no name here. Where a controller from 0 to 31
// has an LSB entry, that one is 32 higher: 7 is "Volume" and 39 "Volume LSB". Not every one has
// such a partner; 16 to 19 don't. The array's size is written out, so it has to be raised when an
// entry is added.
constexpr std::array<Controller, 69> CONTROLLERS{{
    {0, "Bank Select"},
    {1, "Modulation"},
    {2, "Breath"},
    {4, "Foot Pedal"},
    {5, "Portamento Time"},
    {6, "Data Entry"},
    {7, "Volume"},
    {8, "Balance"},
    {10, "Pan"},
    {11, "Expression"},
    {12, "Effect 1"},
    {13, "Effect 2"},
    {16, "General 1"},
    {17, "General 2"},
    {18, "General 3"},
    {19, "General 4"},
    {32, "Bank Select LSB"},
    {33, "Modulation LSB"},
    {34, "Breath LSB"},
    {36, "Foot Pedal LSB"},
    {37, "Portamento LSB"},
    {38, "Data Entry LSB"},
    {39, "Volume LSB"},
    {40, "Balance LSB"},
    {42, "Pan LSB"},
    {43, "Expression LSB"},
    {44, "Effect 1 LSB"},
    {45, "Effect 2 LSB"},
    {64, "Sustain"},
    {65, "Portamento"},
    {66, "Sostenuto"},
    {67, "Soft Pedal"},
    {68, "Legato"},
    {69, "Hold 2"},
    {70, "Sound Variation"},
    {71, "Resonance"},
    {72, "Release Time"},
    {73, "Attack Time"},
    {74, "Cutoff"},
    {75, "Decay Time"},
    {76, "Vibrato Rate"},
    {77, "Vibrato Depth"},
    {78, "Vibrato Delay"},
    {79, "Sound 10"},
    {80, "General 5"},
    {81, "General 6"},
    {82, "General 7"},
    {83, "General 8"},
    {84, "Portamento Control"},
    {88, "Velocity Prefix"},
    {91, "Reverb"},
    {92, "Tremolo"},
    {93, "Chorus"},
    {94, "Detune"},
    {95, "Phaser"},
    {96, "Data Increment"},
    {97, "Data Decrement"},
    {98, "NRPN LSB"},
    {99, "NRPN MSB"},
    {100, "RPN LSB"},
    {101, "RPN MSB"},
    {120, "All Sound Off"},
    {121, "Reset Controllers"},
    {122, "Local Control"},
    {123, "All Notes Off"},
    {124, "Omni Off"},
    {125, "Omni On"},
    {126, "Mono On"},
    {127, "Poly On"},
}};

} // namespace

// Looks at the note alone; whether it is played on a percussion channel is for the caller to
// check.
std::optional<std::string_view> percussion_name(std::uint8_t note) {
    // The lower bound must be tested before the subtraction below, which would otherwise give a
    // negative index. The upper bound is 35 + 47 = 82, so 81 is the last note with a name.
    if (note < FIRST_PERCUSSION || note >= FIRST_PERCUSSION + PERCUSSION.size())
        return std::nullopt;
    // Note 36 gives index 1, "Bass Drum 1", and note 81 gives index 46, "Open Triangle".
    return PERCUSSION[note - FIRST_PERCUSSION];
}

// Goes through the table from the start and returns the first match, so the result doesn't depend
// on the entries being sorted, but a number listed twice would only ever give its first name. With
// 69 entries a plain search is enough.
std::optional<std::string_view> controller_name(std::uint8_t controller) {
    for (const Controller& c : CONTROLLERS)
        if (c.number == controller) return c.name;
    // Reached for the gaps in the table and also for values from 128 up, which fit the type but
    // are not controller numbers in MIDI.
    return std::nullopt;
}

} // namespace padloom
