// Importing a folder and exporting an entry from the window: the file dialog's
// answer goes to the library's thread, and what became of each file is shown.
#include "editor_with_library.h"

#include "editor/file_chooser.h"
#include "editor/file_questions.h"
#include "editor/library_actions.h"
#include "library/bank_files.h"
#include "library/library_store.h"
#include "protocol/drumkit.h"
#include "protocol/syx_file.h"

#include <algorithm>
#include <deque>
#include <fstream>

namespace padloom {
namespace {

// Answers each dialog at once with the next path.
class AnsweringChooser final : public FileChooser {
  public:
    // Paths handed out front first, one for each ask(). A test queues a path before it triggers
    // the dialog, since ask() settles the answer on the spot.
    std::deque<std::filesystem::path> answers;
    std::vector<FileQuestion> asked;
    // Kept in step with asked: ask() appends to both, so the same index in the two lists belongs
    // to one dialog.
    std::vector<std::string> suggested;
    void ask(FileQuestion question, std::string_view suggested_name) override {
        asked.push_back(question);
        suggested.emplace_back(suggested_name);
        // With no path queued the answer is a pick that holds nothing, which stands for a
        // cancelled dialog. That differs from an empty ready_, which means there is no answer to
        // take.
        ready_ = answers.empty() ? FilePick(std::nullopt) : FilePick(answers.front());
        if (!answers.empty()) answers.pop_front();
    }
    // Hands the answer over once: the exchange leaves ready_ empty, so a second call finds nothing
    // until the next ask().
    std::optional<FilePick> take_answer() override { return std::exchange(ready_, std::nullopt); }

  private:
    std::optional<FilePick> ready_;
};

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Binary mode keeps the bytes from being translated. The stream is a temporary, so it is
    // flushed and closed at the end of this statement and the file can be imported as soon as the
    // function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class LibraryFiles : public testing::EditorWithLibrary {};

TEST_F(LibraryFiles, AFolderIsImportedAndAnEntryExportedThroughTheDialogs) {
    start_library_at(path);
    auto chooser = std::make_shared<AnsweringChooser>();
    app->files = chooser;

    const std::filesystem::path banks = folder / "banks";
    std::filesystem::create_directories(banks);
    PresetBank bank = default_bank();
    // One slot is changed so that the bank compared at the end of the test cannot be mistaken for
    // the default one.
    bank[3] = drumkit_preset(40);
    write_file(banks / "kit.syx", bank_to_syx(bank));
    // A SysEx message by its first and last bytes, F0 and F7, but four bytes long and no bank, so
    // the import has to refuse it.
    write_file(banks / "notes.syx", {0xF0, 0x01, 0x02, 0xF7});

    chooser->answers.push_back(banks);
    ask_import_folder(*app);
    ASSERT_TRUE(settle_until([&] { return app->library.imported.has_value(); }));
    EXPECT_EQ(app->status_text, "Imported 1 bank, 0 already in the library.");
    // Stays false both when notes.syx is absent from the results and when it is listed without a
    // reason, so the one check below covers both.
    bool refused_named = false;
    for (const ImportedFile& file : app->library.imported->files)
        if (file.path.filename() == "notes.syx") refused_named = !file.why.empty();
    EXPECT_TRUE(refused_named) << "the file that is not a bank is named with why";

    // The same folder again: found by content, kept once.
    chooser->answers.push_back(banks);
    // Without this reset the wait below would be met at once by the first import's result.
    app->library.imported.reset();
    ask_import_folder(*app);
    ASSERT_TRUE(settle_until([&] { return app->library.imported.has_value(); }));
    // The refused notes.syx is in neither number: only kit.syx is counted, now as already kept.
    EXPECT_EQ(app->status_text, "Imported 0 banks, 1 already in the library.");

    list_library(*app, EntryQuery{});
    ASSERT_TRUE(settle_until([&] { return !app->library.listing.empty(); }));
    select_entry(*app, app->library.listing.front());
    const std::filesystem::path out = folder / "out.syx";
    chooser->answers.push_back(out);
    ask_export_selected(*app);
    ASSERT_TRUE(settle_until([&] { return app->library.exported.has_value(); }));
    std::ifstream in(out, std::ios::binary);
    // The empty braces make the end-of-stream iterator, so the vector takes the whole file.
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(written, bank_to_syx(bank)) << "the exported bank is the imported one, byte for byte";
}

// A kept preset exported as JSON and loaded into a slot names the slot as the
// entry was named.
TEST_F(LibraryFiles, AnExportedPresetLoadsWithItsEntrysName) {
    const Preset congas = drumkit_preset(62);
    {
        // The inner scope destroys this store before start_library_at opens the same path.
        auto store = open_library(path);
        ASSERT_TRUE(store) << store.error();
        ASSERT_TRUE(keep_preset(*store, congas, "Congas for the gig", LibraryTime{}));
    }
    start_library_at(path);
    auto chooser = std::make_shared<AnsweringChooser>();
    app->files = chooser;
    list_library(*app, EntryQuery{});
    ASSERT_TRUE(settle_until([&] { return !app->library.listing.empty(); }));
    select_entry(*app, app->library.listing.front());
    const std::filesystem::path out = folder / "shared.json";
    chooser->answers.push_back(out);
    ask_export_selected(*app);
    EXPECT_EQ(chooser->suggested.back(), "Congas for the gig.json") << "JSON, which keeps the name";
    ASSERT_TRUE(settle_until([&] { return app->library.exported.has_value(); }));

    // The slot the loaded preset is to land in, as an index from zero.
    app->selected_preset = 5;
    chooser->answers.push_back(out);
    ask_load_presets(*app);
    // Checked without settle_until: the chooser answers at once, and the load is expected to be
    // done when ask_load_presets returns.
    EXPECT_EQ(app->bank[5], congas) << app->status_text;
    EXPECT_EQ(app->slot_names[5], "Congas for the gig");
}

// "Export all…" asks for a folder and writes every bank and preset into it as
// JSON, named after the entry; the unit's history stays in the library.
TEST_F(LibraryFiles, ExportAllWritesAFileForEachEntryIntoTheChosenFolder) {
    NamedBank bank;
    bank.names[2] = "Snares";
    {
        auto store = open_library(path);
        ASSERT_TRUE(store) << store.error();
        ASSERT_TRUE(keep_bank(*store, bank, "Live kit", LibraryTime{}));
        ASSERT_TRUE(keep_preset(*store, drumkit_preset(62), "Congas", LibraryTime{}));
        // A third entry, of the history kind. It must not be counted in the status text, which
        // says 2, nor leave a file in the folder.
        ASSERT_TRUE(add_history(*store, NamedBank{}, "Read from the unit", LibraryTime{}));
    }
    start_library_at(path);
    auto chooser = std::make_shared<AnsweringChooser>();
    app->files = chooser;
    const std::filesystem::path out = folder / "shared";
    chooser->answers.push_back(out);
    ask_export_all(*app);
    // Comparing the whole list also proves that only one dialog was opened.
    ASSERT_EQ(chooser->asked, std::vector<FileQuestion>{FileQuestion::ExportAll});
    ASSERT_TRUE(settle_until([&] { return app->library.exported_all.has_value(); }));
    EXPECT_EQ(app->status_text,
              "Exported 2 entries into " + out.string() + ": 2 written, 0 already there.");
    std::vector<std::string> written;
    for (const auto& file : std::filesystem::directory_iterator(out))
        written.push_back(file.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"Congas.json", "Live kit.json"}));
    // Reads the file back from disk, so the check covers what was written, including the name
    // "Snares" in slot 2.
    const auto kit = read_contents_file(out / "Live kit.json");
    ASSERT_TRUE(kit) << kit.error();
    EXPECT_EQ(bank_of(*kit), bank) << "the bank with its slots' names";
}

TEST_F(LibraryFiles, ACancelledDialogImportsAndExportsNothing) {
    start_library_at(path);
    auto chooser = std::make_shared<AnsweringChooser>();
    app->files = chooser;
    ask_import_folder(*app);
    // Set by hand, as though entry 1 were waiting for its path, because this test selects no
    // entry. The empty pick has to clear it.
    app->library.exporting = 1;
    ask_file(*app, FileQuestion::Export, "x.syx");
    EXPECT_FALSE(app->library.exporting) << "a cancelled export forgets its entry";
    EXPECT_FALSE(app->file_question);
    EXPECT_FALSE(app->library.import_progress);
    // Both dialogs were really opened, so the checks above show the effect of cancelling and not
    // of a request turned down earlier.
    EXPECT_EQ(chooser->asked.size(), 2u);
}

} // namespace
} // namespace padloom
