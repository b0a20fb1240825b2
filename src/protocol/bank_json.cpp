/*
 * Turns banks of presets into indented JSON text and reads that text back. Three key tables tie
 * each JSON key to a byte of a ControlRecord and to a Values kind, and writing, reading and
 * range_notes share them; the kind picks the labels, the accepted range and the words of a
 * message. Writing appends to one string through an Emitter. Reading parses the whole tree first,
 * then walks it with helpers that throw a Failure holding the field's path, which
 * presets_from_json catches and returns as an error. Values that are accepted but not offered pass
 * silently there; range_notes lists them from a finished bank.
 */
#include "protocol/bank_json.h"

#include "protocol/json_text.h"
#include "protocol/labels.h"
#include "protocol/note_names.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace padloom {

namespace {

using json::Kind;
using Json = json::Value;

// The file's "naming" text; read back by read_naming.
const char* naming_text(NoteNaming naming) {
    // Reading compares these texts exactly, so a changed text would make files already written
    // unreadable.
    return naming == NoteNaming::C3Is60 ? "C3 = 60" : "C4 = 60";
}

// How a field's value is written and which values it takes.
enum class Values {
    PadMode,       // a label of pad_mode_options, or any byte
    Send,          // a label of send_options, or any byte
    ProgramBank,   // "on", "off", or any byte
    Note,          // 0–127, with its name beside it
    Data,          // 0–127
    Unsent,        // 0: a byte no message carries
    Channel,       // 0–16, 0 the preset's
    PresetChannel, // 1–16
    Transpose,     // -24–24
    Curve,         // 1–12
    Pressure,      // 1–3
    VelocityMode,  // 1, 2 or 4
};

// Values from `low` to `high` are what the unit's messages carry and are read
// as they are: plain fields travel as 7-bit data bytes, kinds and settings as
// two 4-bit halves of a whole byte. The editor offers fewer; a value outside
// what it offers is kept, and noted.
struct Range {
    // Both ends count as inside. read_value refuses a number beyond them.
    int low;
    int high;
    // Never wider than low to high. Lying outside these bounds does not stop a value from being
    // read; it only makes range_notes report it.
    int offered_low;
    int offered_high;
    // Follows "is not" in an error, so it brings its own article; `offered` follows it in
    // parentheses.
    const char* noun;
    const char* offered;
};

// Wording for messages only; the texts that are accepted come from send_options.
constexpr const char* SENDS = "\"CC 0\"\u2013\"CC 127\", a function, Off or 0\u2013255";

Range range_of(Values values) {
    switch (values) {
    case Values::PadMode:
        return {0, 255, 0, 255, "a mode", "Note, Note toggle, Off or 0\u2013255"};
    case Values::Send:
        return {0, 255, 0, 255, "a send", SENDS};
    case Values::ProgramBank:
        return {0, 255, 0, 255, "a program/bank setting", "on, off or 0\u2013255"};
    case Values::Note:
        return {0, 127, 0, 127, "a note", "0\u2013127"};
    case Values::Data:
        return {0, 127, 0, 127, "a value", "0\u2013127"};
    case Values::Unsent:
        return {0, 0, 0, 0, "a number the unit keeps", "no message carries it: 0"};
    case Values::Channel:
        // Channel 20 is read and later noted, while 128 is refused.
        return {0, 127, 0, 16, "a channel", "0\u201316, 0 the preset's"};
    case Values::PresetChannel:
        return {0, 255, 1, 16, "a channel", "1\u201316"};
    case Values::Transpose:
        // The one kind with negative values: these are the bounds of the int8_t that holds a
        // transpose.
        return {-128, 127, -24, 24, "a transpose", "-24\u201324"};
    case Values::Curve:
        return {0, 255, 1, 12, "a velocity curve", "1\u201312"};
    case Values::Pressure:
        return {0, 255, 1, 3, "a pressure setting", "1\u20133"};
    case Values::VelocityMode:
        return {0, 255, 1, 4, "a velocity mode", "1, 2 or 4"};
    }
    // Each enumerator has its case above, so this only serves a value that is not an enumerator.
    return {0, 255, 0, 255, "a byte", "0\u2013255"};
}

bool offered(Values values, int value) {
    const Range range = range_of(values);
    // The bounds 1 to 4 cannot leave out the 3 between them, so it needs its own test. read_value
    // does not ask this function: a 3 is still read, and then noted.
    if (values == Values::VelocityMode && value == 3) return false; // 3 has no name
    return value >= range.offered_low && value <= range.offered_high;
}

// Built once: the send list alone has 146 labels.
const std::vector<Option<std::uint8_t>>& labels_of(Values values) {
    static const std::vector<Option<std::uint8_t>> pad_modes = pad_mode_options();
    static const std::vector<Option<std::uint8_t>> sends = send_options();
    static const std::vector<Option<std::uint8_t>> program_banks{{KIND_PROGRAM, "on"},
                                                                 {KIND_OFF, "off"}};
    // Kinds without labels share this empty list, so callers loop over it, find nothing and go on
    // to the number.
    static const std::vector<Option<std::uint8_t>> none;
    switch (values) {
    case Values::PadMode:
        return pad_modes;
    case Values::Send:
        return sends;
    case Values::ProgramBank:
        return program_banks;
    default:
        return none;
    }
}

// One row of a key table. The member pointer lets the same row serve for writing a byte and for
// storing it, so the two directions cannot disagree on a key.
struct RecordKey {
    const char* key;
    std::uint8_t ControlRecord::*member;
    Values values;
};

// In the inspector's row order.
constexpr std::array<RecordKey, 5> NOTE_KEYS{{
    {"mode", &ControlRecord::kind, Values::PadMode},
    {"note", &ControlRecord::number, Values::Note},
    {"channel", &ControlRecord::channel, Values::Channel},
    {"velocity_on", &ControlRecord::high, Values::Data},
    {"velocity_off", &ControlRecord::low, Values::Data},
}};
// The same five bytes as in NOTE_KEYS under other names: `low` is "velocity_off" there and "min"
// here. Each table must name all five, or a byte would be lost between writing and reading.
constexpr std::array<RecordKey, 5> CONTINUOUS_KEYS{{
    {"send", &ControlRecord::kind, Values::Send},
    {"channel", &ControlRecord::channel, Values::Channel},
    {"min", &ControlRecord::low, Values::Data},
    {"max", &ControlRecord::high, Values::Data},
    {"number", &ControlRecord::number, Values::Unsent},
}};
constexpr std::array<RecordKey, 5> PROGRAM_KEYS{{
    {"program_bank", &ControlRecord::kind, Values::ProgramBank},
    {"program", &ControlRecord::number, Values::Data},
    {"channel", &ControlRecord::channel, Values::Channel},
    {"bank_msb", &ControlRecord::high, Values::Data},
    {"bank_lsb", &ControlRecord::low, Values::Data},
}};

// ---- Writing ---------------------------------------------------------------

// Writes the text directly, two spaces a level, one field a line: a bank is
// written in a fraction of the time a document tree takes.
class Emitter {
  public:
    // Moves the text out, so it is the last call on an emitter.
    std::string take() { return std::move(out_); }

    void begin_object(std::string_view key = {}) { begin(key, '{'); }
    void end_object() { end('}'); }
    void begin_array(std::string_view key) { begin(key, '['); }
    void end_array() { end(']'); }
    void number(std::string_view key, int value) {
        field(key);
        out_ += std::to_string(value);
    }
    // Labels and note names hold no character that needs escaping; names may.
    void text(std::string_view key, std::string_view value) {
        field(key);
        out_ += json::quoted(value);
    }

  private:
    void indent() { out_.append(2 * depth_, ' '); }
    // Writes whatever must stand before an item: a comma unless it is the first in its bracket, a
    // new line, the indent and the key. At depth 0 there is nothing to separate, so the text
    // starts with its bracket. An empty key marks an array element or the outermost object.
    void field(std::string_view key) {
        if (depth_ > 0) {
            if (!first_) out_ += ',';
            out_ += '\n';
            indent();
        }
        first_ = false;
        if (!key.empty()) {
            out_ += '"';
            out_ += key;
            out_ += "\": ";
        }
    }
    void begin(std::string_view key, char bracket) {
        field(key);
        out_ += bracket;
        ++depth_;
        // One flag is enough for all levels: opening a bracket starts a fresh list, and end() sets
        // it to false because the enclosing list then holds at least the item just closed.
        first_ = true;
    }
    void end(char bracket) {
        // Lowered before the indent, so that the closing bracket lines up with the line that
        // opened it.
        --depth_;
        out_ += '\n';
        indent();
        out_ += bracket;
        first_ = false;
    }

    std::string out_;
    std::size_t depth_ = 0;
    bool first_ = true;
};

// Prefers the label and falls back to the plain number, so a byte without a label is written too
// instead of being lost. read_value takes both forms.
void write_value(Emitter& out, const char* key, Values values, int value) {
    for (const auto& option : labels_of(values))
        if (option.value == value) return out.text(key, option.label);
    out.number(key, value);
}

void write_record(Emitter& out, const ControlRecord& record, const std::array<RecordKey, 5>& keys,
                  NoteNaming naming) {
    for (const RecordKey& key : keys) {
        const std::uint8_t value = record.*key.member;
        write_value(out, key.key, key.values, value);
        // Derived from the number just written, so it has no row in the key tables. Reading checks
        // it but never stores it.
        if (key.values == Values::Note) out.text("note_name", note_name(value, naming));
    }
}

void write_preset(Emitter& out, const NamedBank& bank, std::size_t i, NoteNaming naming) {
    const Preset& preset = bank.presets[i];
    out.begin_object();
    // Counted from 1 in the text and from 0 in the code; read_number takes the 1 off again.
    out.number("preset", static_cast<int>(i + 1));
    // Left out when empty; read_preset clears the name when the key is absent, so an unnamed
    // preset comes back unnamed.
    if (!bank.names[i].empty()) out.text("name", bank.names[i]);
    // These five keys are spelled out here and again in SETTING_KEYS, which reading uses. A key
    // changed in one place only would be reported as missing.
    out.number("channel", preset.channel);
    out.number("transpose", preset.transpose);
    out.number("velocity_curve", preset.velocity_curve);
    out.number("pressure", preset.pressure);
    out.number("velocity_mode", preset.velocity_mode);
    out.begin_array("pads");
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        out.begin_object();
        out.number("pad", static_cast<int>(pad + 1));
        // The note record's fields stand directly in the pad's object, beside the nested
        // "pressure" and "program" objects. for_each_record describes the same layout with a null
        // layer.
        write_record(out, preset.controls[note_slot(pad)], NOTE_KEYS, naming);
        out.begin_object("pressure");
        write_record(out, preset.controls[pressure_slot(pad)], CONTINUOUS_KEYS, naming);
        out.end_object();
        out.begin_object("program");
        write_record(out, preset.controls[program_slot(pad)], PROGRAM_KEYS, naming);
        out.end_object();
        out.end_object();
    }
    out.end_array();
    // Knobs and faders differ only in their names, count and slot function, so one lambda writes
    // both lists.
    auto continuous = [&](const char* list, const char* name, const char* prefix, std::size_t count,
                          auto slot_of) {
        out.begin_array(list);
        for (std::size_t k = 0; k < count; ++k) {
            out.begin_object();
            out.text(name, prefix + std::to_string(k + 1));
            write_record(out, preset.controls[slot_of(k)], CONTINUOUS_KEYS, naming);
            out.end_object();
        }
        out.end_array();
    };
    continuous("knobs", "knob", "C", KNOB_COUNT, knob_slot);
    continuous("faders", "fader", "F", FADER_COUNT, fader_slot);
    out.end_object();
}

// ---- Reading ---------------------------------------------------------------

struct Failure {
    std::string text;
};

// The field `key` of `object`, which is at `path`.
std::string joined(const std::string& path, const char* key) {
    // At the root the path is empty and the key stands alone: "version", but "presets[3].name"
    // further in.
    return path.empty() ? std::string(key) : path + "." + key;
}

// The field `key` of `object`, which is at `path`.
const Json& member(const Json& object, const std::string& path, const char* key) {
    const Json* found = json::find(object, key);
    if (found == nullptr) throw Failure{joined(path, key) + ": missing"};
    // Refers into the parsed tree, so it is valid only as long as that tree is.
    return *found;
}

const Json& object_at(const Json& parent, const std::string& path, const char* key,
                      std::string& inner_path) {
    // Set before any check, so the caller has the path for errors inside the object. It must not
    // be the same string as `path`, which is used again on the next line.
    inner_path = joined(path, key);
    const Json& value = member(parent, path, key);
    if (value.kind != Kind::Object)
        throw Failure{inner_path + ": " + json::shown(value) + " is not an object"};
    return value;
}

std::string span_text(int low, int high) {
    return std::to_string(low) + "\u2013" + std::to_string(high);
}

// Takes a label or a number. A text must equal a label exactly, case included; a number only has
// to lie within low to high, whether or not it has a label. Everything else falls through to the
// error at the end.
int read_value(const Json& object, const std::string& path, const char* key, Values values) {
    const Json& value = member(object, path, key);
    const Range range = range_of(values);
    if (value.kind == Kind::Text) {
        for (const auto& option : labels_of(values))
            if (option.label == value.text) return option.value;
    } else if (value.kind == Kind::Integer) {
        // Compared in its own type before the cast, so a huge number cannot shrink into the range.
        const auto number = value.integer;
        if (number >= range.low && number <= range.high) return static_cast<int>(number);
    }
    std::string what = std::string(range.noun) + " (" + range.offered + ")";
    // Added only where the accepted range is wider than the offered one. A channel of 200 is "not
    // a channel (0–16, 0 the preset's), nor a value the unit's messages carry (0–127)"; for a note
    // both ranges are 0–127 and the first part says it all.
    if (range.low < range.offered_low || range.high > range.offered_high)
        what +=
            ", nor a value the unit's messages carry (" + span_text(range.low, range.high) + ")";
    throw Failure{joined(path, key) + ": " + json::shown(value) + " is not " + what};
}

// A note's name is written beside it for people; read, it must name the same
// note, so that an edit of the name alone is never dropped unseen.
void check_note_name(const Json& object, const std::string& path, int note, NoteNaming naming) {
    const Json* name = json::find(object, "note_name");
    // The name may be left out; the number alone decides the note.
    if (name == nullptr) return;
    const std::string where = joined(path, "note_name") + ": " + json::shown(*name);
    if (name->kind != Kind::Text) throw Failure{where + " is not a note name"};
    const auto named = parse_note(name->text, naming);
    if (!named) throw Failure{where + " is not a note name (" + named.error() + ")"};
    // With "C3 = 60", a note of 60 beside "C4" stops here, since C4 is then 72.
    if (*named != note)
        throw Failure{where + " is note " + std::to_string(*named) + ", not the note " +
                      std::to_string(note) + " beside it (change both, or leave the name out)"};
}

void read_record(const Json& object, const std::string& path, ControlRecord& record,
                 const std::array<RecordKey, 5>& keys, NoteNaming naming) {
    for (const RecordKey& key : keys) {
        const int value = read_value(object, path, key.key, key.values);
        if (key.values == Values::Note) check_note_name(object, path, value, naming);
        // The cast loses nothing: the kinds in the three record tables all have bounds within 0 to
        // 255, and read_value has checked them.
        record.*key.member = static_cast<std::uint8_t>(value);
    }
}

// Demands exactly `size` entries. element() relies on this when it indexes the list without a
// check of its own.
const Json& array_of(const Json& object, const std::string& path, const char* key, std::size_t size,
                     const char* noun) {
    const Json& value = member(object, path, key);
    if (value.kind != Kind::Array || value.items.size() != size)
        throw Failure{joined(path, key) + ": " +
                      (value.kind == Kind::Array ? std::to_string(value.items.size()) + " " + noun
                                                 : json::shown(value)) +
                      ", a preset has " + std::to_string(size)};
    return value;
}

// Paths count from 0 as JSON tools do, while entries name themselves from 1: pads[4] is pad 5.
std::string indexed(const std::string& path, const char* key, std::size_t index) {
    return joined(path, key) + "[" + std::to_string(index) + "]";
}

const Json& element(const Json& array, const std::string& where, std::size_t index) {
    const Json& value = array.items[index];
    if (value.kind != Kind::Object)
        throw Failure{where + ": " + json::shown(value) + " is not an object"};
    return value;
}

// Where a control record stands in a preset's text: entry `index` of the
// list `list` (its name under `name_key`), or the `layer` object in it.
struct RecordPlace {
    // Compared through string_view, since == on two char pointers would compare addresses.
    const char* list;
    const char* name_key;
    std::size_t index;
    const char* layer; // null for the entry's own fields
    // A reference to one of the constant tables above, which outlive every place.
    const std::array<RecordKey, 5>& keys;
    // The record's index in the preset's controls.
    std::size_t slot;
};

// The name an entry gives itself, as the text writes it: 5, "C3", "F1".
std::string entry_name(const RecordPlace& place) {
    const std::string number = std::to_string(place.index + 1);
    // The quotation marks belong to the result, because check_entry_name compares it with what
    // json::shown gives for a JSON text.
    if (place.list == std::string_view("knobs")) return "\"C" + number + "\"";
    if (place.list == std::string_view("faders")) return "\"F" + number + "\"";
    return number;
}

// The pads, knobs and faders are listed in order; an entry that names itself
// ("pad": 5) must stand in its own place, or it would land in another's.
void check_entry_name(const Json& entry, const std::string& where, const RecordPlace& place) {
    const Json* named = json::find(entry, place.name_key);
    // An entry need not name itself; its position already says which control it is.
    if (named == nullptr) return;
    const std::string shown = json::shown(*named);
    const std::string own = entry_name(place);
    if (shown != own)
        throw Failure{joined(where, place.name_key) + ": " + shown + " is not this entry's (" +
                      own + ")"};
}

// For pad 5 of the first preset this gives "presets[0].pads[4]" for the note record and
// "presets[0].pads[4].pressure" for its pressure layer.
std::string record_path(const std::string& preset_path, const RecordPlace& place) {
    const std::string entry = indexed(preset_path, place.list, place.index);
    return place.layer == nullptr ? entry : joined(entry, place.layer);
}

// Calls visit(place) for each control record of a preset, in the text's order.
template <class Visit> void for_each_record(Visit visit) {
    // A pad's own fields come before its two layers, as write_preset writes them. range_notes gets
    // the order of its notes from here, so a change in the written order has to be made here too.
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        visit(RecordPlace{"pads", "pad", pad, nullptr, NOTE_KEYS, note_slot(pad)});
        visit(RecordPlace{"pads", "pad", pad, "pressure", CONTINUOUS_KEYS, pressure_slot(pad)});
        visit(RecordPlace{"pads", "pad", pad, "program", PROGRAM_KEYS, program_slot(pad)});
    }
    for (std::size_t knob = 0; knob < KNOB_COUNT; ++knob)
        visit(RecordPlace{"knobs", "knob", knob, nullptr, CONTINUOUS_KEYS, knob_slot(knob)});
    for (std::size_t fader = 0; fader < FADER_COUNT; ++fader)
        visit(RecordPlace{"faders", "fader", fader, nullptr, CONTINUOUS_KEYS, fader_slot(fader)});
}

struct SettingKey {
    const char* key;
    Values values;
};

// In the text's order, which is also the settings message's.
constexpr std::array<SettingKey, 5> SETTING_KEYS{{
    {"channel", Values::PresetChannel},
    {"transpose", Values::Transpose},
    {"velocity_curve", Values::Curve},
    {"pressure", Values::Pressure},
    {"velocity_mode", Values::VelocityMode},
}};

// Matched with SETTING_KEYS by position alone, so the order must be the same in both. int holds
// the signed transpose as well as the unsigned settings.
std::array<int, 5> settings_of(const Preset& preset) {
    return {preset.channel, preset.transpose, preset.velocity_curve, preset.pressure,
            preset.velocity_mode};
}

Preset read_preset(const Json& object, const std::string& path, std::string& name,
                   NoteNaming naming) {
    Preset preset;
    std::array<int, 5> settings{};
    // The results keep the positions of SETTING_KEYS; the assignments below pick them by index and
    // must follow its order.
    for (std::size_t i = 0; i < SETTING_KEYS.size(); ++i)
        settings[i] = read_value(object, path, SETTING_KEYS[i].key, SETTING_KEYS[i].values);
    preset.channel = static_cast<std::uint8_t>(settings[0]);
    preset.transpose = static_cast<std::int8_t>(settings[1]);
    preset.velocity_curve = static_cast<std::uint8_t>(settings[2]);
    preset.pressure = static_cast<std::uint8_t>(settings[3]);
    preset.velocity_mode = static_cast<std::uint8_t>(settings[4]);

    // All three lengths are checked before the first record is read, because the visitor below
    // indexes the lists directly.
    const Json& pads = array_of(object, path, "pads", PAD_COUNT, "pads");
    const Json& knobs = array_of(object, path, "knobs", KNOB_COUNT, "knobs");
    const Json& faders = array_of(object, path, "faders", FADER_COUNT, "faders");
    for_each_record([&](const RecordPlace& place) {
        const Json& list = place.list == std::string_view("pads")    ? pads
                           : place.list == std::string_view("knobs") ? knobs
                                                                     : faders;
        const std::string where = indexed(path, place.list, place.index);
        const Json& entry = element(list, where, place.index);
        // Starts as the entry's own path; object_at replaces it when the record is a layer, so
        // errors name the inner object.
        std::string layer_path = where;
        // Checked only on the visit to the entry's own fields, so once for a pad although it is
        // visited three times.
        if (place.layer == nullptr) check_entry_name(entry, where, place);
        const Json& record =
            place.layer == nullptr ? entry : object_at(entry, where, place.layer, layer_path);
        read_record(record, layer_path, preset.controls[place.slot], place.keys, naming);
    });
    // The slots behind the controls (the pads' pressure layers hold them) are
    // all in place now; the name is the only optional field.
    name.clear();
    if (const Json* found = json::find(object, "name")) {
        if (found->kind != Kind::Text)
            throw Failure{path + ".name: " + json::shown(*found) + " is not a text"};
        // A long name is refused here, not cut: 48 bytes pass and 49 do not. The size counts
        // bytes, so accented letters use up more than one.
        if (found->text.size() > NAME_LIMIT)
            throw Failure{path + ".name: " + std::to_string(found->text.size()) +
                          " bytes, a name holds at most " + std::to_string(NAME_LIMIT)};
        name = found->text;
    }
    return preset;
}

// How the file writes note names; Padloom's own naming when it does not say.
NoteNaming read_naming(const Json& root) {
    const Json* naming = json::find(root, "naming");
    // Without the key, names are read as "C3 = 60"; a key with any other text or kind is an error,
    // not a default.
    if (naming == nullptr) return NoteNaming::C3Is60;
    for (const NoteNaming each : {NoteNaming::C3Is60, NoteNaming::C4Is60})
        if (naming->kind == Kind::Text && naming->text == naming_text(each)) return each;
    throw Failure{"naming: " + json::shown(*naming) +
                  " is not a naming (\"C3 = 60\" or \"C4 = 60\")"};
}

// The preset's own number, which says where it lands; each once.
std::size_t read_number(const Json& object, const std::string& path,
                        std::array<std::optional<std::size_t>, PRESET_COUNT>& listed_at,
                        std::size_t position) {
    const Json& number = member(object, path, "preset");
    // Checked before 1 is taken off, so 0 and negative numbers never reach the conversion to an
    // unsigned index.
    if (number.kind != Kind::Integer || number.integer < 1 ||
        number.integer > static_cast<std::int64_t>(PRESET_COUNT))
        throw Failure{joined(path, "preset") + ": " + json::shown(number) +
                      " is not a preset (1\u2013" + std::to_string(PRESET_COUNT) + ")"};
    const auto index = static_cast<std::size_t>(number.integer - 1);
    // Holds the position of the entry that took this slot first. If presets[0] and presets[2] both
    // say 5, the error is at presets[2].preset and points back to presets[0].
    if (listed_at[index])
        throw Failure{joined(path, "preset") + ": " + json::shown(number) +
                      " is there twice (presets[" + std::to_string(*listed_at[index]) + "] too)"};
    listed_at[index] = position;
    return index;
}

} // namespace

std::string bank_to_json(const NamedBank& bank, NoteNaming naming) {
    std::array<std::size_t, PRESET_COUNT> all{};
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) all[i] = i;
    return presets_to_json(bank, all, naming);
}

std::string name_within_limit(std::string_view name) {
    if (name.size() <= NAME_LIMIT) return std::string(name);
    // The text is longer than the limit here, so name[end] exists: it is the first byte to be
    // dropped. If it continues a character, the cut moves back to that character's start. For a
    // three-byte character at bytes 47 to 49, end goes from 48 to 47 and the whole character is
    // left out.
    std::size_t end = NAME_LIMIT;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    while (end > 0 && name[end - 1] == ' ') --end;
    return std::string(name.substr(0, end));
}

std::string presets_to_json(const NamedBank& bank, std::span<const std::size_t> slots,
                            NoteNaming naming) {
    Emitter out;
    out.begin_object();
    out.text("format", "padloom-bank");
    out.number("version", BANK_JSON_VERSION);
    out.text("naming", naming_text(naming));
    out.begin_array("presets");
    // Indices past the bank are skipped. The others are written in the order given, and an index
    // given twice is written twice, which presets_from_json would refuse.
    for (const std::size_t i : slots)
        if (i < PRESET_COUNT) write_preset(out, bank, i, naming);
    out.end_array();
    out.end_object();
    return out.take() + "\n";
}

std::string preset_to_json(const NamedBank& bank, std::size_t index, NoteNaming naming) {
    // An index past the bank gives an empty text rather than an error.
    if (index >= PRESET_COUNT) return "";
    Emitter out;
    // Called at depth 0, so the object starts without indent. It has no "format" key, and
    // presets_from_json does not accept it as a file.
    write_preset(out, bank, index, naming);
    return out.take() + "\n";
}

tl::expected<NamedBank, std::string> bank_from_json(std::string_view text) {
    auto read = presets_from_json(text);
    if (!read) return tl::unexpected(read.error());
    // No slot can be listed twice, so a full count means that every slot was filled from the text.
    if (read->slots.size() != PRESET_COUNT)
        return tl::unexpected("presets: " + std::to_string(read->slots.size()) +
                              " presets, a bank has 16");
    return std::move(read->bank);
}

tl::expected<PresetsInJson, std::string> presets_from_json(std::string_view text) {
    const auto parsed = json::parse(text);
    if (!parsed) return tl::unexpected("not valid JSON: " + parsed.error());
    const Json& root = *parsed;
    // Checked before anything else, so that JSON of another sort is called not a bank, instead of
    // being reported for a missing field.
    const Json* format = json::find(root, "format");
    if (format == nullptr || format->kind != Kind::Text || format->text != "padloom-bank")
        return tl::unexpected(std::string("not a Padloom bank (no \"format\": \"padloom-bank\")"));
    // A missing or misplaced field ends the reading at once, with its path.
    try {
        // Read before the other fields, so a file of another version is refused for its version
        // and not for a field that differs.
        const Json& version = member(root, "", "version");
        if (version.kind != Kind::Integer || version.integer != BANK_JSON_VERSION)
            return tl::unexpected("version: " + json::shown(version) +
                                  " is not a version this Padloom reads (" +
                                  std::to_string(BANK_JSON_VERSION) + ")");
        // Needed before the presets, since their note names are checked against it.
        const NoteNaming naming = read_naming(root);
        const Json& presets = member(root, "", "presets");
        if (presets.kind != Kind::Array || presets.items.empty() ||
            presets.items.size() > PRESET_COUNT)
            return tl::unexpected("presets: " +
                                  (presets.kind == Kind::Array
                                       ? std::to_string(presets.items.size()) + " presets"
                                       : json::shown(presets)) +
                                  ", a bank has 16");
        const std::size_t count = presets.items.size();
        PresetsInJson read;
        std::array<std::optional<std::size_t>, PRESET_COUNT> listed_at{};
        for (std::size_t i = 0; i < count; ++i) {
            const std::string where = "presets[" + std::to_string(i) + "]";
            const Json& object = element(presets, where, i);
            // Read first, because it decides where the preset and its name are stored. The entries
            // may stand in any order in the text.
            const std::size_t slot = read_number(object, where, listed_at, i);
            read.bank.presets[slot] = read_preset(object, where, read.bank.names[slot], naming);
            read.slots.push_back(slot);
        }
        // Collected in the text's order; PresetsInJson promises them ascending.
        std::sort(read.slots.begin(), read.slots.end());
        return read;
    } catch (const Failure& failure) {
        return tl::unexpected(failure.text);
    }
}

std::vector<std::string> range_notes(const NamedBank& bank) {
    std::vector<std::string> notes;
    const auto note = [&](const std::string& path, const char* key, Values values, int value) {
        // Offered values leave no note. The rest are already in the bank, so this only reports and
        // changes nothing.
        if (offered(values, value)) return;
        const Range range = range_of(values);
        notes.push_back(joined(path, key) + ": " + std::to_string(value) +
                        " is outside the range of " + range.noun + " (" + range.offered +
                        "); kept as it is");
    };
    // Goes through every slot, also those a shorter text left at their defaults. The paths count
    // slots, so they match the text bank_to_json writes, where presets stand in slot order.
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        const Preset& preset = bank.presets[i];
        const std::string path = "presets[" + std::to_string(i) + "]";
        const std::array<int, 5> settings = settings_of(preset);
        for (std::size_t k = 0; k < SETTING_KEYS.size(); ++k)
            note(path, SETTING_KEYS[k].key, SETTING_KEYS[k].values, settings[k]);
        for_each_record([&](const RecordPlace& place) {
            const std::string where = record_path(path, place);
            for (const RecordKey& key : place.keys)
                note(where, key.key, key.values, preset.controls[place.slot].*key.member);
        });
    }
    return notes;
}

} // namespace padloom
