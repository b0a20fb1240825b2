/*
 * Looks up the hover text for a widget's key in a table fixed at compile time. field_help walks
 * the table from the top and hands back a view of the first entry whose key is equal. Nothing is
 * built or changed at run time, so a lookup needs no setting up and leaves no state behind. A new
 * text needs only a new entry in the table.
 */
#include "editor/field_help.h"

#include <array>
#include <utility>

namespace padloom {

namespace {

using Help = std::pair<std::string_view, std::string_view>;

// The array takes its length from the entries, so adding one needs no count to be kept in step;
// for that deduction each entry must have the same type, which is why Help is spelled out every
// time. Keys have to be unique, as a second entry with the same key would never be reached. A text
// split over several lines is joined by the compiler without a space, so each piece but the last
// must end with its own: "how " followed by "hard" gives "how hard".
constexpr std::array HELP{
    // Settings row: the whole preset.
    Help{"Preset/Channel",
         "The preset's MIDI channel. Every pad, knob and fader set to Global plays on it."},
    Help{"Preset/Transpose",
         "Shifts every pad note by this many semitones, -24 to +24 (two octaves either way)."},
    Help{"Preset/Vel. curve",
         "Which of the unit's 12 velocity curves turns the force of a hit into a velocity: how "
         "hard you must strike for a loud note."},
    Help{"Preset/Pressure",
         "How the pads answer pressing on after the hit (pressure, aftertouch): one of the "
         "unit's three sensitivity settings, 1 to 3."},
    Help{"Preset/Vel. mode",
         "Off: pads send the velocity you play. Full: every hit sends full velocity (127). "
         "Lock: every hit sends the pad's fixed Velocity on value."},
    // Knobs, faders and pad pressure layers.
    Help{"Send",
         "What the control sends: a controller number (CC 0-127), one of the unit's functions "
         "(pitch bend, master volume, RPN/NRPN, ...) or nothing (Off)."},
    Help{"Channel", "The MIDI channel this control sends on. Global follows the preset's channel."},
    Help{"Min", "The value sent at the bottom of the travel, 0-127. Set Min above Max to turn "
                "the control the other way round."},
    Help{"Max", "The value sent at the top of the travel, 0-127."},
    // Pad note layer.
    Help{"Note/Mode",
         "Note: the pad plays while held. Note toggle: one hit starts the note, the next hit "
         "stops it. Off: the pad sends no note."},
    Help{"Note", "The note the pad plays: type a number 0-127 or a name such as D#2 or Eb2 "
                 "(naming as chosen in the toolbar)."},
    Help{"Velocity on", "The note-on velocity 0-127 used when the velocity mode is Lock, and "
                        "by Note toggle."},
    Help{"Velocity off", "The note-off (release) velocity 0-127 sent with the fixed values."},
    // Pad program-change layer.
    Help{"Program/bank", "Ticked, the pad selects a sound: it sends a bank select (MSB, LSB) "
                         "and a program change."},
    Help{"Program", "The program (sound) number sent, 0-127; many instruments show it as 1-128."},
    Help{"Bank MSB", "Bank select, coarse (controller 0), sent before the program change."},
    Help{"Bank LSB", "Bank select, fine (controller 32), sent before the program change."},
    // Quick edits.
    Help{"Pads chromatic from",
         "Lays out pads 1-16 as 16 rising semitones from this note (a number or a name such as "
         "C1). Apply changes the pads' notes only."},
    Help{"All pads channel",
         "Puts the note of every pad on one channel. Global makes the pads follow the preset's "
         "channel."},
    Help{"Copy to preset", "Copies this whole preset over the chosen one, then shows the copy. "
                           "Nothing is sent to the unit until you write."},
    // Toolbar.
    Help{"Connect", "Looks for the Trigger Finger among the MIDI ports and connects to it."},
    Help{"Read from unit", "Reads all 16 presets from the unit into the editor (Ctrl+R). Edits "
                           "not yet written are replaced."},
    Help{"Write preset", "Sends the preset shown to the unit, then reads it back to check it."},
    Help{"Write all\u2026", "Sends all 16 presets to the unit, then reads them back to check "
                            "them. Asks first."},
    Help{"Drumkit presets\u2026",
         "Presets 1-6 play Drumkit banks A-F on channel 10, with the knobs and faders on the "
         "kit's effects"},
    Help{"Save .syx\u2026", "Saves all 16 presets to a .syx file (Ctrl+S)."},
    Help{"Load .syx\u2026", "Loads 16 presets from a .syx file into the editor (Ctrl+O); "
                            "nothing is sent to the unit until you write."},
    Help{"Print sheet\u2026", "Saves the preset shown as a sheet to print, PDF or SVG: the "
                              "surface with what each control sends, and a table of them."},
    Help{"Export note names\u2026", "Saves the notes the pads play and the controllers the "
                                    "knobs and faders send, named for a DAW: a .midnam of all 16 "
                                    "presets, or REAPER's .txt of the preset shown."},
    Help{"Undo", "Takes back the last edit (Ctrl+Z)."},
    Help{"Redo", "Does again the edit just taken back (Ctrl+Shift+Z or Ctrl+Y)."},
    Help{"naming", "How note numbers are named: C3 = 60 as on the unit's display, or C4 = 60 "
                   "as on most samplers. Typed note names follow it too."},
};

} // namespace

// The view returned points into string literals, which last as long as the program, so a caller
// may keep it without copying the text. The key is needed only during the call.
std::string_view field_help(std::string_view key) {
    // Whole keys are compared, with case and punctuation: "Note" does not find "Note/Mode", and
    // "Channel" and "Preset/Channel" have separate texts. A key that ends in the single character
    // "…" is not found by one ending in three full stops, so a widget renamed in either way loses
    // its help until its entry follows.
    for (const auto& [name, text] : HELP)
        if (name == key) return text;
    // An unknown key is not an error. The view is empty and its data() is null, so test it with
    // empty() before handing the pointer to anything that expects a C string.
    return {};
}

} // namespace padloom
