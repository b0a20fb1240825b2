// Banks as JSON: what the program writes reads back the same, to the byte on
// the wire, and every kind of bad text is refused with the path of the field.
#include "protocol/bank_json.h"
#include "protocol/drumkit.h"
#include "protocol/syx_file.h"
#include "test_presets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace padloom {
namespace {

// The drum-kit presets fill the slots from the first up, one for each base note; slots past the
// end of that list, and the names, stay as a new NamedBank has them. Tests below rely on the first
// pad being note 36, which is "C1" where C3 is 60.
NamedBank drumkit_bank() {
    NamedBank bank;
    for (std::size_t k = 0; k < DRUMKIT_BASE_NOTES.size(); ++k)
        bank.presets[k] = drumkit_preset(DRUMKIT_BASE_NOTES[k]);
    return bank;
}

NamedBank patterned() {
    NamedBank bank;
    bank.presets = testing::patterned_bank();
    bank.names[0] = "Live kit";
    // The quotes need escaping in JSON, and the accented e and the dash take two and three bytes
    // in UTF-8. With names at index 0 and 15 both ends of the bank carry one, while the slots
    // between stay nameless.
    bank.names[15] = "Sp\u00E9cial \"quoted\" \u2013 name";
    return bank;
}

TEST(BankJson, WhatIsWrittenReadsBackTheSameToTheByte) {
    // Three banks under two namings make six round trips. The empty bank covers the defaults, the
    // drum kit real settings, and the patterned one names beside varied fields.
    for (const NamedBank& bank : {NamedBank{}, drumkit_bank(), patterned()}) {
        for (const NoteNaming naming : {NoteNaming::C3Is60, NoteNaming::C4Is60}) {
            const std::string text = bank_to_json(bank, naming);
            const auto read = bank_from_json(text);
            // Must be an ASSERT: the lines after it dereference the result, which holds a bank
            // only on success.
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, bank);
            // .syx -> .json -> .syx: the same bytes.
            EXPECT_EQ(bank_to_syx(read->presets), bank_to_syx(bank.presets));
            // Stable for version control: the same bank gives the same text.
            EXPECT_EQ(bank_to_json(*read, naming), text);
        }
    }
}

// Looks for each key and value anywhere in the text, so it fixes the spelling, the spacing after
// the colon and the labels, but not where in the document they stand.
TEST(BankJson, FieldsAreNamedAsTheEditorNamesThem) {
    const std::string text = bank_to_json(drumkit_bank(), NoteNaming::C3Is60);
    for (const char* expected :
         {"\"format\": \"padloom-bank\"", "\"version\": 1", "\"note\": 36", "\"note_name\": \"C1\"",
          "\"mode\": \"Note\"", "\"velocity_on\": 127", "\"send\": \"CC 28\"",
          "\"program_bank\": ", "\"bank_msb\": ", "\"velocity_curve\": 1"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // Note 36 lies 24 semitones, two octaves, below 60: "C1" when 60 is C3, "C2" when 60 is C4.
    // The number in the file is the same and the name beside it moves.
    EXPECT_NE(bank_to_json(drumkit_bank(), NoteNaming::C4Is60).find("\"note_name\": \"C2\""),
              std::string::npos);
}

// Replaces the first occurrence of `from` in the written drum-kit bank.
std::string edited(const std::string& from, const std::string& to) {
    // Starts from a valid bank, so that the one replaced piece is the sole reason for a refusal.
    // As the first match is replaced, edits to a pad or knob field land in presets[0], which is
    // why the paths expected below begin there.
    std::string text = bank_to_json(drumkit_bank(), NoteNaming::C3Is60);
    const auto at = text.find(from);
    // EXPECT and not ASSERT, since an ASSERT can't return from a function that gives back a value.
    // If the piece isn't found the text comes back unedited, still a valid bank, and a caller that
    // expects a refusal fails too.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One bad text and the message it must give. The name is used just to tell the cases apart when a
// check fails.
struct Refusal {
    const char* name;
    std::string text;
    std::string reason; // the start of the message
};

TEST(BankJson, BadTextIsRefusedWithThePathOfTheField) {
    // Most edits are named in the path by the entry they touch, but a duplicate is reported at the
    // later entry: turning the first preset's number 1 into 2 makes the untouched second entry the
    // repeat, hence presets[1]. The over-long name is 49 bytes, one past the limit, and "D1" is 38
    // because C1 is 36 and D lies two semitones above.
    const Refusal cases[] = {
        {"empty", "", "not valid JSON"},
        {"cut short", bank_to_json(drumkit_bank(), NoteNaming::C3Is60).substr(0, 500),
         "not valid JSON"},
        {"not an object", "[1, 2, 3]", "not a Padloom bank"},
        {"another format", "{\"format\": \"other\", \"version\": 1}", "not a Padloom bank"},
        {"a newer version", edited("\"version\": 1", "\"version\": 2"),
         "version: 2 is not a version this Padloom reads (1)"},
        {"note out of range", edited("\"note\": 36", "\"note\": 200"),
         "presets[0].pads[0].note: 200 is not a note (0\u2013127)"},
        {"note as text", edited("\"note\": 36", "\"note\": \"36\""),
         "presets[0].pads[0].note: \"36\" is not a note"},
        {"missing field", edited("\"velocity_off\": 0,", ""),
         "presets[0].pads[0].velocity_off: missing"},
        {"unknown send", edited("\"send\": \"CC 28\"", "\"send\": \"CC 300\""),
         "presets[0].knobs[0].send: \"CC 300\" is not a send"},
        {"a fraction", edited("\"transpose\": 0", "\"transpose\": 0.5"),
         "presets[0].transpose: 0.5 is not a transpose"},
        {"fifteen presets", "{\"format\": \"padloom-bank\", \"version\": 1, \"presets\": []}",
         "presets: 0 presets, a bank has 16"},
        {"a name that is no text", edited("\"preset\": 1,", "\"preset\": 1, \"name\": 7,"),
         "presets[0].name: 7 is not a text"},
        {"a name longer than a name holds",
         edited("\"preset\": 1,", "\"preset\": 1, \"name\": \"" + std::string(49, 'x') + "\","),
         "presets[0].name: 49 bytes, a name holds at most 48"},
        {"a preset without its number", edited("\"preset\": 1,", ""), "presets[0].preset: missing"},
        {"a preset numbered 17", edited("\"preset\": 1,", "\"preset\": 17,"),
         "presets[0].preset: 17 is not a preset (1\u201316)"},
        {"two presets numbered 2", edited("\"preset\": 1,", "\"preset\": 2,"),
         "presets[1].preset: 2 is there twice (presets[0] too)"},
        {"a pad out of its place", edited("\"pad\": 1,", "\"pad\": 2,"),
         "presets[0].pads[0].pad: 2 is not this entry's (1)"},
        {"a knob out of its place", edited("\"knob\": \"C1\"", "\"knob\": \"C2\""),
         "presets[0].knobs[0].knob: \"C2\" is not this entry's (\"C1\")"},
        {"a note name edited alone", edited("\"note_name\": \"C1\"", "\"note_name\": \"D1\""),
         "presets[0].pads[0].note_name: \"D1\" is note 38, not the note 36 beside it"},
        {"a note name that is no note", edited("\"note_name\": \"C1\"", "\"note_name\": \"H1\""),
         "presets[0].pads[0].note_name: \"H1\" is not a note name"},
        {"an unknown naming", edited("\"naming\": \"C3 = 60\"", "\"naming\": \"C5 = 60\""),
         "naming: \"C5 = 60\" is not a naming (\"C3 = 60\" or \"C4 = 60\")"},
        {"pressure layer missing", edited("\"pressure\": {", "\"pressur\": {"),
         "presets[0].pads[0].pressure: missing"},
    };
    for (const Refusal& c : cases) {
        const auto read = bank_from_json(c.text);
        ASSERT_FALSE(read) << c.name;
        // Compares just as many characters as the expected reason has, so a message may go on with
        // advice after it. The full message is printed on a failure.
        EXPECT_EQ(read.error().substr(0, c.reason.size()), c.reason)
            << c.name << ": " << read.error();
    }
}

// A bank as a unit may hold it: settings and channels outside the ranges the
// editor offers, kinds without a name.
NamedBank outside_the_ranges() {
    // Begins with the patterned bank and overwrites single fields. The values chosen fit the byte
    // that holds them but fall outside the offered range: 0 and 255 for a preset's channel, 17 and
    // 127 for a control's, -100 for the signed transpose.
    NamedBank bank;
    bank.presets = testing::patterned_bank();
    Preset& first = bank.presets[0];
    first.pressure = 32;
    first.channel = 0;
    first.transpose = -100;
    first.velocity_curve = 0;
    // Modes 1, 2 and 4 are the named ones, so 3 is a gap inside the range and not a value past its
    // end.
    first.velocity_mode = 3;
    first.controls[note_slot(2)].channel = 17;
    first.controls[knob_slot(1)].channel = 127;
    // A pad kind without a label, shown elsewhere as "Other". It must survive the trip, yet it
    // brings no range note: the expected list below has no line for it.
    first.controls[note_slot(3)].kind = 146;
    bank.presets[9].channel = 255;
    return bank;
}

// Sends the bank through both formats: to .syx bytes, parsed back into presets, written as JSON,
// read, and encoded as .syx again. The last bytes must equal the first, so an odd value may be
// neither clamped nor dropped on the way.
TEST(BankJson, WhatTheUnitHoldsGoesToJsonAndBackByteForByte) {
    const NamedBank bank = outside_the_ranges();
    const std::vector<std::uint8_t> syx = bank_to_syx(bank.presets);
    const SyxContents from_syx = parse_syx(syx);
    // Stops here if the parser accepted fewer messages than expected; otherwise the comparison
    // below would start from an incomplete bank.
    ASSERT_EQ(from_syx.accepted, 160u);
    // The names are left empty, so this test is about the presets' values alone.
    const NamedBank carried{from_syx.presets, {}};
    for (const NoteNaming naming : {NoteNaming::C3Is60, NoteNaming::C4Is60}) {
        const auto read = bank_from_json(bank_to_json(carried, naming));
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(bank_to_syx(read->presets), syx);
    }
    // Kept, and said where: in the reader's words and in file order.
    const std::vector<std::string> expected{
        "presets[0].channel: 0 is outside the range of a channel (1\u201316); kept as it is",
        "presets[0].transpose: -100 is outside the range of a transpose (-24\u201324); kept as it "
        "is",
        "presets[0].velocity_curve: 0 is outside the range of a velocity curve (1\u201312); kept "
        "as "
        "it is",
        "presets[0].pressure: 32 is outside the range of a pressure setting (1\u20133); kept as it "
        "is",
        "presets[0].velocity_mode: 3 is outside the range of a velocity mode (1, 2 or 4); kept as "
        "it "
        "is",
        "presets[0].pads[2].channel: 17 is outside the range of a channel (0\u201316, 0 the "
        "preset's); kept as it is",
        "presets[0].knobs[1].channel: 127 is outside the range of a channel (0\u201316, 0 the "
        "preset's); kept as it is",
        "presets[9].channel: 255 is outside the range of a channel (1\u201316); kept as it is",
    };
    // The vectors are compared whole, so order counts as well as wording: a preset's own settings
    // come first, then its pads, then its knobs, and preset index 9 after index 0. An extra note
    // fails the test just as a missing one does.
    EXPECT_EQ(range_notes(carried), expected);
    EXPECT_TRUE(range_notes(drumkit_bank()).empty());
}

// What must happen to a value in a file: Kept reads with no range note, Noted reads unchanged but
// with one note about it, Refused gives an error and no bank.
enum class Verdict { Kept, Noted, Refused };

constexpr std::uint8_t MARK = 99; // in no field of a default bank
// A send needs a marker of its own. 99 would be written as a controller label in the style of "CC
// 28", and the search for a bare number after the key would find nothing.
constexpr std::uint8_t UNNAMED_SEND = 200;

// One field of the format with the values to try in it. The marker is first put into the field
// through the preset, which shows where the writer places that field; the values then replace it
// in the text.
struct Bound {
    const char* field;     // the key as the file writes it
    void (*mark)(Preset&); // puts the marker into that field of preset 1
    // Each value is pasted into the JSON as it stands, without quotes, so the reader meets a
    // number. That also allows values such as -1 or 256 that the field's own type could not hold.
    std::vector<std::pair<std::string, Verdict>> values;
    int marker = MARK; // a value written as a number: no label has it
};

// Drops whole lines, so it depends on the writer giving each note name a line of its own with
// another field after it. Were the name last in its object, the line before would keep a trailing
// comma and the JSON would be invalid.
std::string without_note_names(const std::string& text) {
    std::string kept;
    std::size_t from = 0;
    while (from < text.size()) {
        // The end is one past the newline. On a last line without one, find gives npos, min picks
        // the last index and the +1 makes it the text's size: for "ab\ncd" the ends are 3 and 5.
        // The loop condition rules out an empty text, so size() - 1 can't wrap.
        const std::size_t end = std::min(text.find('\n', from), text.size() - 1) + 1;
        const std::string_view line(text.data() + from, end - from);
        if (line.find("\"note_name\"") == std::string_view::npos) kept += line;
        from = end;
    }
    return kept;
}

// Each end of each range, and one past it: a range widened or narrowed by one
// in the reader gives another verdict.
TEST(BankJson, EveryRangeHoldsAtBothEnds) {
    using enum Verdict;
    // The table puts values on both sides of each limit. Two rows share the key "channel" and
    // differ by where the marker goes: a pad's channel is Kept from 0 to 16 and Refused from 128,
    // while a preset's is Kept from 1 to 16 and merely Noted up to 255. Kinds take the full byte
    // without a note, and transpose has the limits of a signed byte, -128 and 127.
    const std::vector<Bound> bounds{
        {"note",
         [](Preset& p) { p.controls[note_slot(0)].number = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"127", Kept}, {"128", Refused}}},
        {"velocity_on",
         [](Preset& p) { p.controls[note_slot(0)].high = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"127", Kept}, {"128", Refused}}},
        {"velocity_off",
         [](Preset& p) { p.controls[note_slot(0)].low = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"127", Kept}, {"128", Refused}}},
        {"channel",
         [](Preset& p) { p.controls[note_slot(0)].channel = MARK; },
         {{"-1", Refused},
          {"0", Kept},
          {"16", Kept},
          {"17", Noted},
          {"127", Noted},
          {"128", Refused}}},
        {"mode",
         [](Preset& p) { p.controls[note_slot(0)].kind = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"255", Kept}, {"256", Refused}}},
        {"send",
         [](Preset& p) { p.controls[knob_slot(0)].kind = UNNAMED_SEND; },
         {{"-1", Refused}, {"0", Kept}, {"255", Kept}, {"256", Refused}},
         UNNAMED_SEND},
        {"program_bank",
         [](Preset& p) { p.controls[program_slot(0)].kind = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"255", Kept}, {"256", Refused}}},
        {"program",
         [](Preset& p) { p.controls[program_slot(0)].number = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"127", Kept}, {"128", Refused}}},
        {"bank_msb",
         [](Preset& p) { p.controls[program_slot(0)].high = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"127", Kept}, {"128", Refused}}},
        {"max",
         [](Preset& p) { p.controls[knob_slot(0)].high = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"127", Kept}, {"128", Refused}}},
        {"min",
         [](Preset& p) { p.controls[fader_slot(0)].low = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"127", Kept}, {"128", Refused}}},
        // No message carries the number of a knob, a fader or a pad's pressure layer.
        {"number",
         [](Preset& p) { p.controls[knob_slot(4)].number = MARK; },
         {{"-1", Refused}, {"0", Kept}, {"1", Refused}, {"5", Refused}, {"255", Refused}}},
        {"channel",
         [](Preset& p) { p.channel = MARK; },
         {{"-1", Refused},
          {"0", Noted},
          {"1", Kept},
          {"16", Kept},
          {"17", Noted},
          {"255", Noted},
          {"256", Refused}}},
        {"transpose",
         [](Preset& p) { p.transpose = static_cast<std::int8_t>(MARK); },
         {{"-129", Refused},
          {"-128", Noted},
          {"-25", Noted},
          {"-24", Kept},
          {"24", Kept},
          {"25", Noted},
          {"127", Noted},
          {"128", Refused}}},
        {"velocity_curve",
         [](Preset& p) { p.velocity_curve = MARK; },
         {{"-1", Refused},
          {"0", Noted},
          {"1", Kept},
          {"12", Kept},
          {"13", Noted},
          {"255", Noted},
          {"256", Refused}}},
        {"pressure",
         [](Preset& p) { p.pressure = MARK; },
         {{"-1", Refused},
          {"0", Noted},
          {"1", Kept},
          {"3", Kept},
          {"4", Noted},
          {"32", Noted},
          {"255", Noted},
          {"256", Refused}}},
        {"velocity_mode",
         [](Preset& p) { p.velocity_mode = MARK; },
         {{"-1", Refused},
          {"0", Noted},
          {"1", Kept},
          {"2", Kept},
          {"3", Noted},
          {"4", Kept},
          {"5", Noted},
          {"255", Noted},
          {"256", Refused}}},
    };
    for (const Bound& bound : bounds) {
        // A fresh default bank for each row, so that one marker alone is in the text and no
        // earlier row's mark remains.
        NamedBank marked;
        bound.mark(marked.presets[0]);
        // Without the names beside the notes, which would disagree with an edited note.
        const std::string text = without_note_names(bank_to_json(marked, NoteNaming::C3Is60));
        // Key and marker together, such as "note": 99, pick out the marked field among the many
        // with the same key, because a default bank holds no other 99.
        const std::string from =
            "\"" + std::string(bound.field) + "\": " + std::to_string(bound.marker);
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        for (const auto& [value, verdict] : bound.values) {
            // Each value goes into a new copy of the marked text. The marked text itself stays
            // unchanged, so the position found once serves the whole row.
            std::string edited_text = text;
            edited_text.replace(at, from.size(), "\"" + std::string(bound.field) + "\": " + value);
            const auto read = bank_from_json(edited_text);
            const std::string what = std::string(bound.field) + " " + value;
            if (verdict == Refused) {
                ASSERT_FALSE(read) << what;
                // The leading dot and the colon pin the last part of the path to the complete key,
                // and the value must be quoted as it was written: ".note: 128 is not ".
                EXPECT_NE(
                    read.error().find("." + std::string(bound.field) + ": " + value + " is not "),
                    std::string::npos)
                    << what << ": " << read.error();
                // A refused value leaves no bank to examine, and the checks below would
                // dereference the missing result.
                continue;
            }
            ASSERT_TRUE(read) << what << ": " << read.error();
            const std::vector<std::string> notes = range_notes(*read);
            // Exactly one note for a Noted value: the default fields around it must stay silent,
            // and the edit must not set off a second complaint.
            EXPECT_EQ(notes.size(), verdict == Noted ? 1u : 0u) << what;
            if (!notes.empty()) {
                EXPECT_NE(
                    notes[0].find("." + std::string(bound.field) + ": " + value + " is outside"),
                    std::string::npos)
                    << what << ": " << notes[0];
            }
            // What was accepted must also survive being written and read again. The note names are
            // back in this text, made from the new number, so here they have to agree with it.
            const auto again = bank_from_json(bank_to_json(*read, NoteNaming::C3Is60));
            ASSERT_TRUE(again) << what << ": " << again.error();
            EXPECT_EQ(*again, *read) << what;
        }
    }
}

// The document of a bank with its presets in the order given.
std::string bank_text(const NamedBank& bank, const std::vector<std::size_t>& order) {
    // The header's naming has to match the one passed to preset_to_json below. With the two apart,
    // the note names would be read an octave off and the file refused.
    std::string text = "{\"format\": \"padloom-bank\", \"version\": 1, \"naming\": \"C3 = 60\", "
                       "\"presets\": [";
    for (std::size_t k = 0; k < order.size(); ++k)
        text += (k == 0 ? "" : ",") + preset_to_json(bank, order[k], NoteNaming::C3Is60);
    return text + "]}";
}

TEST(BankJson, PresetsLandByTheirNumber) {
    const NamedBank bank = patterned();
    std::vector<std::size_t> reversed;
    // The test comes before the decrement, so the unsigned index runs from PRESET_COUNT - 1 down
    // to 0 and the loop ends without using a wrapped value.
    for (std::size_t i = PRESET_COUNT; i-- > 0;) reversed.push_back(i);
    const auto read = bank_from_json(bank_text(bank, reversed));
    ASSERT_TRUE(read) << read.error();
    // The presets stand in the file last first. A reader that placed them by position would return
    // the bank turned round, with "Live kit" at index 15.
    EXPECT_EQ(*read, bank);
}

TEST(BankJson, ANoteNameReadsUnderTheFilesNaming) {
    // What each naming writes reads back; the other naming's name for the same
    // note is refused, so an edited name never passes for another note.
    NamedBank bank = drumkit_bank();
    const std::string c4 = bank_to_json(bank, NoteNaming::C4Is60);
    ASSERT_TRUE(bank_from_json(c4));
    std::string mixed = c4;
    const std::string naming = "\"naming\": \"C4 = 60\"";
    // Only the header changes, so the names written for C4 = 60 are now read as C3 = 60. Note 36
    // was written "C2", which under the new header means 48, and the first pad is where the two
    // disagree.
    mixed.replace(mixed.find(naming), naming.size(), "\"naming\": \"C3 = 60\"");
    const auto read = bank_from_json(mixed);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(),
              "presets[0].pads[0].note_name: \"C2\" is note 48, not the note 36 beside it "
              "(change both, or leave the name out)");
    // A note and its name edited together read as one edit.
    const auto both = bank_from_json(edited("\"note\": 36,\n          \"note_name\": \"C1\"",
                                            "\"note\": 38,\n          \"note_name\": \"D1\""));
    ASSERT_TRUE(both) << both.error();
    EXPECT_EQ(both->presets[0].controls[note_slot(0)].number, 38);
}

TEST(BankJson, ANameHoldsAtMostTheLimitInWholeCharacters) {
    NamedBank bank;
    bank.names[3] = std::string(NAME_LIMIT, 'x');
    // The limit counts bytes, not characters: 46 x's and a two-byte letter make 48 bytes but 47
    // characters, and still fit.
    bank.names[4] =
        std::string(NAME_LIMIT - 2, 'x') + "\u00E9"; // 48 bytes, the last two one character
    const auto read = bank_from_json(bank_to_json(bank, NoteNaming::C3Is60));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, bank);
    // One more byte makes 49. The writer puts the name out at its full length, and it is the
    // reader that refuses it.
    bank.names[4] += "e";
    const auto longer = bank_from_json(bank_to_json(bank, NoteNaming::C3Is60));
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error(), "presets[4].name: 49 bytes, a name holds at most 48");
}

// Fewer presets than a bank: each lands at its "preset" number, which such a
// file must give, once each; one preset alone is the form a kept preset is
// exported in. A bank's reader still wants all 16.
TEST(BankJson, AFileOfFewerPresetsHoldsThemAtTheirNumbers) {
    const NamedBank bank = patterned();
    // Slots count from 0 and the file's numbers from 1, so slot 9 is written as "preset": 10.
    const std::array<std::size_t, 2> slots{0, 9};
    const std::string text = presets_to_json(bank, slots, NoteNaming::C3Is60);
    const auto read = presets_from_json(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->slots, (std::vector<std::size_t>{0, 9}));
    EXPECT_EQ(read->bank.presets[0], bank.presets[0]);
    EXPECT_EQ(read->bank.presets[9], bank.presets[9]);
    EXPECT_EQ(read->bank.names[0], "Live kit");
    // A slot the file doesn't mention holds the default preset; the slots list tells the two
    // apart, not the preset's content.
    EXPECT_EQ(read->bank.presets[1], default_preset());
    EXPECT_EQ(presets_to_json(read->bank, read->slots, NoteNaming::C3Is60), text);
    EXPECT_EQ(bank_from_json(text).error(), "presets: 2 presets, a bank has 16");

    auto with = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        const auto at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) changed.replace(at, from.size(), to);
        return changed;
    };
    // The index in the path is the entry's place in the file, not its slot: preset 10 is the
    // second entry, so its faults are reported at presets[1].
    const Refusal cases[] = {
        {"no number", with("\"preset\": 10,", ""), "presets[1].preset: missing"},
        {"number 17", with("\"preset\": 10,", "\"preset\": 17,"),
         "presets[1].preset: 17 is not a preset (1\u201316)"},
        {"the same number twice", with("\"preset\": 10,", "\"preset\": 1,"),
         "presets[1].preset: 1 is there twice (presets[0] too)"},
    };
    for (const Refusal& c : cases) {
        const auto refused = presets_from_json(c.text);
        ASSERT_FALSE(refused) << c.name;
        // Here the whole message must match, where the bank's cases above compare just its start.
        EXPECT_EQ(refused.error(), c.reason) << c.name;
    }
}

} // namespace
} // namespace padloom
