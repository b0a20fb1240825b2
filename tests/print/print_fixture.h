// What the print tests share: the drum-kit bank, a scratch folder, and the
// output of the tools that read the files back (pdftotext, pdftoppm, xmllint).
#pragma once

#include "protocol/bank_json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace padloom {

// Presets 1-6 the drum kit on notes 36, 52, … 116 (preset 1 named "Kit A"),
// 7-16 with every control off.
NamedBank drum_kit_bank();

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::string read_text(const std::filesystem::path& path);

// The standard output of a command, and whether it ended with status 0.
struct Ran {
    std::string out;
    bool ok = false;
};
Ran run_for_output(const std::vector<std::string>& argv);

// What pdfinfo says of a PDF: its number of pages and the first page's size
// ("595.28 x 841.89 pts (A4)"); 0 and empty when it cannot read it.
struct PdfInfo {
    int pages = 0;
    std::string size;
};
PdfInfo pdf_info(const std::filesystem::path& pdf);

// A grey picture, one byte a pixel, 0 black to 255 white.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
// Page `page` (from 1) of a PDF at `dpi`, rendered by pdftoppm.
std::optional<GreyImage> render_page(const std::filesystem::path& pdf, int page, int dpi,
                                     const std::filesystem::path& scratch);

} // namespace padloom
