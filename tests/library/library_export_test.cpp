// What the library exports comes back whole: a kept preset's JSON carries the
// entry's name, so that an import into another library keeps it under that
// name and the window's Load names the slot; a bank's JSON carries its slots'
// names.
#include "library/atomic_file.h"
#include "library/bank_files.h"
#include "library/library_service.h"
#include "library/library_store.h"
#include "protocol/drumkit.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;

// 16 Dec 2026 14:02 UTC
constexpr LibraryTime DEC_16{std::chrono::seconds{1797429720}};

class LibraryExport : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "padloom-export-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    LibraryStore open(const char* name) {
        auto store = open_library(folder / name);
        EXPECT_TRUE(store) << store.error();
        return std::move(*store);
    }
    fs::path folder;
};

struct NameCase {
    std::string kept;     // the entry's name in the library
    std::string exported; // the preset's name in the file, within the name limit
};

class ExportedPresetName : public LibraryExport, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ExportedPresetName, TravelsWithThePresetIntoAnotherLibrary) {
    const NameCase& c = GetParam();
    const Preset preset = drumkit_preset(40);
    const fs::path file = folder / "shared.json";
    {
        LibraryStore store = open("first.sqlite3");
        const auto kept = keep_preset(store, preset, c.kept, DEC_16);
        ASSERT_TRUE(kept) << kept.error().text;
        const auto bytes = entry_file_bytes(store, kept->id, file, NoteNaming::C3Is60);
        ASSERT_TRUE(bytes) << bytes.error().text;
        ASSERT_TRUE(replace_file(file, *bytes));
    }
    // The window's Load reads the file this way: one preset, named.
    const auto contents = read_contents_file(file);
    ASSERT_TRUE(contents) << contents.error();
    ASSERT_TRUE(std::holds_alternative<SomePresets>(*contents));
    EXPECT_TRUE(std::get<SomePresets>(*contents).lone());
    EXPECT_EQ(bank_of(*contents).presets[0], preset);
    EXPECT_EQ(bank_of(*contents).names[0], c.exported);

    LibraryRunner other(folder / "second.sqlite3");
    const LibraryResult imported = other.run(library_request::Import{{file}});
    ASSERT_TRUE(std::holds_alternative<library_reply::Imported>(imported));
    const auto& files = std::get<library_reply::Imported>(imported).files;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].outcome, ImportOutcome::Added) << files[0].why;
    const LibraryResult listed = other.run(library_request::List{EntryQuery{}});
    ASSERT_TRUE(std::holds_alternative<library_reply::Listed>(listed));
    const auto& entries = std::get<library_reply::Listed>(listed).entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, EntryKind::Preset);
    EXPECT_EQ(entries[0].name, c.exported);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ExportedPresetName,
    ::testing::Values(NameCase{"Congas", "Congas"},
                      NameCase{std::string(NAME_LIMIT, 'a'), std::string(NAME_LIMIT, 'a')},
                      // An "é" across the limit: cut before the character.
                      NameCase{std::string(NAME_LIMIT - 1, 'a') + "\u00E9 and more",
                               std::string(NAME_LIMIT - 1, 'a')},
                      // A cut that ends on a space leaves no space at the end.
                      NameCase{std::string(NAME_LIMIT - 2, 'b') + "  more",
                               std::string(NAME_LIMIT - 2, 'b')}));

TEST_F(LibraryExport, ABanksJsonCarriesItsSlotsNames) {
    NamedBank bank;
    for (std::size_t index = 0; index < PRESET_COUNT; ++index)
        bank.presets[index] = drumkit_preset(static_cast<std::uint8_t>(36 + index));
    bank.names[0] = "Kick row";
    bank.names[15] = "Toms \u00B7 soft";
    LibraryStore store = open("first.sqlite3");
    const auto kept = keep_bank(store, bank, "Live kit", DEC_16);
    ASSERT_TRUE(kept) << kept.error().text;
    const auto bytes = entry_file_bytes(store, kept->id, folder / "kit.json", NoteNaming::C3Is60);
    ASSERT_TRUE(bytes) << bytes.error().text;
    const auto back = bank_from_bytes(*bytes, BankFormat::Json);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, bank);
}

TEST(EntryFileStem, IsANameEverySystemTakes) {
    const struct {
        const char* name;
        const char* stem;
    } cases[] = {
        {"Live kit", "Live kit"},
        {"Toms \u00B7 soft", "Toms \u00B7 soft"},
        {"AC/DC: \"Back\" <in> black?|*\\", "AC_DC_ _Back_ _in_ black____"},
        {"tab\there", "tab_here"},
        {" ..hidden. ", "hidden"},
        {"..", "Entry 7"},
        {"", "Entry 7"},
    };
    for (const auto& c : cases) {
        LibraryEntry entry;
        entry.id = 7;
        entry.name = c.name;
        EXPECT_EQ(entry_file_stem(entry), c.stem) << c.name;
    }
}

// Two entries of one name and different presets, and a file of that name that
// is someone else's: each gets its own file, the file there is left alone.
TEST_F(LibraryExport, AFolderNeverOverwritesAFileOfOtherBytes) {
    LibraryStore store = open("first.sqlite3");
    const EntryId first = keep_preset(store, drumkit_preset(36), "Kit", DEC_16)->id;
    const EntryId second = keep_preset(store, drumkit_preset(48), "Kit", DEC_16)->id;
    const fs::path shared = folder / "shared";
    fs::create_directories(shared);
    const std::vector<std::uint8_t> theirs{'x'};
    ASSERT_TRUE(replace_file(shared / "Kit.syx", theirs));

    const auto files = export_to_folder(store, {first, second, first}, shared, BankFormat::Syx,
                                        NoteNaming::C3Is60);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, shared / "Kit (2).syx");
    EXPECT_EQ(files[1].path, shared / "Kit (3).syx");
    EXPECT_EQ(files[2].path, shared / "Kit (2).syx");
    EXPECT_EQ(files[0].outcome, FolderFileOutcome::Written);
    EXPECT_EQ(files[1].outcome, FolderFileOutcome::Written);
    EXPECT_EQ(files[2].outcome, FolderFileOutcome::AlreadyThere);
    EXPECT_EQ(read_whole_file(shared / "Kit.syx").value(), theirs);
    EXPECT_EQ(read_whole_file(shared / "Kit (3).syx").value(),
              entry_file_bytes(store, second, "x.syx", NoteNaming::C3Is60).value());
}

} // namespace
} // namespace padloom
