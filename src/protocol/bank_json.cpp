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

// How a field's value is written and which values it takes.
enum class Values {
    PadMode,       // a label of pad_mode_options, or any byte
    Send,          // a label of send_options, or any byte
    ProgramBank,   // "on", "off", or any byte
    Note,          // 0–127, with its name beside it
    Data,          // 0–127
    Byte,          // 0–255 (bytes the unit keeps but does not use)
    Channel,       // 0–16, 0 the preset's own
    PresetChannel, // 1–16
    Transpose,     // -24–24
    Curve,         // 1–12
    Pressure,      // 1–3
    VelocityMode,  // 1, 2 or 4
};

struct Range {
    int low;
    int high;
    const char* what;
};

Range range_of(Values values) {
    switch (values) {
    case Values::PadMode:
        return {0, 255, "a mode (Note, Note toggle, Off or 0\u2013255)"};
    case Values::Send:
        return {0, 255, "a send (\"CC 0\"\u2013\"CC 127\", a function, Off or 0\u2013255)"};
    case Values::ProgramBank:
        return {0, 255, "a program/bank setting (on, off or 0\u2013255)"};
    case Values::Note:
        return {0, 127, "a note (0\u2013127)"};
    case Values::Data:
        return {0, 127, "a value (0\u2013127)"};
    case Values::Byte:
        return {0, 255, "a byte (0\u2013255)"};
    case Values::Channel:
        return {0, 16, "a channel (0\u201316, 0 the preset's)"};
    case Values::PresetChannel:
        return {1, 16, "a channel (1\u201316)"};
    case Values::Transpose:
        return {-24, 24, "a transpose (-24\u201324)"};
    case Values::Curve:
        return {1, 12, "a velocity curve (1\u201312)"};
    case Values::Pressure:
        return {1, 3, "a pressure setting (1\u20133)"};
    case Values::VelocityMode:
        return {1, 4, "a velocity mode (1, 2 or 4)"};
    }
    return {0, 255, "a byte (0\u2013255)"};
}

// Built once: the send list alone has 146 labels.
const std::vector<Option<std::uint8_t>>& labels_of(Values values) {
    static const std::vector<Option<std::uint8_t>> pad_modes = pad_mode_options();
    static const std::vector<Option<std::uint8_t>> sends = send_options();
    static const std::vector<Option<std::uint8_t>> program_banks{{KIND_PROGRAM, "on"},
                                                                 {KIND_OFF, "off"}};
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
constexpr std::array<RecordKey, 5> CONTINUOUS_KEYS{{
    {"send", &ControlRecord::kind, Values::Send},
    {"channel", &ControlRecord::channel, Values::Channel},
    {"min", &ControlRecord::low, Values::Data},
    {"max", &ControlRecord::high, Values::Data},
    {"number", &ControlRecord::number, Values::Byte},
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
        first_ = true;
    }
    void end(char bracket) {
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

void write_value(Emitter& out, const char* key, Values values, int value) {
    for (const auto& option : labels_of(values))
        if (option.value == value) return out.text(key, option.label);
    out.number(key, value);
}

void write_record(Emitter& out, const ControlRecord& record, const std::array<RecordKey, 5>& keys,
                  bool c3_is_60) {
    for (const RecordKey& key : keys) {
        const std::uint8_t value = record.*key.member;
        write_value(out, key.key, key.values, value);
        if (key.values == Values::Note) out.text("note_name", note_name(value, c3_is_60));
    }
}

void write_preset(Emitter& out, const NamedBank& bank, std::size_t i, bool c3_is_60) {
    const Preset& preset = bank.presets[i];
    out.begin_object();
    out.number("preset", static_cast<int>(i + 1));
    if (!bank.names[i].empty()) out.text("name", bank.names[i]);
    out.number("channel", preset.channel);
    out.number("transpose", preset.transpose);
    out.number("velocity_curve", preset.velocity_curve);
    out.number("pressure", preset.pressure);
    out.number("velocity_mode", preset.velocity_mode);
    out.begin_array("pads");
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        out.begin_object();
        out.number("pad", static_cast<int>(pad + 1));
        write_record(out, preset.controls[note_slot(pad)], NOTE_KEYS, c3_is_60);
        out.begin_object("pressure");
        write_record(out, preset.controls[pressure_slot(pad)], CONTINUOUS_KEYS, c3_is_60);
        out.end_object();
        out.begin_object("program");
        write_record(out, preset.controls[program_slot(pad)], PROGRAM_KEYS, c3_is_60);
        out.end_object();
        out.end_object();
    }
    out.end_array();
    auto continuous = [&](const char* list, const char* name, const char* prefix, std::size_t count,
                          auto slot_of) {
        out.begin_array(list);
        for (std::size_t k = 0; k < count; ++k) {
            out.begin_object();
            out.text(name, prefix + std::to_string(k + 1));
            write_record(out, preset.controls[slot_of(k)], CONTINUOUS_KEYS, c3_is_60);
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
    return path.empty() ? std::string(key) : path + "." + key;
}

// The field `key` of `object`, which is at `path`.
const Json& member(const Json& object, const std::string& path, const char* key) {
    const Json* found = json::find(object, key);
    if (found == nullptr) throw Failure{joined(path, key) + ": missing"};
    return *found;
}

const Json& object_at(const Json& parent, const std::string& path, const char* key,
                      std::string& inner_path) {
    inner_path = joined(path, key);
    const Json& value = member(parent, path, key);
    if (value.kind != Kind::Object)
        throw Failure{inner_path + ": " + json::shown(value) + " is not an object"};
    return value;
}

int read_value(const Json& object, const std::string& path, const char* key, Values values) {
    const Json& value = member(object, path, key);
    const Range range = range_of(values);
    if (value.kind == Kind::Text) {
        for (const auto& option : labels_of(values))
            if (option.label == value.text) return option.value;
    } else if (value.kind == Kind::Integer) {
        const auto number = value.integer;
        const bool listed =
            values != Values::VelocityMode || number == 1 || number == 2 || number == 4;
        if (number >= range.low && number <= range.high && listed) return static_cast<int>(number);
    }
    throw Failure{joined(path, key) + ": " + json::shown(value) + " is not " + range.what};
}

void read_record(const Json& object, const std::string& path, ControlRecord& record,
                 const std::array<RecordKey, 5>& keys) {
    for (const RecordKey& key : keys)
        record.*key.member =
            static_cast<std::uint8_t>(read_value(object, path, key.key, key.values));
}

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

std::string indexed(const std::string& path, const char* key, std::size_t index) {
    return joined(path, key) + "[" + std::to_string(index) + "]";
}

const Json& element(const Json& array, const std::string& where, std::size_t index) {
    const Json& value = array.items[index];
    if (value.kind != Kind::Object)
        throw Failure{where + ": " + json::shown(value) + " is not an object"};
    return value;
}

Preset read_preset(const Json& object, const std::string& path, std::string& name) {
    Preset preset;
    preset.channel =
        static_cast<std::uint8_t>(read_value(object, path, "channel", Values::PresetChannel));
    preset.transpose =
        static_cast<std::int8_t>(read_value(object, path, "transpose", Values::Transpose));
    preset.velocity_curve =
        static_cast<std::uint8_t>(read_value(object, path, "velocity_curve", Values::Curve));
    preset.pressure =
        static_cast<std::uint8_t>(read_value(object, path, "pressure", Values::Pressure));
    preset.velocity_mode =
        static_cast<std::uint8_t>(read_value(object, path, "velocity_mode", Values::VelocityMode));

    const Json& pads = array_of(object, path, "pads", PAD_COUNT, "pads");
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const std::string where = indexed(path, "pads", pad);
        const Json& entry = element(pads, where, pad);
        read_record(entry, where, preset.controls[note_slot(pad)], NOTE_KEYS);
        std::string layer;
        read_record(object_at(entry, where, "pressure", layer), layer,
                    preset.controls[pressure_slot(pad)], CONTINUOUS_KEYS);
        read_record(object_at(entry, where, "program", layer), layer,
                    preset.controls[program_slot(pad)], PROGRAM_KEYS);
    }
    const Json& knobs = array_of(object, path, "knobs", KNOB_COUNT, "knobs");
    for (std::size_t knob = 0; knob < KNOB_COUNT; ++knob) {
        const std::string where = indexed(path, "knobs", knob);
        read_record(element(knobs, where, knob), where, preset.controls[knob_slot(knob)],
                    CONTINUOUS_KEYS);
    }
    const Json& faders = array_of(object, path, "faders", FADER_COUNT, "faders");
    for (std::size_t fader = 0; fader < FADER_COUNT; ++fader) {
        const std::string where = indexed(path, "faders", fader);
        read_record(element(faders, where, fader), where, preset.controls[fader_slot(fader)],
                    CONTINUOUS_KEYS);
    }
    // The slots behind the controls (the pads' pressure layers hold them) are
    // all in place now; the name is the only optional field.
    name.clear();
    if (const Json* found = json::find(object, "name")) {
        if (found->kind != Kind::Text)
            throw Failure{path + ".name: " + json::shown(*found) + " is not a text"};
        name = found->text;
    }
    return preset;
}

// A preset of a file of fewer presets than a bank lands where its number says.
std::size_t numbered_slot(const Json& object, const std::string& path) {
    const Json& number = member(object, path, "preset");
    if (number.kind != Kind::Integer || number.integer < 1 ||
        number.integer > static_cast<std::int64_t>(PRESET_COUNT))
        throw Failure{joined(path, "preset") + ": " + json::shown(number) +
                      " is not a preset number (1\u201316)"};
    return static_cast<std::size_t>(number.integer - 1);
}

} // namespace

std::string bank_to_json(const NamedBank& bank, bool c3_is_60) {
    std::array<std::size_t, PRESET_COUNT> all{};
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) all[i] = i;
    return presets_to_json(bank, all, c3_is_60);
}

std::string presets_to_json(const NamedBank& bank, std::span<const std::size_t> slots,
                            bool c3_is_60) {
    Emitter out;
    out.begin_object();
    out.text("format", "padloom-bank");
    out.number("version", BANK_JSON_VERSION);
    out.text("naming", c3_is_60 ? "C3 = 60" : "C4 = 60");
    out.begin_array("presets");
    for (const std::size_t i : slots)
        if (i < PRESET_COUNT) write_preset(out, bank, i, c3_is_60);
    out.end_array();
    out.end_object();
    return out.take() + "\n";
}

std::string preset_to_json(const NamedBank& bank, std::size_t index, bool c3_is_60) {
    if (index >= PRESET_COUNT) return "";
    Emitter out;
    write_preset(out, bank, index, c3_is_60);
    return out.take() + "\n";
}

tl::expected<NamedBank, std::string> bank_from_json(std::string_view text) {
    auto read = presets_from_json(text);
    if (!read) return tl::unexpected(read.error());
    if (read->slots.size() != PRESET_COUNT)
        return tl::unexpected("presets: " + std::to_string(read->slots.size()) +
                              " presets, a bank has 16");
    return std::move(read->bank);
}

tl::expected<PresetsInJson, std::string> presets_from_json(std::string_view text) {
    const auto parsed = json::parse(text);
    if (!parsed) return tl::unexpected("not valid JSON: " + parsed.error());
    const Json& root = *parsed;
    const Json* format = json::find(root, "format");
    if (format == nullptr || format->kind != Kind::Text || format->text != "padloom-bank")
        return tl::unexpected(std::string("not a Padloom bank (no \"format\": \"padloom-bank\")"));
    // A missing or misplaced field ends the reading at once, with its path.
    try {
        const Json& version = member(root, "", "version");
        if (version.kind != Kind::Integer || version.integer != BANK_JSON_VERSION)
            return tl::unexpected("version: " + json::shown(version) +
                                  " is not a version this Padloom reads (" +
                                  std::to_string(BANK_JSON_VERSION) + ")");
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
        for (std::size_t i = 0; i < count; ++i) {
            const std::string where = "presets[" + std::to_string(i) + "]";
            const Json& object = element(presets, where, i);
            const std::size_t slot = count == PRESET_COUNT ? i : numbered_slot(object, where);
            if (std::find(read.slots.begin(), read.slots.end(), slot) != read.slots.end())
                throw Failure{where + ".preset: " + std::to_string(slot + 1) + " is there twice"};
            read.bank.presets[slot] = read_preset(object, where, read.bank.names[slot]);
            read.slots.push_back(slot);
        }
        std::sort(read.slots.begin(), read.slots.end());
        return read;
    } catch (const Failure& failure) {
        return tl::unexpected(failure.text);
    }
}

} // namespace padloom
