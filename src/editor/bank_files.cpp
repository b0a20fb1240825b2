/*
 * Turns banks into the bytes of .syx or JSON files and back. Reading settles the format from the
 * extension, loads the bytes, then parses them and refuses an incomplete .syx; writing builds the
 * whole output in memory before handing it to replace_file. Failures come back as error text,
 * which names the path on the routes that have one. Bytes without a name get their format from
 * their content instead.
 */
#include "editor/bank_files.h"

#include "editor/atomic_file.h"
#include "protocol/syx_file.h"

#include <algorithm>

namespace padloom {

namespace {

constexpr std::size_t BANK_MESSAGES = PRESET_COUNT * 10;

// Changes ASCII letters only, so the result does not depend on the locale: 'S' (83) becomes 's'
// (115).
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return text;
}

} // namespace

tl::expected<BankFormat, std::string> bank_format_of(const std::filesystem::path& path) {
    // "bank.SYX" gives ".syx" here. A file named just ".syx" has no extension to std::filesystem,
    // so it is refused.
    const std::string extension = lower(path.extension().string());
    if (extension == ".syx") return BankFormat::Syx;
    if (extension == ".json") return BankFormat::Json;
    return tl::unexpected(path.string() + ": not a .syx or .json file");
}

BankFormat bank_format_of_bytes(const std::vector<std::uint8_t>& bytes) {
    for (const std::uint8_t byte : bytes) {
        if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') continue;
        return byte == '{' ? BankFormat::Json : BankFormat::Syx;
    }
    // Reached only when the input is empty or nothing but blanks.
    return BankFormat::Syx;
}

tl::expected<NamedBank, std::string> bank_from_bytes(const std::vector<std::uint8_t>& bytes,
                                                     BankFormat format) {
    if (format == BankFormat::Json)
        return bank_from_json(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const SyxContents contents = parse_syx(bytes);
    // Tested before the checksum count, so a file whose messages are all rejected gets this text
    // and not the one about checksums.
    if (contents.accepted == 0)
        return tl::unexpected(std::string("No Trigger Finger presets in that file."));
    if (contents.rejected != 0)
        return tl::unexpected(std::to_string(contents.rejected) +
                              " messages with bad checksums: not a whole bank.");
    if (contents.accepted < BANK_MESSAGES)
        return tl::unexpected("Only " + std::to_string(contents.accepted) + " of a bank's " +
                              std::to_string(BANK_MESSAGES) + " messages: not a whole bank.");
    // The .syx route brings no slot names, so they are left empty.
    return NamedBank{contents.presets, {}};
}

tl::expected<NamedBank, std::string> read_bank_file(const std::filesystem::path& path) {
    const auto format = bank_format_of(path);
    if (!format) return tl::unexpected(format.error());
    const auto bytes = read_whole_file(path);
    if (!bytes) return tl::unexpected(path.string() + ": " + bytes.error());
    auto bank = bank_from_bytes(*bytes, *format);
    if (!bank) return tl::unexpected(path.string() + ": " + bank.error());
    return bank;
}

std::vector<std::uint8_t> bank_bytes(const NamedBank& bank, BankFormat format, bool c3_is_60) {
    if (format == BankFormat::Syx) return bank_to_syx(bank.presets);
    const std::string text = bank_to_json(bank, c3_is_60);
    return {text.begin(), text.end()};
}

tl::expected<void, std::string> write_bank_file(const std::filesystem::path& path,
                                                const NamedBank& bank, bool c3_is_60) {
    const auto format = bank_format_of(path);
    if (!format) return tl::unexpected(format.error());
    const auto written = replace_file(path, bank_bytes(bank, *format, c3_is_60));
    if (!written) return tl::unexpected("Could not save " + path.string() + ": " + written.error());
    return {};
}

} // namespace padloom
