// The property the library's .syx import keeps, shared by the fuzz target and
// the unit test that replays its kept inputs: a file is either refused with a
// reason, or kept once and loaded back as the same bank, byte for byte.
// The import's own reading of a file is what is checked.
#pragma once

#include "editor/bank_files.h"
#include "editor/library_store.h"
#include "protocol/syx_file.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace padloom::fuzzing {

inline std::string check_library_import(std::span<const std::uint8_t> bytes) {
    const auto bank = importable_bank({bytes.begin(), bytes.end()}, BankFormat::Syx);
    if (!bank) return bank.error().empty() ? "refused without a reason" : "";
    // A library of its own per input, in memory: nothing is left between inputs.
    auto store = open_library(":memory:");
    if (!store) return "no library to import into: " + store.error();
    const LibraryTime at{std::chrono::seconds{1800000000}};
    const auto kept = keep_bank(*store, *bank, "imported", at);
    if (!kept) return "a bank was not kept: " + kept.error();
    const auto again = keep_bank(*store, *bank, "imported again", at);
    if (!again) return "the same bank was not kept again: " + again.error();
    if (again->id != kept->id || again->is_new) return "the same bank was kept twice";
    const auto loaded = load_bank(*store, kept->id);
    if (!loaded) return "a kept bank did not load: " + loaded.error();
    if (!(*loaded == *bank)) return "a kept bank came back changed";
    if (bank_to_syx(loaded->presets) != bank_to_syx(bank->presets))
        return "a kept bank's bytes came back changed";
    return "";
}

} // namespace padloom::fuzzing
