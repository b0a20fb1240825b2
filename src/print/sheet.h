// The printed sheet: for each preset a page drawn like the window's surface,
// then a table page of what each control sends. PDF pages, or the same pages
// one under the other in one SVG picture.
#pragma once

#include "print/paper.h"
#include "protocol/bank_json.h"
#include "ui/surface_geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace padloom {

enum class SheetFormat { Pdf, Svg };

// By the file name's ending, .pdf or .svg in any case.
tl::expected<SheetFormat, std::string> sheet_format_of(std::string_view file_name);

// The font files to draw with (the window's, found by the caller); a face
// without a file is drawn with the regular one, and without any with cairo's
// own sans-serif.
struct SheetFonts {
    std::optional<std::string> regular;
    std::optional<std::string> strong;
    std::optional<std::string> mono;
};

struct SheetRequest {
    std::vector<std::size_t> slots; // the presets, in order, as indices
    Paper paper = Paper::A4;
    SheetFormat format = SheetFormat::Pdf;
    NoteNaming naming = NoteNaming::C3Is60;
    std::string date; // printed under the preset's name
    SheetFonts fonts;
};

// Where a drawing page puts the surface: the window's layout at `sizes`,
// scaled by `scale` and moved to `origin` (in points from the page's top left).
struct SurfacePlacement {
    SurfaceSizes sizes;
    float scale = 1;
    Point origin;
};
SurfacePlacement sheet_surface_placement(Paper paper);

// The whole file, or why it could not be drawn.
tl::expected<std::vector<std::uint8_t>, std::string> sheet_bytes(const NamedBank& bank,
                                                                 const SheetRequest& request);

} // namespace padloom
