// A bank's JSON text changed in a few places, for the reader's field checks:
// the input is a list of patches (a node of a valid bank's tree, and what to
// do there), so every text the reader sees is a whole bank but for them.
// Shared by the libFuzzer target and the unit test that replays its kept inputs.
//
// What must hold: the text is refused with a reason, or read as a bank that
// writes and reads back the same (check_bank_json), and that keeps every
// value the text gave, where the text puts each control where it belongs.
#pragma once

#include "fuzz_input.h"
#include "protocol/json_text.h"
#include "protocol/labels.h"
#include "protocol/note_names.h"
#include "protocol_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace padloom::fuzzing {

// Every field within its range, and no two presets or controls alike.
inline NamedBank valid_distinct_bank() {
    NamedBank bank;
    constexpr std::array<std::uint8_t, 3> MODES{1, 2, 4};
    for (std::size_t p = 0; p < PRESET_COUNT; ++p) {
        Preset& preset = bank.presets[p];
        for (std::size_t s = 0; s < CONTROL_COUNT; ++s) {
            preset.controls[s] = {static_cast<std::uint8_t>((p + s) % 17),
                                  static_cast<std::uint8_t>((p * 31 + s * 7) % 256),
                                  static_cast<std::uint8_t>((p * 5 + s * 3) % 128),
                                  static_cast<std::uint8_t>((p * 11 + s) % 128),
                                  static_cast<std::uint8_t>((p * 13 + s * 9) % 128)};
        }
        preset.channel = static_cast<std::uint8_t>(p % 16 + 1);
        preset.transpose = static_cast<std::int8_t>(static_cast<int>(p * 3 % 49) - 24);
        preset.velocity_curve = static_cast<std::uint8_t>(p % 12 + 1);
        preset.pressure = static_cast<std::uint8_t>(p % 3 + 1);
        preset.velocity_mode = MODES[p % 3];
    }
    bank.names[0] = "Kit";
    bank.names[5] = "B\u00e4ss \u2013 \"low\"";
    bank.names[15] = "Last";
    return bank;
}

// The same bank as the unit's messages carry it: a continuous control's
// number is no part of them.
inline NamedBank valid_unit_bank() {
    NamedBank bank = valid_distinct_bank();
    for (Preset& preset : bank.presets)
        for (std::size_t s = 0; s < note_slot(0); ++s) preset.controls[s].number = 0;
    return bank;
}

// ---- The tree ----------------------------------------------------------------

// Written back as text with what JSON must escape escaped; numbers as written.
inline void append_json(std::string& out, const json::Value& value) {
    switch (value.kind) {
    case json::Kind::Null:
        out += "null";
        return;
    case json::Kind::Boolean:
        out += value.boolean ? "true" : "false";
        return;
    case json::Kind::Integer:
    case json::Kind::Fraction:
        out += value.text.empty() ? std::to_string(value.integer) : value.text;
        return;
    case json::Kind::Text:
        out += json::quoted(value.text);
        return;
    case json::Kind::Array:
        out += '[';
        for (std::size_t i = 0; i < value.items.size(); ++i) {
            if (i > 0) out += ',';
            append_json(out, value.items[i]);
        }
        out += ']';
        return;
    case json::Kind::Object:
        out += '{';
        for (std::size_t i = 0; i < value.members.size(); ++i) {
            if (i > 0) out += ',';
            out += json::quoted(value.members[i].name);
            out += ':';
            append_json(out, value.members[i].value);
        }
        out += '}';
        return;
    }
}

// A node by the positions of the members and items on the way to it.
using TreePath = std::vector<std::size_t>;

inline json::Value* node_at(json::Value& root, const TreePath& path) {
    json::Value* node = &root;
    for (const std::size_t at : path) {
        if (node->kind == json::Kind::Object && at < node->members.size())
            node = &node->members[at].value;
        else if (node->kind == json::Kind::Array && at < node->items.size())
            node = &node->items[at];
        else
            return nullptr;
    }
    return node;
}

inline void collect_paths(const json::Value& node, TreePath& path, std::vector<TreePath>& out) {
    out.push_back(path);
    const std::size_t count =
        node.kind == json::Kind::Object ? node.members.size() : node.items.size();
    if (node.kind != json::Kind::Object && node.kind != json::Kind::Array) return;
    for (std::size_t i = 0; i < count; ++i) {
        path.push_back(i);
        collect_paths(node.kind == json::Kind::Object ? node.members[i].value : node.items[i], path,
                      out);
        path.pop_back();
    }
}

inline json::Value integer_value(std::int64_t number) {
    json::Value value;
    value.kind = json::Kind::Integer;
    value.integer = number;
    value.text = std::to_string(number);
    return value;
}

inline json::Value text_value(std::string text) {
    json::Value value;
    value.kind = json::Kind::Text;
    value.text = std::move(text);
    return value;
}

// The seed bank's tree, every node's path, every key and every label a field takes.
struct PatchSeed {
    json::Value tree;
    std::vector<TreePath> paths;
    std::vector<std::string> keys;
    std::vector<std::string> texts;
};

inline const PatchSeed& patch_seed() {
    static const PatchSeed seed = [] {
        PatchSeed made;
        made.tree = *json::parse(bank_to_json(valid_distinct_bank(), NoteNaming::C3Is60));
        TreePath path;
        collect_paths(made.tree, path, made.paths);
        for (const TreePath& at : made.paths) {
            const json::Value* parent =
                at.empty() ? nullptr : node_at(made.tree, TreePath(at.begin(), at.end() - 1));
            if (parent == nullptr || parent->kind != json::Kind::Object) continue;
            const std::string& key = parent->members[at.back()].name;
            if (std::find(made.keys.begin(), made.keys.end(), key) == made.keys.end())
                made.keys.push_back(key);
        }
        for (const auto& option : pad_mode_options()) made.texts.push_back(option.label);
        for (const auto& option : send_options()) made.texts.push_back(option.label);
        for (const char* text : {"on", "off", "C3 = 60", "C4 = 60", "padloom-bank", "C1", "F4", ""})
            made.texts.emplace_back(text);
        for (int note = 0; note < 128; note += 7) {
            made.texts.push_back(note_name(static_cast<std::uint8_t>(note), NoteNaming::C3Is60));
            made.texts.push_back(note_name(static_cast<std::uint8_t>(note), NoteNaming::C4Is60));
        }
        return made;
    }();
    return seed;
}

// Numbers at and around the edges of the fields' ranges, and of the types that hold them.
inline constexpr std::array<std::int64_t, 24> EDGE_NUMBERS{
    -1, 0,  1,  2,  3,   4,   5,   11,  12,  13,  15,  16,
    17, 23, 24, 25, -24, -25, 126, 127, 128, 255, 256, 4294967297};

// Applies one patch; false when the input has run out.
inline bool apply_patch(FuzzInput& in, json::Value& root) {
    if (in.empty()) return false;
    const PatchSeed& seed = patch_seed();
    const std::uint8_t op = in.byte();
    const TreePath& path = seed.paths[in.choice(seed.paths.size())];
    json::Value* node = node_at(root, path);
    if (node == nullptr) return true; // gone with an earlier patch
    switch (op % 9) {
    case 0:
        *node = integer_value(EDGE_NUMBERS[in.byte() % EDGE_NUMBERS.size()]);
        break;
    case 1: // one step or a few from what is there
        *node = integer_value(node->integer + static_cast<std::int8_t>(in.byte()));
        break;
    case 2:
        *node = text_value(seed.texts[in.choice(seed.texts.size())]);
        break;
    case 3: // any bytes, as the text will hold them
        *node = *json::parse(json::quoted(in.text()));
        break;
    case 4: { // another kind of value, or a number written otherwise
        static const std::array<std::string_view, 10> OTHERS{
            "null", "true", "false", "[]", "{}", "1.0", "1e1", "-0", "0.5", "127.0"};
        *node = *json::parse(OTHERS[in.byte() % OTHERS.size()]);
        break;
    }
    case 5: { // one member or item fewer
        if (path.empty()) break;
        json::Value* parent = node_at(root, TreePath(path.begin(), path.end() - 1));
        const auto at = static_cast<std::ptrdiff_t>(path.back());
        if (parent->kind == json::Kind::Object)
            parent->members.erase(parent->members.begin() + at);
        else
            parent->items.erase(parent->items.begin() + at);
        break;
    }
    case 6: { // a member repeated with another value, or an item twice
        if (path.empty()) break;
        json::Value* parent = node_at(root, TreePath(path.begin(), path.end() - 1));
        if (parent->kind == json::Kind::Object) {
            json::Member again = parent->members[path.back()];
            again.value = integer_value(EDGE_NUMBERS[in.byte() % EDGE_NUMBERS.size()]);
            parent->members.push_back(std::move(again));
        } else {
            parent->items.push_back(parent->items[path.back()]);
        }
        break;
    }
    case 7: { // a member under another name
        if (path.empty()) break;
        json::Value* parent = node_at(root, TreePath(path.begin(), path.end() - 1));
        if (parent->kind == json::Kind::Object)
            parent->members[path.back()].name = seed.keys[in.choice(seed.keys.size())];
        break;
    }
    case 8: { // two nodes trade places, neither inside the other
        const TreePath& other = seed.paths[in.choice(seed.paths.size())];
        const auto inside = [](const TreePath& a, const TreePath& b) {
            return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
        };
        if (inside(path, other) || inside(other, path)) break;
        if (json::Value* there = node_at(root, other)) std::swap(*node, *there);
        break;
    }
    }
    return true;
}

// ---- What the reader kept ------------------------------------------------------

// The fields that hold a preset's or a control's values, as opposed to the
// names that say which preset or control an object is.
inline bool is_value_key(std::string_view key) {
    static constexpr std::array<std::string_view, 18> KEYS{
        "name", "channel", "transpose",    "velocity_curve", "pressure", "velocity_mode",
        "mode", "note",    "velocity_on",  "velocity_off",   "send",     "min",
        "max",  "number",  "program_bank", "program",        "bank_msb", "bank_lsb"};
    return std::find(KEYS.begin(), KEYS.end(), key) != KEYS.end();
}

// Whether a value written as a number and one written as a label are the same.
inline bool same_field_value(std::string_view key, const json::Value& given,
                             const json::Value& kept) {
    if (given.kind == kept.kind) {
        if (given.kind == json::Kind::Integer) return given.integer == kept.integer;
        if (given.kind == json::Kind::Text) return given.text == kept.text;
        return false;
    }
    const json::Value& number = given.kind == json::Kind::Integer ? given : kept;
    const json::Value& label = given.kind == json::Kind::Text ? given : kept;
    if (number.kind != json::Kind::Integer || label.kind != json::Kind::Text) return false;
    std::vector<Option<std::uint8_t>> options;
    if (key == "mode") options = pad_mode_options();
    if (key == "send") options = send_options();
    if (key == "program_bank") options = {{KIND_PROGRAM, "on"}, {KIND_OFF, "off"}};
    for (const auto& option : options)
        if (option.label == label.text) return option.value == number.integer;
    return false;
}

// Whether a number is one the bank format lets the field hold: the format's
// own table, kept apart from the reader so that a widened range shows.
inline bool in_documented_range(std::string_view key, bool preset_field, std::int64_t value) {
    const auto within = [&](std::int64_t low, std::int64_t high) {
        return value >= low && value <= high;
    };
    if (preset_field) {
        if (key == "channel") return within(1, 16);
        if (key == "transpose") return within(-24, 24);
        if (key == "velocity_curve") return within(1, 12);
        if (key == "pressure") return within(1, 3);
        if (key == "velocity_mode") return value == 1 || value == 2 || value == 4;
        return false;
    }
    if (key == "channel") return within(0, 16);
    if (key == "mode" || key == "send" || key == "program_bank" || key == "number")
        return within(0, 255);
    return within(0, 127); // note, velocities, min, max, program and bank
}

// Whether every preset and control sits where its own number or name says,
// so that the values given for one can be looked for in the same place.
inline bool identities_in_place(const json::Value& root) {
    const json::Value* presets = json::find(root, "presets");
    if (presets == nullptr || presets->kind != json::Kind::Array) return false;
    const auto numbered = [](const json::Value& object, const char* key,
                             const json::Value& expected) {
        const json::Value* found = json::find(object, key);
        return found != nullptr && found->kind == expected.kind &&
               found->integer == expected.integer && found->text == expected.text;
    };
    for (std::size_t p = 0; p < presets->items.size(); ++p) {
        const json::Value& preset = presets->items[p];
        if (!numbered(preset, "preset", integer_value(static_cast<std::int64_t>(p + 1))))
            return false;
        for (const auto& [list, key, prefix] :
             {std::tuple{"pads", "pad", ""}, {"knobs", "knob", "C"}, {"faders", "fader", "F"}}) {
            const json::Value* controls = json::find(preset, list);
            if (controls == nullptr) continue;
            for (std::size_t k = 0; k < controls->items.size(); ++k) {
                const std::string number = std::to_string(k + 1);
                const json::Value expected = *prefix == 0
                                                 ? integer_value(static_cast<std::int64_t>(k + 1))
                                                 : text_value(prefix + number);
                if (!numbered(controls->items[k], key, expected)) return false;
            }
        }
    }
    return true;
}

// Whether a control's note and its name beside it agree, under the text's naming.
inline bool note_agrees(const json::Value& object, const json::Value& root) {
    const json::Value* note = json::find(object, "note");
    const json::Value* name = json::find(object, "note_name");
    const json::Value* naming = json::find(root, "naming");
    if (name == nullptr) return true;
    if (note == nullptr || note->kind != json::Kind::Integer || naming == nullptr ||
        naming->kind != json::Kind::Text || name->kind != json::Kind::Text)
        return false;
    if (naming->text != "C3 = 60" && naming->text != "C4 = 60") return false;
    if (note->integer < 0 || note->integer > 127) return true; // refused anyway
    return note_name(static_cast<std::uint8_t>(note->integer),
                     naming->text == "C3 = 60" ? NoteNaming::C3Is60 : NoteNaming::C4Is60) ==
           name->text;
}

// Empty when every value field of `given` has its value in `kept` at the same place.
inline std::string kept_fields(const json::Value& given, const json::Value& kept,
                               const json::Value& root, const std::string& where) {
    if (given.kind == json::Kind::Array) {
        if (kept.kind != json::Kind::Array) return "";
        for (std::size_t i = 0; i < given.items.size() && i < kept.items.size(); ++i) {
            auto fault = kept_fields(given.items[i], kept.items[i], root,
                                     where + "[" + std::to_string(i) + "]");
            if (!fault.empty()) return fault;
        }
        return "";
    }
    if (given.kind != json::Kind::Object || kept.kind != json::Kind::Object) return "";
    for (const json::Member& member : given.members) {
        // A repeated name: the last one is the member.
        const json::Value& value = *json::find(given, member.name);
        const json::Value* there = json::find(kept, member.name);
        if (there == nullptr) continue;
        const std::string at = where + "." + member.name;
        if (value.kind == json::Kind::Object || value.kind == json::Kind::Array) {
            auto fault = kept_fields(value, *there, root, at);
            if (!fault.empty()) return fault;
            continue;
        }
        if (!is_value_key(member.name)) continue;
        // A note and a name that disagree: either may be the one that holds.
        if (member.name == "note" && !note_agrees(given, root)) continue;
        // The preset's own fields sit right under its entry in the list.
        const bool preset_field = where.find('.', 1) == std::string::npos;
        if (value.kind == json::Kind::Integer &&
            !in_documented_range(member.name, preset_field, value.integer))
            return at + ": " + json::shown(value) + " was taken, outside the field's range";
        if (!same_field_value(member.name, value, *there))
            return at + ": " + json::shown(value) + " was read as " + json::shown(*there);
    }
    return "";
}

// Empty when the patched text was handled soundly, otherwise what went wrong.
inline std::string check_patched_bank_json(std::span<const std::uint8_t> input) {
    json::Value root = patch_seed().tree;
    FuzzInput in(input);
    for (int patches = 0; patches < 32 && apply_patch(in, root); ++patches) {
    }
    std::string text;
    append_json(text, root);
    const auto bank = bank_from_json(text);
    if (auto fault = check_bank_json_read(bank); !fault.empty()) return fault;
    if (!bank || !identities_in_place(root)) return "";
    const json::Value* naming = json::find(root, "naming");
    const NoteNaming written_naming =
        naming == nullptr || naming->kind != json::Kind::Text || naming->text != "C4 = 60"
            ? NoteNaming::C3Is60
            : NoteNaming::C4Is60;
    const auto written = json::parse(bank_to_json(*bank, written_naming));
    if (!written) return "a bank it read was written as text that is no JSON";
    return kept_fields(root, *written, root, "");
}

} // namespace padloom::fuzzing
