// The property the library's .syx import keeps, shared by the fuzz target and
// the unit test that replays its kept inputs: a file is either refused with a
// reason, or kept once and loaded back as the same bank (or presets), byte for byte.
// The import's own reading of a file is what is checked.
#pragma once

#include "library/bank_files.h"
#include "library/library_store.h"
#include "protocol/syx_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace padloom::fuzzing {

// A file of fewer presets keeps each as a preset, which loads back the same.
inline std::string check_presets_import(const SomePresets& some) {
    auto store = open_library(":memory:");
    if (!store) return "no library to import into: " + store.error();
    const LibraryTime at{std::chrono::seconds{1800000000}};
    for (const std::size_t slot : some.slots) {
        const Preset& preset = some.bank.presets[slot];
        const auto kept = keep_preset(*store, preset, "imported", at);
        if (!kept) return "a preset was not kept: " + kept.error().text;
        const auto loaded = load_preset(*store, kept->id);
        if (!loaded) return "a kept preset did not load: " + loaded.error().text;
        if (!(*loaded == preset)) return "a kept preset came back changed";
    }
    return "";
}

inline std::string check_library_import(std::span<const std::uint8_t> bytes) {
    const auto contents = importable_contents({bytes.begin(), bytes.end()}, BankFormat::Syx);
    if (!contents) return contents.error().empty() ? "refused without a reason" : "";
    if (const auto* some = std::get_if<SomePresets>(&*contents)) return check_presets_import(*some);
    const NamedBank& bank = bank_of(*contents);
    // A library of its own per input, in memory: nothing is left between inputs.
    auto store = open_library(":memory:");
    if (!store) return "no library to import into: " + store.error();
    const LibraryTime at{std::chrono::seconds{1800000000}};
    const auto kept = keep_bank(*store, bank, "imported", at);
    if (!kept) return "a bank was not kept: " + kept.error().text;
    const auto again = keep_bank(*store, bank, "imported again", at);
    if (!again) return "the same bank was not kept again: " + again.error().text;
    if (again->id != kept->id || again->is_new) return "the same bank was kept twice";
    const auto loaded = load_bank(*store, kept->id);
    if (!loaded) return "a kept bank did not load: " + loaded.error().text;
    if (!(*loaded == bank)) return "a kept bank came back changed";
    if (bank_to_syx(loaded->presets) != bank_to_syx(bank.presets))
        return "a kept bank's bytes came back changed";
    return "";
}

} // namespace padloom::fuzzing
