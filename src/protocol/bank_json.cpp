#include "protocol/bank_json.h"

#include "protocol/labels.h"
#include "protocol/note_names.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace padloom {

namespace {

using Json = nlohmann::ordered_json;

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

Json value_json(Values values, int value) {
    for (const auto& option : labels_of(values))
        if (option.value == value) return option.label;
    return value;
}

void write_record(Json& object, const ControlRecord& record, const std::array<RecordKey, 5>& keys,
                  bool c3_is_60) {
    for (const RecordKey& key : keys) {
        const std::uint8_t value = record.*key.member;
        object[key.key] = value_json(key.values, value);
        if (key.values == Values::Note) object["note_name"] = note_name(value, c3_is_60);
    }
}

// ---- Reading ---------------------------------------------------------------

struct Failure {
    std::string text;
};

std::string shown(const Json& value) {
    return value.dump();
}

// The field `key` of `object`, which is at `path`.
std::string joined(const std::string& path, const char* key) {
    return path.empty() ? std::string(key) : path + "." + key;
}

// The field `key` of `object`, which is at `path`.
const Json& member(const Json& object, const std::string& path, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) throw Failure{joined(path, key) + ": missing"};
    return *found;
}

const Json& object_at(const Json& parent, const std::string& path, const char* key,
                      std::string& inner_path) {
    inner_path = joined(path, key);
    const Json& value = member(parent, path, key);
    if (!value.is_object()) throw Failure{inner_path + ": " + shown(value) + " is not an object"};
    return value;
}

int read_value(const Json& object, const std::string& path, const char* key, Values values) {
    const Json& value = member(object, path, key);
    const std::string where = joined(path, key);
    const Range range = range_of(values);
    if (value.is_string()) {
        for (const auto& option : labels_of(values))
            if (option.label == value.get<std::string>()) return option.value;
    } else if (value.is_number_integer()) {
        const auto number = value.get<long long>();
        const bool listed =
            values != Values::VelocityMode || number == 1 || number == 2 || number == 4;
        if (number >= range.low && number <= range.high && listed) return static_cast<int>(number);
    }
    throw Failure{where + ": " + shown(value) + " is not " + range.what};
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
    const std::string where = joined(path, key);
    if (!value.is_array() || value.size() != size)
        throw Failure{
            where + ": " +
            (value.is_array() ? std::to_string(value.size()) + " " + noun : shown(value)) +
            ", a preset has " + std::to_string(size)};
    return value;
}

std::string indexed(const std::string& path, const char* key, std::size_t index) {
    return joined(path, key) + "[" + std::to_string(index) + "]";
}

const Json& element(const Json& array, const std::string& where, std::size_t index) {
    const Json& value = array[index];
    if (!value.is_object()) throw Failure{where + ": " + shown(value) + " is not an object"};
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
    if (const auto found = object.find("name"); found != object.end()) {
        if (!found->is_string()) throw Failure{path + ".name: " + shown(*found) + " is not a text"};
        name = found->get<std::string>();
    }
    return preset;
}

} // namespace

namespace {

Json preset_json(const NamedBank& bank, std::size_t i, bool c3_is_60) {
    const Preset& preset = bank.presets[i];
    Json object;
    object["preset"] = i + 1;
    if (!bank.names[i].empty()) object["name"] = bank.names[i];
    object["channel"] = preset.channel;
    object["transpose"] = preset.transpose;
    object["velocity_curve"] = preset.velocity_curve;
    object["pressure"] = preset.pressure;
    object["velocity_mode"] = preset.velocity_mode;
    Json pads = Json::array();
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        Json entry;
        entry["pad"] = pad + 1;
        write_record(entry, preset.controls[note_slot(pad)], NOTE_KEYS, c3_is_60);
        Json pressure, program;
        write_record(pressure, preset.controls[pressure_slot(pad)], CONTINUOUS_KEYS, c3_is_60);
        write_record(program, preset.controls[program_slot(pad)], PROGRAM_KEYS, c3_is_60);
        entry["pressure"] = std::move(pressure);
        entry["program"] = std::move(program);
        pads.push_back(std::move(entry));
    }
    object["pads"] = std::move(pads);
    auto continuous = [&](const char* prefix, std::size_t count, auto slot_of) {
        Json list = Json::array();
        for (std::size_t k = 0; k < count; ++k) {
            Json entry;
            entry[prefix[0] == 'C' ? "knob" : "fader"] = prefix + std::to_string(k + 1);
            write_record(entry, preset.controls[slot_of(k)], CONTINUOUS_KEYS, c3_is_60);
            list.push_back(std::move(entry));
        }
        return list;
    };
    object["knobs"] = continuous("C", KNOB_COUNT, knob_slot);
    object["faders"] = continuous("F", FADER_COUNT, fader_slot);
    return object;
}

} // namespace

std::string bank_to_json(const NamedBank& bank, bool c3_is_60) {
    Json root;
    root["format"] = "padloom-bank";
    root["version"] = BANK_JSON_VERSION;
    root["naming"] = c3_is_60 ? "C3 = 60" : "C4 = 60";
    Json presets = Json::array();
    for (std::size_t i = 0; i < PRESET_COUNT; ++i)
        presets.push_back(preset_json(bank, i, c3_is_60));
    root["presets"] = std::move(presets);
    return root.dump(2) + "\n";
}

std::string preset_to_json(const NamedBank& bank, std::size_t index, bool c3_is_60) {
    if (index >= PRESET_COUNT) return "";
    return preset_json(bank, index, c3_is_60).dump(2) + "\n";
}

tl::expected<NamedBank, std::string> bank_from_json(std::string_view text) {
    // The parser's own exceptions end here: the caller gets a reason.
    try {
        const Json root = Json::parse(text.begin(), text.end());
        if (!root.is_object() || !root.contains("format") || root.at("format") != "padloom-bank")
            return tl::unexpected(
                std::string("not a Padloom bank (no \"format\": \"padloom-bank\")"));
        const Json& version = member(root, "", "version");
        if (!version.is_number_integer() || version.get<long long>() != BANK_JSON_VERSION)
            return tl::unexpected("version: " + shown(version) +
                                  " is not a version this Padloom reads (" +
                                  std::to_string(BANK_JSON_VERSION) + ")");
        const Json& presets = member(root, "", "presets");
        if (!presets.is_array() || presets.size() != PRESET_COUNT)
            return tl::unexpected("presets: " +
                                  (presets.is_array() ? std::to_string(presets.size()) + " presets"
                                                      : shown(presets)) +
                                  ", a bank has 16");
        NamedBank bank;
        for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
            const std::string where = "presets[" + std::to_string(i) + "]";
            bank.presets[i] = read_preset(element(presets, where, i), where, bank.names[i]);
        }
        return bank;
    } catch (const Failure& failure) {
        return tl::unexpected(failure.text);
    } catch (const nlohmann::json::exception& error) {
        return tl::unexpected("not valid JSON: " + std::string(error.what()));
    }
}

} // namespace padloom
