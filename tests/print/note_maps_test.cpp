// The DAW's note maps of the drum kit: the .midnam as XML (xmllint) naming the
// notes the kit plays, and REAPER's one line a note.
#include "print_fixture.h"

#include "print/print.h"
#include "process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace padloom {
namespace {

std::string xpath(const std::filesystem::path& file, const std::string& path) {
    const Ran ran = run_for_output({"xmllint", "--nonet", "--xpath", path, file.string()});
    EXPECT_TRUE(ran.ok) << path;
    // xmllint ends an answer with a line break.
    return ran.out.ends_with('\n') ? ran.out.substr(0, ran.out.size() - 1) : ran.out;
}

const std::vector<std::pair<int, const char*>> KIT_NOTES{
    {36, "Bass Drum 1"},    {37, "Side Stick"},     {38, "Acoustic Snare"}, {39, "Hand Clap"},
    {40, "Electric Snare"}, {41, "Low Floor Tom"},  {42, "Closed Hi-Hat"},  {43, "High Floor Tom"},
    {44, "Pedal Hi-Hat"},   {45, "Low Tom"},        {46, "Open Hi-Hat"},    {47, "Low-Mid Tom"},
    {48, "Hi-Mid Tom"},     {49, "Crash Cymbal 1"}, {50, "High Tom"},       {51, "Ride Cymbal 1"}};

TEST(Midnam, NamesTheNotesTheKitPlaysAndItsControllers) {
    test_support::TempDir scratch;
    const auto file = scratch.path() / "kit.midnam";
    const std::string text = midnam_text(drum_kit_bank(), {0, 1}, NoteNaming::C3Is60);
    write_bytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(run_for_output({"xmllint", "--noout", "--nonet", file.string()}).ok);

    const std::string first = "//NoteNameList[@Name='Preset 1 \u00B7 Kit A notes']";
    EXPECT_EQ(xpath(file, "count(" + first + "/Note)"), "16");
    for (const auto& [note, name] : KIT_NOTES)
        EXPECT_EQ(
            xpath(file, "string(" + first + "/Note[@Number='" + std::to_string(note) + "']/@Name)"),
            name);
    // Preset 2 plays 52-67: a second mode with its own notes.
    EXPECT_EQ(xpath(file, "count(//NoteNameList[@Name='Preset 2 notes']/Note)"), "16");
    EXPECT_EQ(xpath(file, "string(//NoteNameList[@Name='Preset 2 notes']/Note[1]/@Number)"), "52");
    EXPECT_EQ(xpath(file, "count(//CustomDeviceMode)"), "2");
    // The knobs' effects and the faders' controllers, as the window names them.
    const std::string controls = "//ControlNameList[@Name='Preset 1 \u00B7 Kit A controls']";
    EXPECT_EQ(xpath(file, "count(" + controls + "/Control)"), "12");
    EXPECT_EQ(xpath(file, "string(" + controls + "/Control[@Number='28']/@Name)"), "Reverb");
    EXPECT_EQ(xpath(file, "string(" + controls + "/Control[@Number='105']/@Name)"), "Crush");
}

TEST(Midnam, OffPadsAreLeftOutAndNamesAreEscaped) {
    test_support::TempDir scratch;
    NamedBank bank = drum_kit_bank();
    bank.names[0] = "R&B <live> \"1\"";
    bank.presets[0].controls[note_slot(0)].kind = KIND_OFF;
    // Off the percussion channel a pad is named by its note.
    bank.presets[0].controls[note_slot(1)].channel = 3;
    const auto file = scratch.path() / "escaped.midnam";
    const std::string text = midnam_text(bank, {0}, NoteNaming::C3Is60);
    write_bytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(run_for_output({"xmllint", "--noout", "--nonet", file.string()}).ok) << text;
    EXPECT_EQ(xpath(file, "count(//Note)"), "15");
    EXPECT_EQ(xpath(file, "string(//Note[@Number='37']/@Name)"), "C#1");
    EXPECT_EQ(xpath(file, "string(//CustomDeviceMode/@Name)"), "Preset 1 \u00B7 R&B <live> \"1\"");
}

// Bytes that are not UTF-8, characters XML cannot hold and line breaks in a
// name leave both files as their readers need them.
TEST(NoteMaps, NamesOfAnyBytesKeepTheFilesReadable) {
    test_support::TempDir scratch;
    NamedBank bank = drum_kit_bank();
    bank.names[0] = "a\xFF\xC3(\xEF\xBF\xBF\x01\nb";
    const auto file = scratch.path() / "bytes.midnam";
    const std::string text = midnam_text(bank, {0}, NoteNaming::C3Is60);
    write_bytes(file, std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(run_for_output({"xmllint", "--noout", "--nonet", file.string()}).ok) << text;
    EXPECT_EQ(xpath(file, "string(//CustomDeviceMode/@Name)"),
              "Preset 1 \u00B7 a\uFFFD\uFFFD(   b");
    const std::string reaper = reaper_note_names(bank, 0, NoteNaming::C3Is60);
    EXPECT_TRUE(reaper.starts_with("# Preset 1 \u00B7 a\uFFFD\uFFFD(\uFFFF\x01 b, note names"))
        << reaper;
    EXPECT_EQ(std::count(reaper.begin(), reaper.end(), '\n'), 17);
}

TEST(ReaperNoteNames, OneLineANoteLowestFirst) {
    const std::string text = reaper_note_names(drum_kit_bank(), 0, NoteNaming::C3Is60);
    std::string expected = "# Preset 1 \u00B7 Kit A, note names from Padloom\n";
    for (const auto& [note, name] : KIT_NOTES) expected += std::to_string(note) + " " + name + "\n";
    EXPECT_EQ(text, expected);
    // Preset 7 has every pad off: only the heading.
    EXPECT_EQ(reaper_note_names(drum_kit_bank(), 6, NoteNaming::C3Is60),
              "# Preset 7, note names from Padloom\n");
}

} // namespace
} // namespace padloom
