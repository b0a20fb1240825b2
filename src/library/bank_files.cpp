/*
 * Turns the bytes of a file into presets and back, in two formats, and decides whether a file
 * counts as a whole bank or only as some presets. Reading goes from path to format to bytes to
 * contents_from_bytes, which hands messages to syx_contents and text to presets_from_json;
 * bank_from_bytes narrows that result to a whole bank or refuses. Writing builds all bytes in
 * memory first, and write_bank_file passes them to replace_file. Failures travel back as text, and
 * the functions that take a path put it into that text.
 */
#include "library/bank_files.h"

#include "library/atomic_file.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"

#include <algorithm>
#include <optional>

namespace padloom {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        // Only A to Z change ('S', 83, becomes 's', 115), so the locale plays no part and the
        // other bytes of a name stay as they are.
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return text;
}

} // namespace

tl::expected<BankFormat, std::string> bank_format_of(const std::filesystem::path& path) {
    // Only the last suffix counts: "a.SYX" passes, "a.syx.bak" does not, and a file named just
    // ".syx" has no extension at all.
    const std::string extension = lower(path.extension().string());
    if (extension == ".syx") return BankFormat::Syx;
    if (extension == ".json") return BankFormat::Json;
    return tl::unexpected(path.string() + ": not a .syx or .json file");
}

BankFormat bank_format_of_bytes(const std::vector<std::uint8_t>& bytes) {
    // The first byte that is not blank settles it; empty or blank input falls through to Syx.
    for (const std::uint8_t byte : bytes) {
        if (byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r') continue;
        return byte == '{' ? BankFormat::Json : BankFormat::Syx;
    }
    return BankFormat::Syx;
}

const NamedBank& bank_of(const FileContents& contents) {
    // The return type must be spelled out: a deduced one would copy the bank and leave the caller
    // a reference to a temporary. The reference lasts as long as `contents`.
    return std::visit([](const auto& held) -> const NamedBank& { return held.bank; }, contents);
}

std::vector<std::size_t> slots_of(const FileContents& contents) {
    if (const auto* some = std::get_if<SomePresets>(&contents)) return some->slots;
    std::vector<std::size_t> all(PRESET_COUNT);
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) all[i] = i;
    return all;
}

namespace {

std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Why a preset the file mentions is not taken, or nothing when it is whole.
std::optional<std::string> why_left_out(const PresetInFile& preset) {
    if (preset.whole() || !preset.mentioned()) return std::nullopt;
    // Damage is reported alone, ahead of the counts of missing or repeated messages.
    if (preset.damaged != 0)
        return counted(preset.damaged, "of its messages is", "of its messages are") +
               " damaged or cut short";
    // Counts messages that repeat, not the extra copies: copies of 1, 3 and 2 give 2.
    const std::size_t twice = static_cast<std::size_t>(std::count_if(
        preset.copies.begin(), preset.copies.end(), [](std::uint8_t n) { return n > 1; }));
    const std::size_t there = preset.distinct();
    if (there == PRESET_MESSAGES)
        return "the file holds " + std::to_string(twice) + " of its messages more than once";
    std::string why = "the file holds " + std::to_string(there) + " of its " +
                      std::to_string(PRESET_MESSAGES) + " messages";
    if (twice != 0) why += ", " + std::to_string(twice) + " of them more than once";
    return why;
}

tl::expected<FileContents, std::string> syx_contents(const std::vector<std::uint8_t>& bytes) {
    const SyxContents parsed = parse_syx(bytes);
    if (parsed.whole_bank()) return WholeBank{NamedBank{parsed.presets, {}}};
    SomePresets some;
    bool mentioned = false;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        const PresetInFile& preset = parsed.found[i];
        // Set for partial presets too, so a file with nothing but broken ones gets the detailed
        // refusal further down.
        mentioned = mentioned || preset.mentioned();
        // Walking the presets in order keeps `slots` ascending; a slot left out keeps its default
        // preset in the bank.
        if (preset.whole()) {
            some.bank.presets[i] = parsed.presets[i];
            some.slots.push_back(i);
        } else if (const auto why = why_left_out(preset)) {
            some.left_out.push_back("Preset " + std::to_string(i + 1) + " is left out: " + *why +
                                    ".");
        }
    }
    // Comes before the unplaced messages are looked at, so a file holding only those gets this
    // answer.
    if (!mentioned) return tl::unexpected(std::string("No Trigger Finger presets in that file."));
    if (parsed.unplaced != 0)
        some.left_out.push_back(counted(parsed.unplaced, "message", "messages") +
                                " for a preset the unit does not have (0, or above 16) " +
                                (parsed.unplaced == 1 ? "is" : "are") + " left out.");
    // `some` is dropped on this path, so its reasons move into the error text.
    if (some.slots.empty()) {
        std::string text = "No whole preset in that file.";
        for (const std::string& line : some.left_out) text += " " + line;
        return tl::unexpected(std::move(text));
    }
    return some;
}

} // namespace

tl::expected<FileContents, std::string> contents_from_bytes(const std::vector<std::uint8_t>& bytes,
                                                            BankFormat format) {
    if (format == BankFormat::Syx) return syx_contents(bytes);
    // A view of the caller's bytes, without a copy or a closing zero; the length marks the end.
    auto read = presets_from_json(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!read) return tl::unexpected(read.error());
    if (read->slots.size() == PRESET_COUNT) return WholeBank{std::move(read->bank)};
    return SomePresets{std::move(read->bank), std::move(read->slots), {}};
}

tl::expected<FileContents, std::string> read_contents_file(const std::filesystem::path& path) {
    const auto format = bank_format_of(path);
    if (!format) return tl::unexpected(format.error());
    const auto bytes = read_whole_file(path);
    // The read error is only the system's text, so the path is added here; the format error above
    // already names it.
    if (!bytes) return tl::unexpected(path.string() + ": " + bytes.error());
    auto contents = contents_from_bytes(*bytes, *format);
    if (!contents) return tl::unexpected(path.string() + ": " + contents.error());
    return contents;
}

std::vector<std::uint8_t> contents_bytes(const FileContents& contents, BankFormat format,
                                         NoteNaming naming) {
    const auto* some = std::get_if<SomePresets>(&contents);
    if (some == nullptr) return bank_bytes(bank_of(contents), format, naming);
    if (format == BankFormat::Json) {
        const std::string text = presets_to_json(some->bank, some->slots, naming);
        return {text.begin(), text.end()};
    }
    std::vector<std::uint8_t> bytes;
    // Only the listed slots are written, as the others hold defaults. Slots count from 0 and
    // presets from 1, so slot 15 goes out as 16.
    for (const std::size_t i : some->slots)
        append_preset(bytes, some->bank.presets[i], static_cast<std::uint8_t>(i + 1));
    return bytes;
}

tl::expected<NamedBank, std::string> bank_from_bytes(const std::vector<std::uint8_t>& bytes,
                                                     BankFormat format) {
    auto contents = contents_from_bytes(bytes, format);
    if (!contents) return tl::unexpected(contents.error());
    if (auto* whole = std::get_if<WholeBank>(&*contents)) return std::move(whole->bank);
    const auto& some = std::get<SomePresets>(*contents);
    // Sixteen whole presets can still get here from a .syx file that parse_syx does not call a
    // whole bank, hence "and more"; sixteen from JSON are always a WholeBank.
    std::string text = "Holds " + std::to_string(some.slots.size()) + " of a bank's 16 presets";
    text +=
        some.slots.size() == PRESET_COUNT ? " and more: not a whole bank." : ": not a whole bank.";
    for (const std::string& line : some.left_out) text += " " + line;
    return tl::unexpected(std::move(text));
}

std::vector<std::uint8_t> bank_bytes(const NamedBank& bank, BankFormat format, NoteNaming naming) {
    // Only the presets go into this format; `naming` matters for JSON alone.
    if (format == BankFormat::Syx) return bank_to_syx(bank.presets);
    const std::string text = bank_to_json(bank, naming);
    return {text.begin(), text.end()};
}

tl::expected<void, std::string> write_bank_file(const std::filesystem::path& path,
                                                const NamedBank& bank, NoteNaming naming) {
    const auto format = bank_format_of(path);
    if (!format) return tl::unexpected(format.error());
    // The temporary vector lives until the call returns, so the span over it stays valid. The
    // defaults apply: synced to disk, and a pipe without a reader is refused at once.
    const auto written = replace_file(path, bank_bytes(bank, *format, naming));
    if (!written) return tl::unexpected("Could not save " + path.string() + ": " + written.error());
    return {};
}

} // namespace padloom
