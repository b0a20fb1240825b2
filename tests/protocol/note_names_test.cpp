/*
 * Checks how typed text becomes a note number. One test feeds the names that note_name produces
 * back through parse_note under both namings; the other runs a table of hand-written input, with
 * sharps, flats, spaces, plain numbers and mistakes, and compares either the number or the exact
 * reason for refusal.
 */
#include "protocol/note_names.h"

#include "protocol/labels.h"

#include <gtest/gtest.h>

#include <string>

namespace padloom {
namespace {

// Every name the program shows reads back as its own number, under both namings.
TEST(NoteNames, EveryShownNameReadsBack) {
    // All 128 notes under both namings, 256 names in all. An octave offset that differed between
    // note_name and parse_note would show here at once.
    for (const NoteNaming naming : {NoteNaming::C3Is60, NoteNaming::C4Is60}) {
        for (int n = 0; n <= 127; ++n) {
            const auto note = static_cast<std::uint8_t>(n);
            const std::string name = note_name(note, naming);
            const auto parsed = parse_note(name, naming);
            ASSERT_TRUE(parsed) << name << ": " << parsed.error();
            EXPECT_EQ(*parsed, note)
                << name << (naming == NoteNaming::C3Is60 ? " (C3 = 60)" : " (C4 = 60)");
        }
    }
}

struct Typed {
    const char* name;
    const char* text;
    NoteNaming naming;
    int note; // -1: refused
    const char* reason = "";
};

// A sign moves the note after the octave is fixed: Cb3 is 60 - 1 = 59 and B#2 is 59 + 1 = 60. The
// range is tested on the result, so Cb-2 is refused although C-2 is 0. The refusal gives the range
// in the file's naming: C-2 to G8 or C-1 to G9.
const Typed TYPED[] = {
    {"SharpC3", "D#2", NoteNaming::C3Is60, 51},
    {"SharpC4", "D#2", NoteNaming::C4Is60, 39},
    {"LowerCase", "d#2", NoteNaming::C3Is60, 51},
    {"FlatAsSharp", "Eb2", NoteNaming::C3Is60, 51},
    {"FlatUpperB", "EB2", NoteNaming::C3Is60, 51},
    {"LowerFlat", "bb1", NoteNaming::C3Is60, 46},
    {"FlatAcrossOctave", "Cb3", NoteNaming::C3Is60, 59},
    {"SharpAcrossOctave", "B#2", NoteNaming::C3Is60, 60},
    {"MusicSigns", "F\u266F1 ", NoteNaming::C3Is60, 42},
    {"MusicFlatSign", "G\u266D1", NoteNaming::C3Is60, 42},
    {"LowestC3", "C-2", NoteNaming::C3Is60, 0},
    {"LowestC4", "C-1", NoteNaming::C4Is60, 0},
    {"HighestC3", "G8", NoteNaming::C3Is60, 127},
    {"HighestC4", "G9", NoteNaming::C4Is60, 127},
    {"SpacesAround", "  A0 ", NoteNaming::C3Is60, 33},
    {"PlainNumber", "36", NoteNaming::C3Is60, 36},
    {"PlainZero", "0", NoteNaming::C4Is60, 0},
    {"PlainTop", "127", NoteNaming::C3Is60, 127},
    {"LeadingZeros", "007", NoteNaming::C3Is60, 7},
    {"NoOctave", "D#", NoteNaming::C3Is60, -1, "Not a note: D#"},
    {"Empty", "", NoteNaming::C3Is60, -1, "Type a note name or a number 0\u2013127"},
    {"Blank", "   ", NoteNaming::C3Is60, -1, "Type a note name or a number 0\u2013127"},
    {"NotALetter", "H2", NoteNaming::C3Is60, -1, "Not a note: H2"},
    {"Word", "drum", NoteNaming::C3Is60, -1, "Not a note: drum"},
    {"TrailingJunk", "C3x", NoteNaming::C3Is60, -1, "Not a note: C3x"},
    {"DoubleSharp", "C##3", NoteNaming::C3Is60, -1, "Not a note: C##3"},
    {"HalfNumber", "36.5", NoteNaming::C3Is60, -1, "Not a note: 36.5"},
    {"SignedNumber", "-3", NoteNaming::C3Is60, -1, "Not a note: -3"},
    {"NumberThenName", "12C", NoteNaming::C3Is60, -1, "Not a note: 12C"},
    {"LoneMinus", "C-", NoteNaming::C3Is60, -1, "Not a note: C-"},
    {"NumberTooHigh", "128", NoteNaming::C3Is60, -1, "Out of range: 128 (C-2\u2013G8)"},
    {"HugeNumber", "99999999999", NoteNaming::C3Is60, -1,
     "Out of range: 99999999999 (C-2\u2013G8)"},
    {"AboveTopC3", "G#8", NoteNaming::C3Is60, -1, "Out of range: G#8 (C-2\u2013G8)"},
    {"AboveTopC4", "A9", NoteNaming::C4Is60, -1, "Out of range: A9 (C-1\u2013G9)"},
    {"BelowBottomC3", "B-3", NoteNaming::C3Is60, -1, "Out of range: B-3 (C-2\u2013G8)"},
    {"FlatBelowBottom", "Cb-2", NoteNaming::C3Is60, -1, "Out of range: Cb-2 (C-2\u2013G8)"},
    {"NamingMatters", "C-2", NoteNaming::C4Is60, -1, "Out of range: C-2 (C-1\u2013G9)"},
};

class TypedNote : public ::testing::TestWithParam<Typed> {};

TEST_P(TypedNote, ParsesOrRefusesWithAReason) {
    const Typed& c = GetParam();
    const auto parsed = parse_note(c.text, c.naming);
    if (c.note < 0) {
        // The streamed part runs only when the assertion fails, which is when a note was read, so
        // the dereference has a value to show.
        ASSERT_FALSE(parsed) << "read as " << int{*parsed};
        EXPECT_EQ(parsed.error(), c.reason);
    } else {
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(*parsed, c.note);
    }
}

// The case names become part of the test names, so they have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TypedNote, ::testing::ValuesIn(TYPED),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace padloom
