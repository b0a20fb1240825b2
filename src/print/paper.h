// The paper a sheet is printed on: A4 or Letter, by name or from the locale.
#pragma once

#include <optional>
#include <string_view>

namespace padloom {

enum class Paper { A4, Letter };

struct PaperSize {
    double width = 0; // in points (1/72 inch), portrait
    double height = 0;
};

PaperSize paper_size(Paper paper);
// "a4" or "letter", in any case.
std::optional<Paper> paper_named(std::string_view name);
// The locale's paper (LC_PAPER): Letter where its width is 8.5 inches, else A4.
Paper paper_from_locale();

} // namespace padloom
