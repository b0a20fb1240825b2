// The library's thread and the window's side of it: replies by request id, a
// late answer to an old search dropped, loads into the editor as one undo
// step, and the unit's history kept by reads and writes on their own.
#include "editor/actions.h"
#include "editor/library_actions.h"
#include "editor/slot_names.h"
#include "editor/undo_history.h"
#include "editor/worker_events.h"
#include "editor_with_library.h"
#include "library/atomic_file.h"
#include "protocol/drumkit.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 20803 days and 50520 seconds after the epoch, which is 16 Dec 2026 14:02 UTC, the date the
// expected titles below spell out.
constexpr LibraryTime DEC_16{std::chrono::seconds{1797429720}};

// Slot i gets drumkit_preset(first_note + i), so neighbouring slots differ and a preset in the
// wrong slot shows. For example bank_from(36)[6] is drumkit_preset(42).
PresetBank bank_from(std::uint8_t first_note) {
    PresetBank bank = default_bank();
    for (std::size_t index = 0; index < PRESET_COUNT; ++index)
        bank[index] = drumkit_preset(static_cast<std::uint8_t>(first_note + index));
    return bank;
}

class LibraryService : public testing::EditorWithLibrary {
  protected:
    void start() {
        start_library_at(path);
        // ASSERT macros return from the function they stand in, which is why the helpers that use
        // them return void. A failure here ends start(), not the test that called it.
        ASSERT_EQ(app->library.health, LibraryHealth::Open) << app->library.problem;
    }
    // The history as the store holds it, through a connection of the test's own.
    std::vector<LibraryEntry> history() {
        // Runs the request directly in the test's thread. Work still queued for the library's
        // thread is not seen here, so tests that go through the window call flush() first.
        LibraryRunner runner(path);
        auto listed = runner.run(library_request::List{{EntryKind::History, "", {}, false}});
        EXPECT_TRUE(std::holds_alternative<library_reply::Listed>(listed));
        return std::get<library_reply::Listed>(listed).entries;
    }
    // Waits for the library to have taken everything sent so far.
    void flush() {
        // Requests are answered in the order sent, so once this listing is answered, what was sent
        // before it has been dealt with.
        const LibraryRequestId id = list_library(*app, {});
        // An id of 0 would make the wait below true at once, and nothing would have been waited
        // for.
        ASSERT_NE(id, 0u);
        ASSERT_TRUE(settle_until([&] { return app->library.answered >= id; }));
    }

#pragma GCC diagnostic push
    // GCC 12 wrongly sees the moved-out Write's vector as uninitialised here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
    // Whether the write just sent asks the worker to read the unit first.
    std::optional<bool> sent_read_first() {
        // Takes the command off the queue without waiting, so a second call looks at the next one.
        tl::expected<WorkerCommand, RecvError> command = worker_commands.try_recv();
        // No command, or one that is not a write, gives nullopt. That equals neither true nor
        // false, so a test expecting either fails when no write was sent.
        if (!command) return std::nullopt;
        const auto* write = std::get_if<command::Write>(&*command);
        if (write == nullptr) return std::nullopt;
        return write->read_first;
    }
#pragma GCC diagnostic pop
};

TEST_F(LibraryService, OpensOnItsOwnThreadAndAnswersInOrder) {
    start();
    send_library(*app, library_request::KeepBank{NamedBank{bank_from(36), {}}, "Live set", DEC_16});
    // Sent without waiting for the bank to be kept: the listing holds it only if the two requests
    // are run in order.
    const LibraryRequestId listing = list_library(*app, {});
    ASSERT_TRUE(settle_until([&] { return !app->library.listing.empty(); }));
    // At least, not equal: keeping a bank also refreshes the listing, so a later request may have
    // been answered by now.
    EXPECT_GE(app->library.answered, listing);
    ASSERT_EQ(app->library.listing.size(), 1u);
    EXPECT_EQ(app->library.listing[0].name, "Live set");
}

TEST_F(LibraryService, AnAnswerToAnOlderSearchIsDropped) {
    start();
    const LibraryRequestId older = list_library(*app, {});
    const LibraryRequestId newer = list_library(*app, {});
    LibraryEntry old_entry;
    old_entry.name = "old search";
    LibraryEntry new_entry;
    new_entry.name = "new search";
    // The replies are made by hand and applied newest first, an order the library's thread, which
    // answers in turn, would not produce on demand. The older one must then leave the listing
    // alone.
    apply_library_reply(*app, {newer, library_reply::Listed{{}, {new_entry}}});
    apply_library_reply(*app, {older, library_reply::Listed{{}, {old_entry}}});
    ASSERT_EQ(app->library.listing.size(), 1u);
    EXPECT_EQ(app->library.listing[0].name, "new search");
}

TEST_F(LibraryService, ChangesRefreshTheListingShown) {
    start();
    // Asked for once, before anything is kept. The waits below are met only if the changes
    // themselves bring a new listing.
    list_library(*app, {});
    send_library(*app, library_request::KeepBank{NamedBank{bank_from(36), {}}, "One", DEC_16});
    ASSERT_TRUE(settle_until([&] { return app->library.listing.size() == 1; }));
    send_library(*app, library_request::Rename{app->library.listing[0].id, "Renamed"});
    // The size is 1 before the rename as well, so the wait has to look at the name too.
    ASSERT_TRUE(settle_until([&] {
        return app->library.listing.size() == 1 && app->library.listing[0].name == "Renamed";
    }));
}

TEST_F(LibraryService, OpeningABankIntoTheEditorIsOneUndoStep) {
    start();
    const PresetBank before = app->bank;
    send_library(*app, library_request::KeepBank{NamedBank{bank_from(40), {}}, "Kit", DEC_16});
    list_library(*app, {});
    ASSERT_TRUE(settle_until([&] { return app->library.listing.size() == 1; }));
    // The request says where the loaded bank is to go. With load_into::Editor the reply replaces
    // the editor's bank.
    send_library(*app, library_request::LoadBank{app->library.listing[0].id, load_into::Editor{}});
    ASSERT_TRUE(settle_until([&] { return app->library.loaded_bank.has_value(); }));
    EXPECT_EQ(app->bank, bank_from(40));
    EXPECT_EQ(undo_label(*app), "Open \"Kit\" from the library");
    // The opened bank has not been sent to the unit, so its slots are marked as unwritten.
    EXPECT_TRUE(app->unwritten[0]);
    // A single undo has to bring the whole bank back, not one slot of it.
    ASSERT_TRUE(undo(*app));
    EXPECT_EQ(app->bank, before);
}

TEST_F(LibraryService, APresetGoesIntoTheSlotAskedForAsOneUndoStep) {
    start();
    // Assigned directly rather than through an edit, so it adds no undo step of its own.
    app->bank = bank_from(36);
    app->bank_loaded = true;
    send_library(*app, library_request::KeepPreset{drumkit_preset(70), "Bells", DEC_16});
    // Lists presets only, so the one entry waited for is the preset just kept.
    list_library(*app, {EntryKind::Preset, "", {}, false});
    ASSERT_TRUE(settle_until([&] { return app->library.listing.size() == 1; }));
    send_library(*app, library_request::LoadPreset{app->library.listing[0].id, load_into::Slot{6}});
    ASSERT_TRUE(settle_until([&] { return app->library.loaded_preset.has_value(); }));
    EXPECT_EQ(app->bank[6], drumkit_preset(70));
    // The neighbouring slot and its unwritten mark must be untouched: only slot 6 was asked for.
    EXPECT_EQ(app->bank[5], bank_from(36)[5]);
    EXPECT_TRUE(app->unwritten[6]);
    EXPECT_FALSE(app->unwritten[5]);
    // Labels count presets from one, so slot 6 reads as preset 7.
    EXPECT_EQ(undo_label(*app), "Put \"Bells\" into preset 7");
    ASSERT_TRUE(undo(*app));
    EXPECT_EQ(app->bank[6], bank_from(36)[6]);
}

// Dropping a library preset onto a preset row does what "Put into the
// preset" does, into that row's slot; nothing while the unit is read or written.
TEST_F(LibraryService, APresetDroppedOnARowGoesIntoThatSlot) {
    start();
    app->bank = bank_from(36);
    app->bank_loaded = true;
    send_library(*app, library_request::KeepPreset{drumkit_preset(70), "Bells", DEC_16});
    send_library(*app, library_request::KeepBank{NamedBank{bank_from(50), {}}, "Kit", DEC_16});
    list_library(*app, {});
    ASSERT_TRUE(settle_until([&] { return app->library.listing.size() == 2; }));
    // Finds an entry by its kind, so the test does not depend on the order of the listing. It
    // gives 0 when there is no such entry.
    const auto id_of = [&](EntryKind kind) {
        for (const LibraryEntry& entry : app->library.listing)
            if (entry.kind == kind) return entry.id;
        return EntryId{0};
    };
    EXPECT_FALSE(put_entry_into_slot(*app, id_of(EntryKind::Bank), 3)) << "a bank is no preset";
    // PRESET_COUNT is one past the last slot, the smallest index that has to be refused.
    EXPECT_FALSE(put_entry_into_slot(*app, id_of(EntryKind::Preset), PRESET_COUNT));

    // Set by hand in place of a running read or write. The same drop is refused with a message now
    // and accepted once the flag is cleared.
    app->busy = true;
    EXPECT_FALSE(put_entry_into_slot(*app, id_of(EntryKind::Preset), 3));
    EXPECT_EQ(app->library.last_error,
              "Wait until the unit's read or write is done, then try again.");
    app->busy = false;

    ASSERT_TRUE(put_entry_into_slot(*app, id_of(EntryKind::Preset), 3));
    // A true result means only that the request was sent. The preset arrives with the library's
    // reply, so the slot is looked at after this wait.
    ASSERT_TRUE(settle_until([&] { return app->library.loaded_preset.has_value(); }));
    EXPECT_EQ(app->bank[3], drumkit_preset(70));
    EXPECT_EQ(app->bank[4], bank_from(36)[4]);
    EXPECT_TRUE(app->unwritten[3]);
    EXPECT_FALSE(app->unwritten[4]);
    // The slot takes the entry's name along with its preset.
    EXPECT_EQ(app->slot_names[3], "Bells");
    EXPECT_EQ(undo_label(*app), "Put \"Bells\" into preset 4");
    ASSERT_TRUE(undo(*app));
    EXPECT_EQ(app->bank[3], bank_from(36)[3]);
    // An empty label means nothing is left to undo, so the preset and the slot's name went in
    // together as one step.
    EXPECT_TRUE(undo_label(*app).empty()) << "one step";
}

TEST_F(LibraryService, AFailedRequestSaysWhyAndChangesNothing) {
    start();
    // Nothing has been kept in this library, so no entry has this id.
    send_library(*app, library_request::LoadBank{4242, load_into::Editor{}});
    ASSERT_TRUE(settle_until([&] { return !app->library.last_error.empty(); }));
    EXPECT_EQ(app->library.last_error, "No library entry 4242.");
    // The failed load must not leave the editor believing it holds a bank.
    EXPECT_FALSE(app->bank_loaded);
}

// A folder in one go: progress while it runs, then each file with its fate.
TEST_F(LibraryService, ImportingAFolderSaysWhatBecameOfEachFile) {
    start();
    const fs::path files = folder / "files";
    fs::create_directories(files);
    const auto bank = bank_to_syx(bank_from(36));
    // Four files from the same bytes: a.syx is new, b.SYX has the same content and an upper-case
    // extension, c.syx is cut short at 700 bytes, and d.txt is a whole bank whose extension keeps
    // it out.
    ASSERT_TRUE(replace_file(files / "a.syx", bank));
    ASSERT_TRUE(replace_file(files / "b.SYX", bank));
    ASSERT_TRUE(replace_file(files / "c.syx", std::span(bank).first(700)));
    ASSERT_TRUE(replace_file(files / "d.txt", bank));
    send_library(*app, library_request::Import{{files}});
    ASSERT_TRUE(settle_until([&] { return app->library.imported.has_value(); }));
    EXPECT_FALSE(app->library.import_progress) << "an import's progress ends with it";
    const auto& imported = app->library.imported->files;
    // The checks below index into the list, so a wrong size has to end the test here. They also
    // rely on the results coming in the order of the file names.
    ASSERT_EQ(imported.size(), 3u) << "only the folder's .syx files";
    EXPECT_EQ(imported[0].path.filename(), "a.syx");
    EXPECT_EQ(imported[0].outcome, ImportOutcome::Added);
    EXPECT_EQ(imported[1].outcome, ImportOutcome::AlreadyKept);
    // A file already kept still reports an id, that of the entry which holds its content.
    EXPECT_EQ(imported[1].id, imported[0].id);
    EXPECT_EQ(imported[2].outcome, ImportOutcome::NotABank);
    EXPECT_NE(imported[2].why.find("not a whole bank"), std::string::npos) << imported[2].why;
}

// A file of fewer presets keeps each of them as a preset, named by the file
// and its slot; a JSON preset's own name wins.
TEST_F(LibraryService, AFileOfFewerPresetsKeepsEachAsAPreset) {
    start();
    const fs::path file = folder / "two.syx";
    std::vector<std::uint8_t> bytes;
    // The numbers 3 and 10 given here come back in the entries' names below.
    append_preset(bytes, drumkit_preset(40), 3);
    append_preset(bytes, drumkit_preset(50), 10);
    ASSERT_TRUE(replace_file(file, bytes));
    // A runner of the test's own gives its replies as return values, so nothing has to be waited
    // for.
    LibraryRunner runner(path);
    const auto result = runner.run(library_request::Import{{file}});
    ASSERT_TRUE(std::holds_alternative<library_reply::Imported>(result));
    const auto& imported = std::get<library_reply::Imported>(result);
    ASSERT_EQ(imported.files.size(), 1u);
    EXPECT_EQ(imported.files[0].outcome, ImportOutcome::Added);
    // One file and one outcome, but two entries; the count is what lets the summary speak of 2
    // presets.
    EXPECT_EQ(imported.files[0].presets, 2u);
    EXPECT_EQ(import_summary(imported),
              "Imported 0 banks and 2 presets, 0 already in the library.");
    auto listed = runner.run(library_request::List{{EntryKind::Preset, "", {}, false}});
    ASSERT_TRUE(std::holds_alternative<library_reply::Listed>(listed));
    std::vector<std::string> names;
    for (const LibraryEntry& entry : std::get<library_reply::Listed>(listed).entries) {
        names.push_back(entry.name);
        const auto preset = load_preset(*runner.store(), entry.id);
        ASSERT_TRUE(preset) << preset.error().text;
        // The name tells which preset to expect: "preset 3" was made from 40, and "preset 10",
        // which does not end in 3, from 50.
        EXPECT_EQ(*preset, drumkit_preset(entry.name.ends_with("3") ? 40 : 50)) << entry.name;
    }
    std::sort(names.begin(), names.end());
    // Sorted as text, "10" comes before "3".
    EXPECT_EQ(names, (std::vector<std::string>{"two \u00B7 preset 10", "two \u00B7 preset 3"}));
}

// Progress counts the files; told to stop (the window closed), the import
// ends after the file under way.
TEST_F(LibraryService, AnImportReportsProgressAndStopsWhenAsked) {
    const fs::path files = folder / "files";
    fs::create_directories(files);
    // The banks start at 30, 31, 32 and 33, so no two are equal and none is passed over as already
    // kept.
    for (std::uint8_t n = 0; n < 4; ++n)
        ASSERT_TRUE(replace_file(files / ("bank" + std::to_string(n) + ".syx"),
                                 bank_to_syx(bank_from(static_cast<std::uint8_t>(30 + n)))));
    LibraryRunner runner(path);
    std::vector<std::size_t> done;
    // The callback is called as the import goes along, and its result decides whether to go on:
    // true continues, false stops.
    auto result =
        runner.run(library_request::Import{{files}}, [&](const library_reply::ImportProgress& p) {
            EXPECT_EQ(p.total, 4u);
            done.push_back(p.done);
            return true;
        });
    // Five reports for four files: one before the first file, then one after each.
    EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    ASSERT_TRUE(std::holds_alternative<library_reply::Imported>(result));
    EXPECT_EQ(std::get<library_reply::Imported>(result).files.size(), 4u);

    // A library of its own, so that the four banks are new to it as well.
    LibraryRunner other(folder / "other.sqlite3");
    // Goes on at 0 and 1 done and stops at 2, so exactly two files are in the result. Stopping
    // still gives an Imported reply with what was done so far, not an error.
    result = other.run(library_request::Import{{files}},
                       [](const library_reply::ImportProgress& p) { return p.done < 2; });
    ASSERT_TRUE(std::holds_alternative<library_reply::Imported>(result));
    EXPECT_EQ(std::get<library_reply::Imported>(result).files.size(), 2u);
}

// ---- Keeping by hand --------------------------------------------------------

// Local time is UTC while one lives, for the texts that show a date.
class InUtc {
  public:
    // Copies the old value into a string, since setenv may invalidate the pointer getenv returned.
    // tzset then makes the C library take up the new zone.
    InUtc()
        : old_(std::getenv("TZ") != nullptr ? std::optional<std::string>(std::getenv("TZ"))
                                            : std::nullopt) {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // A variable that was not set before is removed again rather than left empty, because the two
    // can mean different zones.
    ~InUtc() {
        if (old_) {
            ::setenv("TZ", old_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // A copy would restore the zone a second time, perhaps while another InUtc still lives.
    InUtc(const InUtc&) = delete;
    InUtc& operator=(const InUtc&) = delete;

  private:
    // Empty when TZ was not set at all, which is not the same as set to an empty string.
    std::optional<std::string> old_;
};

struct ProposalCase {
    const char* what;
    // No slot means the name is proposed for the whole bank, and slot_name is then not used.
    std::optional<std::size_t> slot;
    std::string slot_name;
    std::string expected;
};

class KeepProposal : public testing::EditorWithLibrary,
                     public ::testing::WithParamInterface<ProposalCase> {};

// A name from the slot's name and the date, never "Bank 5" after a row number.
TEST_P(KeepProposal, NamesTheSlotAndTheDateWithinTheNamesLimit) {
    const ProposalCase& c = GetParam();
    if (c.slot) app->slot_names[*c.slot] = c.slot_name;
    // Has to be made before the name is proposed, as the date in it is local time.
    const InUtc utc;
    const std::string proposed = proposed_keep_name(*app, c.slot, DEC_16);
    EXPECT_EQ(proposed, c.expected);
    // size() counts bytes, not characters, so accented letters and the middle dot count as two.
    EXPECT_LE(proposed.size(), SLOT_NAME_LIMIT);
    // Cleaning must change nothing, or the entry would be kept under another name than the one
    // proposed.
    EXPECT_EQ(clean_slot_name(proposed), proposed) << "kept as it is proposed";
}

// In the long name, the separator and date take 21 bytes: a space, the two-byte dot, a space and
// 17 for the date. That leaves 27 of the 48, which "Très long nom de kit abcde" fills exactly, its
// è counting as two. In the unnamed case slot 5 reads as preset 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepProposal,
    ::testing::Values(
        ProposalCase{"named slot", 5, "Live kit", "Live kit \u00B7 16 Dec 2026 14:02"},
        ProposalCase{"unnamed slot", 5, "", "Preset 6 \u00B7 16 Dec 2026 14:02"},
        ProposalCase{"the bank", std::nullopt, "", "Bank \u00B7 16 Dec 2026 14:02"},
        // 48 bytes of name: cut between characters so that the date stays whole.
        ProposalCase{"long name", 0, "Tr\u00E8s long nom de kit abcde\u00E9 du studio",
                     "Tr\u00E8s long nom de kit abcde \u00B7 16 Dec 2026 14:02"}),
    [](const ::testing::TestParamInfo<ProposalCase>& info) {
        std::string name;
        // GoogleTest takes only letters, digits and underscores in the names of parameterised
        // tests, so "named slot" becomes "named_slot".
        for (const char c : std::string(info.param.what)) name += c == ' ' ? '_' : c;
        return name;
    });

// An entry an older Padloom kept without a name is titled by its kind and
// date, never "Bank 5" after its id, which reads as a slot.
TEST(LibraryTitles, AnUnnamedEntryIsTitledByItsKindAndDate) {
    const InUtc utc;
    LibraryEntry entry;
    entry.id = 5;
    entry.created = DEC_16;
    // Two days later than created, so a title made from the wrong one of the two would read 18
    // Dec.
    entry.updated = DEC_16 + 48h;
    // Taken with the kind a new LibraryEntry starts with, which the first check below expects to
    // read as a bank.
    const std::string bank = entry_title(entry);
    entry.kind = EntryKind::Preset;
    const std::string preset = entry_title(entry);
    EXPECT_EQ(bank, "Bank \u00B7 16 Dec 2026 14:02");
    EXPECT_EQ(preset, "Preset \u00B7 16 Dec 2026 14:02");
}

// ---- The unit's history ----------------------------------------------------

TEST_F(LibraryService, EveryReadOfTheUnitIsAnEntryOfItsOwn) {
    start();
    // Stands in for a read the window has sent, so that the event below arrives as the answer to a
    // pending command.
    app->awaiting.push_back(PendingCommand::Read);
    apply_event(*app, event::PresetsRead{bank_from(36)});
    app->awaiting.push_back(PendingCommand::Read);
    // The same bytes as the first read. Importing equal banks keeps one entry, but the history
    // must keep both reads.
    apply_event(*app, event::PresetsRead{bank_from(36)});
    flush();
    const auto entries = history();
    ASSERT_EQ(entries.size(), 2u);
    for (const LibraryEntry& entry : entries) {
        EXPECT_EQ(entry.name, "Read from the unit");
        // The second read made a new entry and did not raise the count of the first.
        EXPECT_EQ(entry.times_kept, 1);
    }
}

TEST_F(LibraryService, AWriteKeepsTheUnitsKnownBankFromBeforeIt) {
    start();
    app->awaiting.push_back(PendingCommand::Read);
    apply_event(*app, event::PresetsRead{bank_from(36)});
    // Changes the editor's bank after the read, so it now differs from the unit's in slot 6 while
    // the unit's own copy stays known.
    app->bank[6] = drumkit_preset(90);
    ASSERT_TRUE(send_write(*app, {6}));
    EXPECT_EQ(sent_read_first(), false); // the unit's copy is known
    flush();
    // The unit's bank before the write is the read's bytes: each keeps its label.
    const auto entries = history();
    // The two entries hold equal banks, so only their labels tell them apart, and the newest comes
    // first.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Before writing preset 7");
    EXPECT_EQ(entries[1].name, "Read from the unit");
}

TEST_F(LibraryService, AWriteWithoutAKnownUnitCopyReadsFirstAndKeepsWhatItRead) {
    start();
    app->bank = bank_from(50);
    app->bank_loaded = true;
    // With no read done, the editor has no knowledge of what the unit holds in these slots.
    app->unwritten.fill(true);
    ASSERT_TRUE(send_write(*app, {0, 1, 2, 4}));
    EXPECT_EQ(sent_read_first(), true);
    // Plays the worker's part: the bank found on the unit before the write, which differs from the
    // editor's bank_from(50).
    apply_event(*app, event::ReadBeforeWrite{bank_from(36)});
    // Slot 3 is not among the slots written, so what the read found there still holds for the
    // unit.
    EXPECT_TRUE(on_unit(app->unit, bank_from(36)[3], 3)); // the editor's unit copy too
    flush();
    const auto entries = history();
    // The read made for the write is kept under the write's label alone, with no "Read from the
    // unit" entry beside it.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Before writing presets 1\u20133, 5");
    LibraryRunner runner(path);
    // load_into::Nowhere asks for the contents without a place in the editor to put them; the test
    // takes them from the reply.
    const auto loaded = runner.run(library_request::LoadBank{entries[0].id, load_into::Nowhere{}});
    ASSERT_TRUE(std::holds_alternative<library_reply::BankLoaded>(loaded));
    // What is kept is the unit's old bank, the one the write replaces, not the editor's new one.
    EXPECT_EQ(std::get<library_reply::BankLoaded>(loaded).bank->presets, bank_from(36));
}

TEST_F(LibraryService, WithoutALibraryAWriteDoesNotReadFirst) {
    // start() is not called, so no library is open. The old bank could not be kept, and reading it
    // first would serve nothing.
    app->bank_loaded = true;
    ASSERT_TRUE(send_write(*app, {0}));
    EXPECT_EQ(sent_read_first(), false);
}

TEST(HistoryLabels, NameThePresetsAWriteReplaces) {
    struct Case {
        std::vector<std::size_t> indices;
        std::string label;
    };
    // Indices count from zero and labels from one, and longer runs are joined by a dash: 1, 4, 8,
    // 9, 10, 11 become 2, 5, 9–12. All sixteen together get a wording of their own instead of
    // 1–16.
    const std::vector<Case> cases{
        {{6}, "Before writing preset 7"},
        {{1, 4}, "Before writing presets 2, 5"},
        {{1, 4, 8, 9, 10, 11}, "Before writing presets 2, 5, 9\u201312"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "Before writing all presets"},
    };
    for (const Case& c : cases) EXPECT_EQ(before_writing_label(c.indices), c.label);
}

} // namespace
} // namespace padloom
