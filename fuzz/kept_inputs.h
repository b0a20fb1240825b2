// The kept inputs of a fuzz target (fuzz/corpus/<target>/), for the unit tests
// that replay them through the target's checks.
#pragma once

#include "library/atomic_file.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace padloom::fuzzing {

// Each file's path and bytes; a file that cannot be read has no bytes.
inline std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>>
kept_inputs(const std::filesystem::path& corpus, const std::string& target) {
    std::vector<std::pair<std::filesystem::path, std::vector<std::uint8_t>>> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(corpus / target)) {
        if (!entry.is_regular_file()) continue;
        inputs.emplace_back(entry.path(),
                            read_whole_file(entry.path()).value_or(std::vector<std::uint8_t>{}));
    }
    return inputs;
}

} // namespace padloom::fuzzing
