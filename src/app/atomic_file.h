// Whole-file reading and replacing. A replaced file is never left half-written:
// the bytes go to a temporary file beside it, reach the disk, and take its name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

// Errors are the system's text for the failure (strerror).
tl::expected<std::vector<std::uint8_t>, std::string>
read_whole_file(const std::filesystem::path& path);
tl::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                             std::span<const std::uint8_t> bytes);

} // namespace padloom
