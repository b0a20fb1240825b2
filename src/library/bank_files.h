// Banks in files, by the file's extension: the unit's own messages (.syx) or
// JSON text (.json). The command line, and the window's library, read and
// write banks through these; an existing file is only ever replaced whole.
#pragma once

#include "protocol/bank_json.h"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

enum class BankFormat { Syx, Json };

// By the extension, in any case; none for another extension.
tl::expected<BankFormat, std::string> bank_format_of(const std::filesystem::path& path);

// Bytes with no name to tell (standard input): JSON when the first character
// that is not blank is '{', the unit's messages otherwise.
BankFormat bank_format_of_bytes(const std::vector<std::uint8_t>& bytes);

// What a file holds. A whole bank: each of its 160 messages there once and
// nothing damaged (or a JSON text of 16 presets). Anything else is a file of
// presets: those it holds whole, at their slots. A preset the file holds only
// in part (a message missing, twice, damaged or cut short) is not one of them:
// writing it would send defaults, or a guess, for the rest, so it is left out
// and said so.
struct WholeBank {
    NamedBank bank;
};
struct SomePresets {
    NamedBank bank;                 // the presets at their slots; the rest default, not the file's
    std::vector<std::size_t> slots; // indices of the presets the file holds whole, ascending
    // What the file holds and is not taken, one sentence each:
    // "Preset 16 is left out: the file holds 9 of its 10 messages, 1 of them twice."
    std::vector<std::string> left_out;
    // A single preset has no slot of its own: the user says where it goes.
    bool lone() const { return slots.size() == 1; }
};
using FileContents = std::variant<WholeBank, SomePresets>;

const NamedBank& bank_of(const FileContents& contents);
// 0..15 for a whole bank.
std::vector<std::size_t> slots_of(const FileContents& contents);

// Refused when the file holds no whole preset.
tl::expected<FileContents, std::string> contents_from_bytes(const std::vector<std::uint8_t>& bytes,
                                                            BankFormat format);
tl::expected<FileContents, std::string> read_contents_file(const std::filesystem::path& path);
// A file holding the same presets, in `format`.
std::vector<std::uint8_t> contents_bytes(const FileContents& contents, BankFormat format,
                                         NoteNaming naming);

// A whole bank from a file's bytes: a file of presets is refused, as writing
// it as a bank would send defaults for the rest.
tl::expected<NamedBank, std::string> bank_from_bytes(const std::vector<std::uint8_t>& bytes,
                                                     BankFormat format);

std::vector<std::uint8_t> bank_bytes(const NamedBank& bank, BankFormat format, NoteNaming naming);
// Replaces the file whole, as the window's Save does.
tl::expected<void, std::string> write_bank_file(const std::filesystem::path& path,
                                                const NamedBank& bank, NoteNaming naming);

} // namespace padloom
