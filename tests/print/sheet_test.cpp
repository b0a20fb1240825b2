// The printed sheet of the drum-kit bank, read back as a reader's programs
// read it: its pages (pdfinfo), its text (pdftotext), its pixels (pdftoppm)
// where the window's geometry puts each pad, and the SVG as XML (xmllint).
#include "print_fixture.h"

#include "platform/font_files.h"
#include "print/print.h"
#include "process.h"
#include "protocol/drumkit.h"
#include "protocol/labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace padloom {
namespace {

SheetRequest request_for(std::vector<std::size_t> slots, SheetFormat format,
                         Paper paper = Paper::A4) {
    const FontFiles found = system_font_files().value_or(FontFiles{});
    return SheetRequest{std::move(slots),   paper,        format,
                        NoteNaming::C3Is60, "2027-01-04", SheetFonts{found[0], found[1], found[2]}};
}

std::vector<std::size_t> every_preset() {
    std::vector<std::size_t> slots(PRESET_COUNT);
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
    return slots;
}

// pdftotext breaks a long line where it likes: compare with spaces squeezed.
std::string squeezed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\f' || c == '\t';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    return out;
}

class DrumKitSheet : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = new test_support::TempDir();
        const auto bytes =
            sheet_bytes(drum_kit_bank(), request_for(every_preset(), SheetFormat::Pdf));
        ASSERT_TRUE(bytes) << bytes.error();
        pdf_ = scratch_->path() / "kit.pdf";
        write_bytes(pdf_, *bytes);
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    static std::string page_text(int page) {
        const std::string number = std::to_string(page);
        const Ran ran =
            run_for_output({"pdftotext", "-f", number, "-l", number, pdf_.string(), "-"});
        EXPECT_TRUE(ran.ok) << "pdftotext page " << page;
        return squeezed(ran.out);
    }
    static inline test_support::TempDir* scratch_ = nullptr;
    static inline std::filesystem::path pdf_;
};

TEST_F(DrumKitSheet, HasADrawingAndATablePageForEveryPreset) {
    const PdfInfo info = pdf_info(pdf_);
    EXPECT_EQ(info.pages, 32);
    EXPECT_EQ(info.size, "595.28 x 841.89 pts (A4)"); // portrait
}

// Each preset's drawing and its table name every pad's note and, on channel 10,
// its General MIDI drum; the heading names the preset and its channel.
TEST_F(DrumKitSheet, EveryPadsNoteNameAndPercussionNameIsInTheText) {
    const NamedBank bank = drum_kit_bank();
    for (std::size_t slot = 0; slot < PRESET_COUNT; ++slot) {
        for (const int page : {2 * static_cast<int>(slot) + 1, 2 * static_cast<int>(slot) + 2}) {
            const std::string text = page_text(page);
            const std::string title =
                "Preset " + std::to_string(slot + 1) + (slot == 0 ? " \u00B7 Kit A" : "");
            EXPECT_NE(text.find(title), std::string::npos) << "page " << page;
            EXPECT_NE(text.find("Channel 10"), std::string::npos) << "page " << page;
            EXPECT_NE(text.find("2027-01-04"), std::string::npos) << "page " << page;
            for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
                const PadWords words = pad_words(bank.presets[slot], pad, NoteNaming::C3Is60);
                EXPECT_NE(text.find(words.note_name), std::string::npos)
                    << "page " << page << " pad " << pad + 1;
                if (!words.off) {
                    EXPECT_NE(text.find(std::to_string(words.note)), std::string::npos);
                }
                if (words.percussion) {
                    EXPECT_NE(text.find(*words.percussion), std::string::npos)
                        << "page " << page << " pad " << pad + 1;
                }
            }
        }
    }
    // The kit's first pads by name, so the test does not only agree with itself.
    const std::string first = page_text(1);
    for (const char* expected : {"Bass Drum 1", "Acoustic Snare", "Closed Hi-Hat", "Ride Cymbal 1",
                                 "C1", "D#2", "CC28", "Reverb", "CC102", "Verb size"})
        EXPECT_NE(first.find(expected), std::string::npos) << expected;
    EXPECT_NE(page_text(2).find("which control sends what"), std::string::npos);
}

TEST_F(DrumKitSheet, NoPageIsBlank) {
    for (int page = 1; page <= 32; ++page) {
        const auto image = render_page(pdf_, page, 20, scratch_->path());
        ASSERT_TRUE(image) << "page " << page;
        std::size_t inked = 0;
        for (const std::uint8_t v : image->pixels) inked += v < 200;
        EXPECT_GT(inked, image->pixels.size() / 100) << "page " << page;
    }
}

// The pads lie where the window's geometry puts them, scaled onto the page:
// inside each pad's rectangle the pad's body, in the gaps beside it white paper.
TEST_F(DrumKitSheet, PadsAreDrawnWhereTheWindowsGeometryPutsThem) {
    constexpr int DPI = 144;
    const auto image = render_page(pdf_, 1, DPI, scratch_->path());
    ASSERT_TRUE(image);
    const SurfacePlacement place = sheet_surface_placement(Paper::A4);
    const SurfaceLayout layout = surface_layout(place.sizes);
    const float unit = place.sizes.unit;
    const auto pixel = [&](float x, float y) {
        const float to_pixels = place.scale * DPI / 72.0f;
        return image->at(
            static_cast<int>(std::lround(place.origin.x * DPI / 72.0f + x * to_pixels)),
            static_cast<int>(std::lround(place.origin.y * DPI / 72.0f + y * to_pixels)));
    };
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const Point at = layout.pads[pad];
        const float middle_x = at.x + unit / 2, middle_y = at.y + unit / 2;
        // Inside, clear of the texts: near the left, right, top and bottom edges.
        for (const Point inside : {Point{at.x + 4, middle_y}, Point{at.x + unit - 4, middle_y},
                                   Point{middle_x, at.y + 6}, Point{middle_x, at.y + unit - 4}})
            EXPECT_LT(pixel(inside.x, inside.y), 250) << "pad " << pad + 1;
        // Outside: half the gap to the pad on the left and above, where there is one.
        const std::size_t column = pad % 4;
        if (column > 0) {
            EXPECT_EQ(pixel(at.x - PAD_GAP / 2, middle_y), 255) << "pad " << pad + 1;
        }
        if (pad < 12) {
            EXPECT_EQ(pixel(middle_x, at.y - PAD_GAP / 2), 255) << "pad " << pad + 1;
        }
    }
    // Pad 1 bottom left, pad 16 top right, as on the unit.
    EXPECT_LT(layout.pads[15].y, layout.pads[0].y);
    EXPECT_GT(layout.pads[15].x, layout.pads[0].x);
}

TEST(Sheet, LetterPaperGivesLetterPages) {
    test_support::TempDir scratch;
    const auto bytes =
        sheet_bytes(drum_kit_bank(), request_for({3}, SheetFormat::Pdf, Paper::Letter));
    ASSERT_TRUE(bytes);
    write_bytes(scratch.path() / "one.pdf", *bytes);
    const PdfInfo info = pdf_info(scratch.path() / "one.pdf");
    EXPECT_EQ(info.pages, 2);
    EXPECT_EQ(info.size, "612 x 792 pts (letter)");
}

// The SVG holds the same pages one under the other, and their labels as text.
TEST(Sheet, SvgIsWellFormedXmlWithTheSameLabels) {
    test_support::TempDir scratch;
    NamedBank bank = drum_kit_bank();
    bank.names[0] = "Kit <A> & \"B\"";
    const auto bytes = sheet_bytes(bank, request_for({0}, SheetFormat::Svg));
    ASSERT_TRUE(bytes) << bytes.error();
    const auto svg = scratch.path() / "kit.svg";
    write_bytes(svg, *bytes);
    EXPECT_TRUE(run_for_output({"xmllint", "--noout", "--nonet", svg.string()}).ok);
    const Ran texts = run_for_output(
        {"xmllint", "--nonet", "--xpath", "//*[local-name()='text']/text()", svg.string()});
    ASSERT_TRUE(texts.ok);
    const std::string text = squeezed(texts.out);
    EXPECT_NE(text.find("Preset 1 \u00B7 Kit &lt;A&gt; &amp; \"B\""), std::string::npos)
        << text.substr(0, 200);
    for (std::size_t pad = 0; pad < PAD_COUNT; ++pad) {
        const PadWords words = pad_words(bank.presets[0], pad, NoteNaming::C3Is60);
        EXPECT_NE(text.find(words.note_name), std::string::npos) << pad + 1;
        ASSERT_TRUE(words.percussion);
        EXPECT_NE(text.find(*words.percussion), std::string::npos) << pad + 1;
    }
}

// Whatever a preset holds, even values outside the editor's ranges, the sheet is drawn.
TEST(Sheet, DrawsPresetsHoldingAnyValue) {
    NamedBank bank;
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        for (std::size_t c = 0; c < CONTROL_COUNT; ++c) {
            ControlRecord& r = bank.presets[i].controls[c];
            r = ControlRecord{static_cast<std::uint8_t>(i * 17 + c),
                              static_cast<std::uint8_t>(c * 5 + i),
                              static_cast<std::uint8_t>(255 - c), static_cast<std::uint8_t>(c * 3),
                              static_cast<std::uint8_t>(c * 4 + i * 9)};
        }
        bank.presets[i].channel = static_cast<std::uint8_t>(i * 16);
        bank.names[i] = std::string(40, static_cast<char>('A' + i));
    }
    bank.names[2] = std::string("\x01\x02 tab\there");
    for (const SheetFormat format : {SheetFormat::Pdf, SheetFormat::Svg}) {
        const auto bytes = sheet_bytes(bank, request_for(every_preset(), format));
        ASSERT_TRUE(bytes);
        EXPECT_GT(bytes->size(), 1000u);
    }
}

// A name of bytes that are not UTF-8 is drawn with replacement characters, and
// everything after it is still drawn.
TEST(Sheet, ANameThatIsNotUtf8LeavesEveryLabelDrawn) {
    test_support::TempDir scratch;
    NamedBank bank = drum_kit_bank();
    bank.names[0] = "Kit \xFF\xC3";
    const auto bytes = sheet_bytes(bank, request_for({0}, SheetFormat::Pdf));
    ASSERT_TRUE(bytes) << bytes.error();
    write_bytes(scratch.path() / "bytes.pdf", *bytes);
    const Ran text = run_for_output({"pdftotext", (scratch.path() / "bytes.pdf").string(), "-"});
    ASSERT_TRUE(text.ok);
    for (const char* expected : {"Kit \uFFFD\uFFFD", "Bass Drum 1", "Ride Cymbal 1", "Fader F4"})
        EXPECT_NE(text.out.find(expected), std::string::npos) << expected;
    const auto svg = sheet_bytes(bank, request_for({0}, SheetFormat::Svg));
    ASSERT_TRUE(svg);
    write_bytes(scratch.path() / "bytes.svg", *svg);
    EXPECT_TRUE(
        run_for_output({"xmllint", "--noout", "--nonet", (scratch.path() / "bytes.svg").string()})
            .ok);
}

TEST(Sheet, RefusesANameThatIsNeitherPdfNorSvg) {
    EXPECT_EQ(sheet_format_of("a.PDF").value(), SheetFormat::Pdf);
    EXPECT_EQ(sheet_format_of("dir/b.svg").value(), SheetFormat::Svg);
    EXPECT_FALSE(sheet_format_of("c.png"));
    EXPECT_FALSE(sheet_format_of("pdf"));
    EXPECT_FALSE(sheet_bytes(drum_kit_bank(), request_for({}, SheetFormat::Pdf)));
}

// A font file that is missing or is no font leaves its face to another file.
TEST(Sheet, AFontFileThatCannotBeUsedLeavesItsFaceToAnother) {
    test_support::TempDir scratch;
    const auto broken = scratch.path() / "broken.ttf";
    write_bytes(broken, {0, 1, 0, 0, 'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
    SheetRequest request = request_for({0}, SheetFormat::Pdf);
    const std::optional<std::string> mono = request.fonts.mono;
    ASSERT_TRUE(mono) << "fontconfig finds a monospace font";
    for (const SheetFonts& fonts : {SheetFonts{std::string("/nonexistent.ttf"), std::nullopt, mono},
                                    SheetFonts{broken.string(), broken.string(), mono}}) {
        request.fonts = fonts;
        const auto bytes = sheet_bytes(drum_kit_bank(), request);
        ASSERT_TRUE(bytes);
        write_bytes(scratch.path() / "fallback.pdf", *bytes);
        const Ran text =
            run_for_output({"pdftotext", (scratch.path() / "fallback.pdf").string(), "-"});
        EXPECT_NE(text.out.find("Bass Drum 1"), std::string::npos);
        EXPECT_NE(text.out.find("Kit A"), std::string::npos);
    }
}

} // namespace
} // namespace padloom
