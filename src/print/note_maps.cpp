/*
 * Writes the names of a preset's notes as text for other music software, either one MIDNAM XML
 * document covering several presets or a plain REAPER list for a single one. Both writers take
 * their notes from the same map, built from the pad words, so a note is named alike in both;
 * controller names go only into the XML. Slots past the last preset are skipped in the XML and
 * give empty text for REAPER. The format lookups stand apart from the writers, which do not check
 * the format themselves.
 */
#include "print/note_maps.h"

#include "print/control_words.h"
#include "print/text_case.h"
#include "print/xml_text.h"
#include "protocol/preset.h"

#include <array>
#include <map>

namespace padloom {

namespace {

// The note each pad plays and its name, a note played by two pads named by the first.
std::map<std::uint8_t, std::string> named_notes(const Preset& preset, NoteNaming naming) {
    std::map<std::uint8_t, std::string> notes;
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const PadWords words = pad_words(preset, pad, naming);
        // emplace leaves an existing key alone, so if pads 0 and 5 both play 36, the name from pad
        // 0 stays. Numbers above 127 are not MIDI notes and are dropped. The map also hands the
        // notes back in ascending order, whatever the pad order.
        if (!words.off && words.note <= 127) notes.emplace(words.note, note_map_name(words));
    }
    return notes;
}

// The controllers the knobs, faders and pads' pressure send, named by the first.
std::map<std::uint8_t, std::string> named_controllers(const Preset& preset) {
    std::map<std::uint8_t, std::string> controllers;
    std::vector<std::size_t> slots;
    // The order of these loops decides who names a shared controller: knobs come before faders,
    // and faders before pad pressure.
    for (std::size_t k = 0; k < KNOB_COUNT; ++k) slots.push_back(knob_slot(k));
    for (std::size_t f = 0; f < FADER_COUNT; ++f) slots.push_back(fader_slot(f));
    for (std::size_t p = 0; p < PAD_COUNT; ++p) slots.push_back(pressure_slot(p));
    for (const std::size_t slot : slots) {
        const ControlWords words = control_words(preset, slot);
        // Off slots and kinds above 127 have no controller number, so they add nothing to the map.
        if (!words.controller) continue;
        // A controller without a known name falls back to its sends text, "CC" and the number, so
        // the entry is not left blank.
        controllers.emplace(*words.controller, words.name.value_or(words.sends));
    }
    return controllers;
}

// Slots count from 0 and the printed number from 1, so slot 0 without a name gives "Preset 1". The
// number also keeps presets with equal names apart, which the XML needs because it links its
// elements by these strings.
std::string set_name(const NamedBank& bank, std::size_t slot) {
    std::string name = "Preset " + std::to_string(slot + 1);
    if (!bank.names[slot].empty()) name += " \u00B7 " + bank.names[slot];
    return name;
}

} // namespace

std::optional<NoteMapFormat> note_map_format_named(std::string_view name) {
    if (name == "midnam") return NoteMapFormat::Midnam;
    if (name == "reaper") return NoteMapFormat::Reaper;
    return std::nullopt;
}

// Only the ending is examined, in upper or lower case. Any other ending comes back as an error
// value that starts with the file name.
tl::expected<NoteMapFormat, std::string> note_map_format_of(std::string_view file_name) {
    if (ends_in_any_case(file_name, ".midnam")) return NoteMapFormat::Midnam;
    if (ends_in_any_case(file_name, ".txt")) return NoteMapFormat::Reaper;
    return tl::unexpected(std::string(file_name) +
                          ": note names are a .midnam file, or REAPER's .txt.");
}

// Makes three passes over the slots: device modes, then channel name sets, then the note and
// controller lists. The passes are tied together only by name, so each must build the name the
// same way and skip the same slots, or a reference would point at nothing. A slot listed twice is
// written twice, with the same names.
std::string midnam_text(const NamedBank& bank, const std::vector<std::size_t>& slots,
                        NoteNaming naming) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE MIDINameDocument PUBLIC \"-//MIDI Manufacturers Association//DTD "
        "MIDINameDocument 1.0//EN\" \"http://www.midi.org/dtds/MIDINameDocument10.dtd\">\n"
        "<MIDINameDocument>\n"
        "  <Author>Padloom</Author>\n"
        "  <MasterDeviceNames>\n"
        "    <Manufacturer>M-Audio</Manufacturer>\n"
        "    <Model>Trigger Finger</Model>\n";
    for (const std::size_t slot : slots) {
        if (slot >= PRESET_COUNT) continue;
        const std::string name = xml_text(set_name(bank, slot));
        text += "    <CustomDeviceMode Name=\"" + name +
                "\">\n"
                "      <ChannelNameSetAssignments>\n";
        // All sixteen channels point at the one set, so the names apply whichever channel is
        // played.
        for (int channel = 1; channel <= 16; ++channel)
            text += "        <ChannelNameSetAssign Channel=\"" + std::to_string(channel) +
                    "\" NameSet=\"" + name + "\"/>\n";
        text += "      </ChannelNameSetAssignments>\n"
                "    </CustomDeviceMode>\n";
    }
    for (const std::size_t slot : slots) {
        if (slot >= PRESET_COUNT) continue;
        const std::string name = xml_text(set_name(bank, slot));
        text += "    <ChannelNameSet Name=\"" + name +
                "\">\n"
                "      <AvailableForChannels>\n";
        for (int channel = 1; channel <= 16; ++channel)
            text += "        <AvailableChannel Channel=\"" + std::to_string(channel) +
                    "\" Available=\"true\"/>\n";
        // These two suffixed names must match the lists written in the last pass; an unnamed slot
        // 0 refers to "Preset 1 notes" and "Preset 1 controls".
        text += "      </AvailableForChannels>\n"
                "      <UsesNoteNameList Name=\"" +
                name +
                " notes\"/>\n"
                "      <UsesControlNameList Name=\"" +
                name +
                " controls\"/>\n"
                "    </ChannelNameSet>\n";
    }
    for (const std::size_t slot : slots) {
        if (slot >= PRESET_COUNT) continue;
        const std::string name = xml_text(set_name(bank, slot));
        const Preset& preset = bank.presets[slot];
        text += "    <NoteNameList Name=\"" + name + " notes\">\n";
        // Note names are escaped here as they go in, while name was escaped when it was built and
        // must not be escaped again.
        for (const auto& [note, note_name] : named_notes(preset, naming))
            text += "      <Note Number=\"" + std::to_string(note) + "\" Name=\"" +
                    xml_text(note_name) + "\"/>\n";
        text += "    </NoteNameList>\n"
                "    <ControlNameList Name=\"" +
                name + " controls\">\n";
        for (const auto& [controller, controller_name] : named_controllers(preset))
            text += "      <Control Type=\"7bit\" Number=\"" + std::to_string(controller) +
                    "\" Name=\"" + xml_text(controller_name) + "\"/>\n";
        text += "    </ControlNameList>\n";
    }
    text += "  </MasterDeviceNames>\n"
            "</MIDINameDocument>\n";
    return text;
}

std::string reaper_note_names(const NamedBank& bank, std::size_t slot, NoteNaming naming) {
    // Has to come before set_name and the preset lookup, which both index the bank by slot.
    if (slot >= PRESET_COUNT) return {};
    // One line each: a line break in a name would start another.
    const auto one_line = [](std::string_view text) {
        std::string line = whole_utf8(text);
        // Each break character becomes one space, so a CR LF pair leaves two.
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        return line;
    };
    // The leading # makes this line a comment in the list. With every pad off it is the only line
    // written.
    std::string text = "# " + one_line(set_name(bank, slot)) + ", note names from Padloom\n";
    // A line is the note number, a space and the name, so 36 named "Kick" gives "36 Kick".
    for (const auto& [note, name] : named_notes(bank.presets[slot], naming))
        text += std::to_string(note) + " " + one_line(name) + "\n";
    return text;
}

} // namespace padloom
