/*
 * Turns a bank into the bytes of a sheet or note-name file, in the format the path's file name
 * selects; the path is never opened here, and failures come back as text.
 */
#include "platform/off_screen_maker.h"

#include "platform/font_files.h"
#include "print/print.h"

namespace padloom {

namespace {

using Made = tl::expected<std::vector<std::uint8_t>, std::string>;

Made sheet(const NamedBank& bank, std::size_t selected, const std::filesystem::path& path,
           NoteNaming naming) {
    const auto format = sheet_format_of(path.filename().string());
    // A name without a usable format ends here, before any fonts are looked up.
    if (!format) return tl::unexpected(format.error());
    // Without system fonts the sheet is still requested, with default font entries.
    const FontFiles found = system_font_files().value_or(FontFiles{});
    return sheet_bytes(bank, SheetRequest{{selected},
                                          paper_from_locale(),
                                          *format,
                                          naming,
                                          date_today(),
                                          SheetFonts{found[0], found[1], found[2]}});
}

Made note_names(const NamedBank& bank, std::size_t selected, const std::filesystem::path& path,
                NoteNaming naming) {
    const auto format = note_map_format_of(path.filename().string());
    if (!format) return tl::unexpected(format.error());
    // The Midnam text takes all presets, 0 to PRESET_COUNT - 1, so `selected` matters only for the
    // other format.
    std::vector<std::size_t> every(PRESET_COUNT);
    for (std::size_t i = 0; i < every.size(); ++i) every[i] = i;
    const std::string text = *format == NoteMapFormat::Midnam
                                 ? midnam_text(bank, every, naming)
                                 : reaper_note_names(bank, selected, naming);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace

// The returned callable captures nothing, so it holds no bank or path between calls.
OffScreenMaker off_screen_maker() {
    return [](OffScreenFile file, const NamedBank& bank, std::size_t selected,
              const std::filesystem::path& path, NoteNaming naming) {
        return file == OffScreenFile::Sheet ? sheet(bank, selected, path, naming)
                                            : note_names(bank, selected, path, naming);
    };
}

} // namespace padloom
