// Banks in files, by the file's extension: the unit's own messages (.syx) or
// JSON text (.json). The command line, and the window's library, read and
// write banks through these; an existing file is only ever replaced whole.
#pragma once

#include "protocol/bank_json.h"

#include <filesystem>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

enum class BankFormat { Syx, Json };

// By the extension, in any case; none for another extension.
tl::expected<BankFormat, std::string> bank_format_of(const std::filesystem::path& path);

// Bytes with no name to tell (standard input): JSON when the first character
// that is not blank is '{', the unit's messages otherwise.
BankFormat bank_format_of_bytes(const std::vector<std::uint8_t>& bytes);

// A bank from a file's bytes. A .syx must hold all 160 messages of a bank with
// good checksums: a part of a bank is refused, as writing it would send
// defaults for the rest.
tl::expected<NamedBank, std::string> bank_from_bytes(const std::vector<std::uint8_t>& bytes,
                                                     BankFormat format);
tl::expected<NamedBank, std::string> read_bank_file(const std::filesystem::path& path);

std::vector<std::uint8_t> bank_bytes(const NamedBank& bank, BankFormat format, bool c3_is_60);
// Replaces the file whole, as the window's Save does.
tl::expected<void, std::string> write_bank_file(const std::filesystem::path& path,
                                                const NamedBank& bank, bool c3_is_60);

} // namespace padloom
