// Properties that must hold for any input to the protocol library. Shared by
// the libFuzzer targets and the unit test that replays their kept inputs.
#pragma once

#include "protocol/bank_json.h"
#include "protocol/preset.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

namespace padloom::fuzzing {

// No preset equal to the default and no two alike, so a store into the wrong
// preset, slot or field is visible.
inline PresetBank distinct_bank() {
    PresetBank bank;
    for (std::size_t p = 0; p < bank.size(); ++p) {
        Preset& preset = bank[p];
        for (std::size_t slot = 0; slot < CONTROL_COUNT; ++slot) {
            const auto seed = static_cast<std::uint8_t>(p * 61 + slot * 5);
            preset.controls[slot] = {
                seed, static_cast<std::uint8_t>(seed + 1), static_cast<std::uint8_t>(seed + 2),
                static_cast<std::uint8_t>(seed + 3), static_cast<std::uint8_t>(seed + 4)};
        }
        preset.channel = static_cast<std::uint8_t>(p + 100);
        preset.transpose = static_cast<std::int8_t>(-static_cast<int>(p));
        preset.velocity_curve = static_cast<std::uint8_t>(p + 30);
        preset.pressure = static_cast<std::uint8_t>(p + 60);
        preset.velocity_mode = static_cast<std::uint8_t>(p + 90);
    }
    return bank;
}

// Empty when the message was handled soundly, otherwise what went wrong.
inline std::string check_apply_message(std::span<const std::uint8_t> message) {
    const PresetBank before = distinct_bank();
    PresetBank bank = before;
    const auto result = apply_message(bank, message);
    // The input answers a block from check_message alone, ahead of the worker's apply.
    if (check_message(message) != result)
        return "check_message judged otherwise than apply_message";
    if (!result) {
        return bank == before ? "" : "a refused message changed the bank";
    }
    const std::uint8_t number = *result;
    if (number < 1 || number > PRESET_COUNT) return "accepted with a preset number out of range";
    if (!is_parameter_block(message)) return "accepted a message that is no parameter block";
    if (message[7] != number) return "reported another preset than the message names";
    for (std::size_t i = 0; i < bank.size(); ++i) {
        if (i + 1 != number && bank[i] != before[i]) return "changed a preset it did not name";
    }
    PresetBank again = bank;
    if (apply_message(again, message) != result || again != bank) {
        return "applying the same message twice gave another result";
    }
    return "";
}

// Empty when the scan was sound, otherwise what went wrong.
inline std::string check_parse_syx(std::span<const std::uint8_t> bytes) {
    const SyxContents contents = parse_syx(bytes);
    std::size_t ends = 0;
    for (std::uint8_t byte : bytes) ends += byte == 0xF7 ? 1 : 0;
    if (contents.accepted + contents.rejected > ends) return "counted more blocks than messages";
    if (contents.accepted == 0 && contents.presets != default_bank()) {
        return "presets changed although no block was accepted";
    }
    for (const auto& preset : contents.presets) {
        for (std::size_t slot = 0; slot < 28; ++slot) {
            if (preset.controls[slot].number != 0) return "a continuous slot received a number";
        }
    }
    // A scanned bank saves and loads back whole: a message whose plain fields
    // have their top bit set is refused, so no such value is ever held.
    const SyxContents saved = parse_syx(bank_to_syx(contents.presets));
    if (saved.accepted != 160 || saved.rejected != 0) return "a saved bank did not load whole";
    const PresetBank& expected = contents.presets;
    if (saved.presets != expected) return "a saved bank came back changed";
    return "";
}

// What the reader made of a text: refused with a reason, or a bank that is
// written and read back the same, to the byte on the wire.
inline std::string check_bank_json_read(const tl::expected<NamedBank, std::string>& bank) {
    if (!bank) return bank.error().empty() ? "refused without a reason" : "";
    for (const NoteNaming naming : {NoteNaming::C3Is60, NoteNaming::C4Is60}) {
        const auto again = bank_from_json(bank_to_json(*bank, naming));
        if (!again) return "a bank it read was not read back: " + again.error();
        if (!(*again == *bank)) return "a bank it read came back changed";
    }
    return "";
}

// Any text, as above.
inline std::string check_bank_json(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return check_bank_json_read(bank_from_json(text));
}

// Stops the fuzzer with the fault so that it keeps the input.
inline void stop_on_fault(const char* target, const std::string& fault) {
    if (fault.empty()) return;
    std::fprintf(stderr, "%s: %s\n", target, fault.c_str());
    std::abort();
}

} // namespace padloom::fuzzing
