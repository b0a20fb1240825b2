// The library's store on real files in a scratch folder: opening and updating
// the file, keeping once by content, the history, search, delete and restore,
// and files that are damaged or not a library at all.
#include "../support/damaged_library.h"
#include "library/atomic_file.h"
#include "library/library_store.h"
#include "protocol/drumkit.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <thread>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 16 Dec 2026 14:02 UTC
constexpr LibraryTime DEC_16{std::chrono::seconds{1797429720}};

// Preset number index is drumkit_preset(first_note + index), so the same first note gives the same
// bytes again and another first note gives another bank. Tests lean on both: bank_with(36) twice
// must count as one content, bank_with(40) beside it as a second. The slot names are left unset.
NamedBank bank_with(std::uint8_t first_note) {
    NamedBank bank;
    for (std::size_t index = 0; index < PRESET_COUNT; ++index)
        bank.presets[index] = drumkit_preset(static_cast<std::uint8_t>(first_note + index));
    return bank;
}

// Keeps the order of the entries, so comparing the result with a list checks the sort order as
// well as which entries were found.
std::vector<std::string> names_of(const std::vector<LibraryEntry>& entries) {
    std::vector<std::string> names;
    for (const LibraryEntry& entry : entries) names.push_back(entry.name);
    return names;
}

// Gives each test its own scratch folder and so its own library file. A store holds its connection
// for as long as it lives, which is why tests that reopen or damage the file put the first store
// in an inner block: the file is closed at the closing brace.
class Library : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the name it chose over the X's, so the pattern has to be a writable
        // string and not a literal.
        std::string pattern = (fs::path(::testing::TempDir()) / "padloom-library-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder / "Padloom" / "library.sqlite3";
    }
    void TearDown() override {
        // The overloads taking an error_code do not throw, so a folder that cannot be cleaned up
        // does not fail a test that passed.
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }

    // Opens the library with the migrations this build knows, creating or updating the file as
    // needed. The check is an EXPECT because gtest's ASSERT macros return without a value and so
    // cannot stand in a function that returns one.
    LibraryStore open() {
        auto store = open_library(path);
        EXPECT_TRUE(store) << store.error();
        return std::move(*store);
    }

    // A second connection that bypasses the store, to change the file behind it.
    sqlite::Database raw() {
        auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadWrite);
        EXPECT_TRUE(db) << db.error().text;
        return std::move(*db);
    }

    // A file that cannot be read records a failure and counts as empty, so the caller can go on to
    // its comparison.
    std::vector<std::uint8_t> file_bytes(const fs::path& file) {
        auto bytes = read_whole_file(file);
        EXPECT_TRUE(bytes) << bytes.error();
        return bytes ? *bytes : std::vector<std::uint8_t>{};
    }

    fs::path folder;
    // Lies one folder below the scratch folder, and SetUp does not create that folder: opening has
    // to. Tests that put a file here themselves create the parent folder first.
    fs::path path;
};

TEST_F(Library, NewFileIsCreatedWithItsFoldersInWalModeAtTheLatestVersion) {
    LibraryStore store = open();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(store.read_only);
    // Compared with the last migration instead of a fixed number, so that adding a migration needs
    // no change here.
    EXPECT_EQ(*store.db.integer("PRAGMA user_version"), library_migrations().back().version);
    EXPECT_EQ(*store.db.text("PRAGMA journal_mode"), "wal");
    // SQLite keeps this setting and the busy timeout per connection and not in the file, so
    // opening has to set both each time. Without the first, references between tables go
    // unchecked; with a timeout of 0, a lock held elsewhere is an error at once instead of a short
    // wait.
    EXPECT_EQ(*store.db.integer("PRAGMA foreign_keys"), 1);
    EXPECT_GT(*store.db.integer("PRAGMA busy_timeout"), 0);
    // A new file has nothing to keep a copy of.
    EXPECT_FALSE(fs::exists(before_migration_path(path, 1)));
}

TEST_F(Library, KeptBankAndItsSlotNamesSurviveReopening) {
    NamedBank bank = bank_with(36);
    bank.names[0] = "Kick kit";
    bank.names[15] = "Bells · ünïcode";
    // Declared outside the block because the id is all that is carried over from the first store
    // to the second; the rest has to come from the file.
    EntryId id = 0;
    {
        LibraryStore store = open();
        const auto kept = keep_bank(store, bank, "Live set", DEC_16);
        ASSERT_TRUE(kept) << kept.error().text;
        EXPECT_TRUE(kept->is_new);
        id = kept->id;
    }
    LibraryStore store = open();
    const auto loaded = load_bank(store, id);
    ASSERT_TRUE(loaded) << loaded.error().text;
    // The expected bank has two named slots, the first and number 15, one of them with characters
    // outside ASCII, and the others unnamed. An unnamed slot must come back unnamed too.
    EXPECT_EQ(*loaded, bank);
    const auto entry = find_entry(store, id);
    ASSERT_TRUE(entry) << entry.error().text;
    EXPECT_EQ(entry->name, "Live set");
    EXPECT_EQ(entry->kind, EntryKind::Bank);
    // The date is the one passed in and not the clock's, which lets the tests compare exact times.
    EXPECT_EQ(entry->created, DEC_16);
    // The second opening finds the file at the latest version already, so there is no update and
    // no copy from before one.
    EXPECT_FALSE(fs::exists(before_migration_path(path, 1)));
}

// Slot 2 is named by the user, slot 3 only by the second keeping, slot 4 by neither. The second
// keeping carries "Other toms" and "Hats": slot 2 stays "Toms", slot 3 becomes "Hats", slot 4
// stays empty. A keeping may add a name but not replace one.
TEST_F(Library, SlotNamesCanBeChangedAndKeepingAgainFillsOnlyUnnamedSlots) {
    LibraryStore store = open();
    NamedBank bank = bank_with(36);
    const EntryId id = keep_bank(store, bank, "Set", DEC_16)->id;
    std::array<std::string, PRESET_COUNT> names{};
    names[2] = "Toms";
    ASSERT_TRUE(set_slot_names(store, id, names));
    bank.names[2] = "Other toms";
    bank.names[3] = "Hats";
    // The presets are unchanged and only slot names differ, and still this lands on the entry kept
    // above: a bank is recognised by its presets, not by its names.
    ASSERT_TRUE(keep_bank(store, bank, "Set", DEC_16 + 1h));
    const auto loaded = load_bank(store, id);
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(loaded->names[2], "Toms");
    EXPECT_EQ(loaded->names[3], "Hats");
    EXPECT_EQ(loaded->names[4], "");
}

// Follows one content through a second keeping under another name, a search by that second name, a
// keeping as history and a preset of its own. What decides between a new entry and a further date
// is the kind of entry and the bytes, not the name.
TEST_F(Library, IdenticalContentIsKeptOnceAndGainsADate) {
    LibraryStore store = open();
    const auto first = keep_bank(store, bank_with(36), "Set", DEC_16);
    const auto again = keep_bank(store, bank_with(36), "Set again", DEC_16 + 24h);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->id, first->id);
    EXPECT_FALSE(again->is_new);
    const auto entry = find_entry(store, first->id);
    EXPECT_EQ(entry->name, "Set"); // the user's name stays
    EXPECT_EQ(entry->times_kept, 2);
    EXPECT_EQ(entry->updated, DEC_16 + 24h);
    const auto dates = kept_dates(store, first->id);
    ASSERT_TRUE(dates);
    ASSERT_EQ(dates->size(), 2u);
    // Dates are listed newest first, so index 0 is the second keeping, a day after the first.
    EXPECT_EQ((*dates)[0].at, DEC_16 + 24h);
    EXPECT_EQ((*dates)[0].label, "Set again");
    // Each keeping's name finds the entry.
    const auto found = list_entries(store, {std::nullopt, "AGAIN", {}, false});
    ASSERT_TRUE(found) << found.error().text;
    // The search word "AGAIN" is in no entry name, only in the label "Set again" of the second
    // date and in another case. The entry is found through that label but listed under its own
    // name, "Set".
    EXPECT_EQ(names_of(*found), (std::vector<std::string>{"Set"}));

    // The same bytes as history are another entry, but not another copy of the bytes.
    const auto history = add_history(store, bank_with(36), read_label(), DEC_16);
    ASSERT_TRUE(history);
    EXPECT_NE(history->id, first->id);
    // Two entries, the bank and the history, now point to one row of contents. Deleting or
    // changing how one entry is stored must therefore not touch bytes the other still needs.
    EXPECT_EQ(*store.db.integer("SELECT count(*) FROM contents"), 1);

    // The name "Set" is taken already, but the bytes are new, so this is a new entry: names need
    // not be unique.
    const auto other = keep_bank(store, bank_with(40), "Set", DEC_16);
    EXPECT_TRUE(other->is_new);

    // A preset is the same bytes whichever slot it came from.
    const Preset preset = bank_with(50).presets[6];
    // keep_preset is given no slot number, so nothing about the slot can reach the stored bytes.
    // The second keeping, a minute later, has to return the first one's id.
    const auto from_7 = keep_preset(store, preset, "Congas", DEC_16);
    const auto from_1 = keep_preset(store, preset, "Congas", DEC_16 + 1min);
    ASSERT_TRUE(from_7 && from_1);
    EXPECT_EQ(from_1->id, from_7->id);
    const auto loaded = load_preset(store, from_7->id);
    ASSERT_TRUE(loaded) << loaded.error().text;
    EXPECT_EQ(*loaded, preset);
}

// The unit's history is a list of events: a read that gives the bytes of an
// older entry is listed and found under its own label and date, the bytes
// still kept once.
TEST_F(Library, EveryHistoryKeepingKeepsItsOwnLabelAndDate) {
    LibraryStore store = open();
    const NamedBank bank = bank_with(36);
    const EntryId read = add_history(store, bank, read_label(), DEC_16)->id;
    // The label counts presets from 1 while the argument counts from 0: before_write_label(4)
    // reads "Before writing preset 5".
    const EntryId before = add_history(store, bank, before_write_label(4), DEC_16 + 5min)->id;
    const EntryId again = add_history(store, bank, read_label(), DEC_16 + 10min)->id;
    EXPECT_NE(read, before);
    EXPECT_NE(before, again);
    // Three entries but one row of contents: here it is the entry that is made anew at each
    // keeping, while the bytes are still shared.
    EXPECT_EQ(*store.db.integer("SELECT count(*) FROM contents"), 1);
    EntryQuery history;
    history.kind = EntryKind::History;
    const auto listed = list_entries(store, history);
    ASSERT_TRUE(listed) << listed.error().text;
    ASSERT_EQ(listed->size(), 3u);
    // Newest first: the reads at 10 minutes and at 0 enclose the write at 5 minutes. The two reads
    // have equal labels, so the dates checked below tell them apart.
    EXPECT_EQ(names_of(*listed),
              (std::vector<std::string>{"Read from the unit", "Before writing preset 5",
                                        "Read from the unit"}));
    EXPECT_EQ((*listed)[1].updated, DEC_16 + 5min);
    EXPECT_EQ((*listed)[2].updated, DEC_16);
    for (const LibraryEntry& entry : *listed) {
        // A repeated keeping of history makes a new entry instead of raising the count of an old
        // one, so the count stays 1, unlike a bank kept twice.
        EXPECT_EQ(entry.times_kept, 1);
        EXPECT_EQ(load_bank(store, entry.id)->presets, bank.presets);
    }
    // The search is added to the kind already set in the query, and both have to match. Of the
    // three entries only the middle one has both words in its label.
    history.search = "preset 5";
    const auto found = list_entries(store, history);
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(found->front().id, before);
    // Renaming, tagging or deleting one leaves the others as they were.
    ASSERT_TRUE(rename_entry(store, before, "  Before the gig "));
    ASSERT_TRUE(set_tags(store, before, {"gig"}));
    ASSERT_TRUE(delete_entry(store, again));
    history.search.clear();
    // The newest entry is deleted and the middle one renamed, with the spaces around its new name
    // trimmed. The oldest still shows its first label.
    EXPECT_EQ(names_of(*list_entries(store, history)),
              (std::vector<std::string>{"Before the gig", "Read from the unit"}));
    // Tags belong to the entry and not to the bytes: this entry shares its contents with the one
    // tagged "gig" and must not show that tag.
    EXPECT_TRUE(find_entry(store, read)->tags.empty());
}

// The title is in local time, so the zone is fixed to UTC while the test runs; otherwise the
// expected hour, and near midnight the day, would depend on the machine.
TEST_F(Library, HistoryTitleShowsLabelDayMonthAndTime) {
    const char* old_tz = std::getenv("TZ");
    // Copied before setenv, which may overwrite or free the text that getenv pointed to. Further
    // down the old pointer is only compared with null and no longer read.
    const std::string saved = old_tz != nullptr ? old_tz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(history_title(read_label(), DEC_16), "Read from the unit · 16 Dec 14:02");
    // 15 days before 16 Dec 14:02 is 1 Dec 14:02, and 14 hours earlier is 00:02. The case shows
    // that the day has no leading zero while hours and minutes have one.
    EXPECT_EQ(history_title(before_write_label(6), DEC_16 - 24h * 15 - 14h),
              "Before writing preset 7 · 1 Dec 00:02");
    // The zone belongs to the whole process, so it is put back for the tests that follow. A
    // variable that was not set is removed again, since an empty TZ is not the same as none.
    if (old_tz != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

// One query against the four entries that the test below keeps, and the names it must give, in
// order.
struct SearchCase {
    // Also becomes the test's name, after its spaces are replaced, so it has to differ from the
    // other cases.
    const char* what;
    // No value means entries of any kind, the unit's history included.
    std::optional<EntryKind> kind;
    const char* search;
    EntryOrder order;
    std::vector<std::string> expected;
};

class LibrarySearch : public Library, public ::testing::WithParamInterface<SearchCase> {};

// Sets up four entries dated an hour apart: "Live set" at 0, "Toms 50%" at 1, "studio kit" at 2
// and the history at 3 hours. They are not kept in order of date, so sorting by date and sorting
// by id give different lists.
TEST_P(LibrarySearch, FindsByNameTagAndNoteInOrder) {
    LibraryStore store = open();
    const EntryId live = keep_bank(store, bank_with(36), "Live set", DEC_16)->id;
    const EntryId studio = keep_bank(store, bank_with(40), "studio kit", DEC_16 + 2h)->id;
    const EntryId toms = keep_preset(store, bank_with(60).presets[0], "Toms 50%", DEC_16 + 1h)->id;
    ASSERT_TRUE(add_history(store, bank_with(70), read_label(), DEC_16 + 3h));
    // The list holds a tag with spaces around it, a repeated tag and an empty one; the store has
    // to take it without an error. The trimmed tag is then searched for as "gig".
    ASSERT_TRUE(set_tags(store, live, {"drums", " gig ", "drums", ""}));
    ASSERT_TRUE(set_tags(store, toms, {"Drums"}));
    ASSERT_TRUE(set_note(store, studio, "Recorded with the new snare"));
    const SearchCase& c = GetParam();
    const auto found = list_entries(store, {c.kind, c.search, c.order, false});
    ASSERT_TRUE(found) << found.error().text;
    EXPECT_EQ(names_of(*found), c.expected);
}

// "kit snare" finds the studio kit through its name and its note together, while "live snare"
// finds nothing because the words sit in two different entries. "50%" and "s_t" guard against SQL
// wildcards: as a LIKE pattern, "s_t" would match the "set" of "Live set". By name, "studio kit"
// comes before "Toms 50%", which a plain byte order would reverse.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibrarySearch,
    ::testing::Values(
        SearchCase{"all newest first",
                   std::nullopt,
                   "",
                   EntryOrder::NewestFirst,
                   {"Read from the unit", "studio kit", "Toms 50%", "Live set"}},
        SearchCase{"all by name ignoring case",
                   std::nullopt,
                   "",
                   EntryOrder::ByName,
                   {"Live set", "Read from the unit", "studio kit", "Toms 50%"}},
        SearchCase{
            "banks only", EntryKind::Bank, "", EntryOrder::ByName, {"Live set", "studio kit"}},
        SearchCase{
            "history only", EntryKind::History, "", EntryOrder::ByName, {"Read from the unit"}},
        SearchCase{
            "tag in any case", std::nullopt, "DRUMS", EntryOrder::ByName, {"Live set", "Toms 50%"}},
        SearchCase{"tag trimmed", std::nullopt, "gig", EntryOrder::ByName, {"Live set"}},
        SearchCase{"note", std::nullopt, "snare", EntryOrder::ByName, {"studio kit"}},
        SearchCase{
            "every word somewhere", std::nullopt, "kit snare", EntryOrder::ByName, {"studio kit"}},
        SearchCase{
            "words that match apart only", std::nullopt, "live snare", EntryOrder::ByName, {}},
        SearchCase{
            "percent taken literally", std::nullopt, "50%", EntryOrder::ByName, {"Toms 50%"}},
        SearchCase{"underscore taken literally", std::nullopt, "s_t", EntryOrder::ByName, {}},
        SearchCase{"kind and search together",
                   EntryKind::Preset,
                   "drums",
                   EntryOrder::ByName,
                   {"Toms 50%"}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) {
        // gtest takes only letters, digits and underscores in a test's name, so other characters
        // become underscores: "banks only" turns into "banks_only".
        std::string name;
        for (const char c : std::string(info.param.what))
            name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : '_';
        return name;
    });

TEST_F(Library, TagsAreListedSortedOnce) {
    LibraryStore store = open();
    const EntryId id = keep_bank(store, bank_with(36), "Set", DEC_16)->id;
    // The literal is split after \x1f because a hex escape takes in all hex digits that follow:
    // joined, the "d" of "dle" would become part of the number. The control character must vanish
    // from inside the tag, leaving "middle", and " alpha" must fall together with "alpha".
    ASSERT_TRUE(set_tags(store, id,
                         {"zeta", "alpha", " alpha",
                          "mid\x1f"
                          "dle"}));
    EXPECT_EQ(find_entry(store, id)->tags, (std::vector<std::string>{"alpha", "middle", "zeta"}));
    // The list given replaces the old one as a whole, so an empty list removes the tags.
    ASSERT_TRUE(set_tags(store, id, {}));
    EXPECT_TRUE(find_entry(store, id)->tags.empty());
}

// Deleting only marks the entry: it leaves the normal list and appears in a query with deleted
// set. The test brings it back twice, first with restore_entry and then by keeping the same bytes.
TEST_F(Library, DeletedEntryIsHiddenUntilRestoredOrKeptAgain) {
    LibraryStore store = open();
    const EntryId id = keep_bank(store, bank_with(36), "Set", DEC_16)->id;
    ASSERT_TRUE(delete_entry(store, id));
    EXPECT_TRUE(list_entries(store, {})->empty());
    EntryQuery bin;
    bin.deleted = true;
    const auto deleted = list_entries(store, bin);
    ASSERT_EQ(deleted->size(), 1u);
    EXPECT_TRUE((*deleted)[0].deleted);
    // Its bytes stay, for restoring.
    EXPECT_TRUE(load_bank(store, id));
    ASSERT_TRUE(restore_entry(store, id));
    EXPECT_EQ(names_of(*list_entries(store, {})), (std::vector<std::string>{"Set"}));
    ASSERT_TRUE(delete_entry(store, id));
    ASSERT_TRUE(keep_bank(store, bank_with(36), "Set", DEC_16 + 1h));
    // One entry and not two: keeping the bytes of a deleted entry brings that entry back into the
    // list instead of being swallowed by the hidden one.
    EXPECT_EQ(list_entries(store, {})->size(), 1u);
}

// The library is empty, so no entry has id 42. An UPDATE that matches no row is a success to
// SQLite, so a change has to notice by itself that nothing was there to change.
TEST_F(Library, ChangesToAMissingEntrySaySo) {
    LibraryStore store = open();
    const std::string missing = "No library entry 42.";
    EXPECT_EQ(rename_entry(store, 42, "x").error().text, missing);
    EXPECT_EQ(set_note(store, 42, "x").error().text, missing);
    EXPECT_EQ(set_tags(store, 42, {"x"}).error().text, missing);
    EXPECT_EQ(set_slot_names(store, 42, {}).error().text, missing);
    EXPECT_EQ(delete_entry(store, 42).error().text, missing);
    EXPECT_EQ(restore_entry(store, 42).error().text, missing);
    EXPECT_EQ(load_bank(store, 42).error().text, missing);
    EXPECT_EQ(load_preset(store, 42).error().text, missing);
    EXPECT_EQ(kept_dates(store, 42).error().text, missing);
}

// Both kinds are kept by their bytes, so the loader has to look at the entry's kind first. The
// message gives the id, the kind found and the kind asked for.
TEST_F(Library, LoadingTheOtherKindIsRefused) {
    LibraryStore store = open();
    const EntryId bank = keep_bank(store, bank_with(36), "Set", DEC_16)->id;
    const EntryId preset = keep_preset(store, default_preset(), "Plain", DEC_16)->id;
    EXPECT_EQ(load_preset(store, bank).error().text,
              "Library entry " + std::to_string(bank) + " is a bank, not a preset.");
    EXPECT_EQ(load_bank(store, preset).error().text,
              "Library entry " + std::to_string(preset) + " is a preset, not a bank.");
}

// One way to spoil the stored bytes of a single entry, and the end of the message that loading it
// must then give.
struct DamageCase {
    const char* what;
    bool preset;
    // Changes the stored bytes; the hash is written again when rehash is set.
    void (*damage)(std::vector<std::uint8_t>&);
    // Off, the bytes no longer fit their hash and the hash check has to catch it. On, the hash
    // fits the changed bytes, so the damage can only be found by reading the content itself.
    bool rehash;
    const char* expected;
};

class LibraryDamage : public Library, public ::testing::WithParamInterface<DamageCase> {};

// Keeps one entry, changes its bytes through a second connection while the store stays open, then
// loads it through the store. The load therefore has to check what it reads at that moment and
// cannot rely on a check made at opening.
TEST_P(LibraryDamage, DamagedRowIsAClearErrorNamingTheEntry) {
    const DamageCase& c = GetParam();
    LibraryStore store = open();
    const auto kept = c.preset ? keep_preset(store, drumkit_preset(36), "Kit", DEC_16)
                               : keep_bank(store, bank_with(36), "Set", DEC_16);
    ASSERT_TRUE(kept);
    {
        sqlite::Database db = raw();
        // No WHERE is needed here or in the UPDATE below, as the library holds exactly one
        // content.
        auto read = db.prepare("SELECT bytes FROM contents");
        ASSERT_TRUE(read && *read->step());
        std::vector<std::uint8_t> bytes = read->blob(0);
        c.damage(bytes);
        // The two statements differ in their number of parameters, so the second value may be
        // bound only when the text has a ?2.
        auto write = db.prepare(c.rehash ? "UPDATE contents SET bytes = ?1, hash = ?2"
                                         : "UPDATE contents SET bytes = ?1");
        ASSERT_TRUE(write);
        write->bind(1, std::span<const std::uint8_t>(bytes));
        // SQLite's integers are signed and 64 bits wide, so the hash is stored in that form.
        if (c.rehash) write->bind(2, static_cast<std::int64_t>(content_hash(bytes)));
        ASSERT_TRUE(write->run());
    }
    const std::string error = c.preset ? load_preset(store, kept->id).error().text
                                       : load_bank(store, kept->id).error().text;
    EXPECT_EQ(error, "Library entry " + std::to_string(kept->id) + " is damaged: " + c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryDamage,
    ::testing::Values(DamageCase{"bank byte changed behind its hash", false,
                                 [](std::vector<std::uint8_t>& b) { b[20] ^= 1; }, false,
                                 "its bytes do not match their hash."},
                      DamageCase{"preset byte changed behind its hash", true,
                                 [](std::vector<std::uint8_t>& b) { b[100] ^= 1; }, false,
                                 "its bytes do not match their hash."},
                      DamageCase{"bank cut short", false,
                                 [](std::vector<std::uint8_t>& b) { b.resize(700); }, true,
                                 "its bytes are not a whole bank."},
                      DamageCase{"bank emptied", false,
                                 [](std::vector<std::uint8_t>& b) { b.clear(); }, true,
                                 "its bytes are not a whole bank."},
                      DamageCase{"bank checksum broken", false,
                                 [](std::vector<std::uint8_t>& b) { b[b.size() - 2] ^= 1; }, true,
                                 "its bytes are not a whole bank."},
                      DamageCase{"bank with trailing bytes", false,
                                 [](std::vector<std::uint8_t>& b) { b.push_back(0xF7); }, true,
                                 "its bytes are not a whole bank."},
                      DamageCase{"preset renumbered", true,
                                 [](std::vector<std::uint8_t>& b) {
                                     // Replaces the stored preset with the first two shares of a
                                     // whole bank's bytes: the size is divided by the number of
                                     // presets first and then doubled. Well-formed data for more
                                     // than one preset must not pass as one preset.
                                     b = bank_to_syx(bank_with(36).presets);
                                     b.resize(b.size() / PRESET_COUNT * 2);
                                 },
                                 true, "its bytes are not a whole preset."},
                      DamageCase{"preset replaced by noise", true,
                                 [](std::vector<std::uint8_t>& b) {
                                     // Overwrites the bytes in place with 0, 37, 74 and so on,
                                     // wrapping at 256, so the length stays right and only the
                                     // content can give the damage away.
                                     for (std::size_t i = 0; i < b.size(); ++i)
                                         b[i] = static_cast<std::uint8_t>(i * 37);
                                 },
                                 true, "its bytes are not a whole preset."}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        // Only spaces are replaced here, so the texts in what must otherwise hold just letters,
        // digits and underscores.
        std::string name;
        for (const char c : std::string(info.param.what)) name += c == ' ' ? '_' : c;
        return name;
    });

// A file SQLite's own check finds damaged: the entries whose bytes cannot be
// read are named on opening, the others stay usable, and nothing is written.
struct DamagedFileCase {
    const char* what;
    // Damages the closed library; returns the ids expected damaged.
    std::vector<EntryId> (*damage)(const fs::path& path, const std::vector<EntryId>& kept);
    const char* why; // of the first damaged entry
};

class LibraryDamagedFile : public Library, public ::testing::WithParamInterface<DamagedFileCase> {};

// Opening finds the damage and makes the store read-only, then the test checks three things: the
// message names the entries, the intact ones still load, and a write is refused with the reason
// given at opening.
TEST_P(LibraryDamagedFile, OpensReadOnlyNamingTheEntriesItCannotRead) {
    const DamagedFileCase& c = GetParam();
    std::vector<EntryId> kept; // three banks, then the unit's history holding the second
    {
        LibraryStore store = open();
        for (const std::uint8_t note : {36, 40, 44})
            kept.push_back(
                keep_bank(store, bank_with(note), "Set " + std::to_string(note), DEC_16)->id);
        // Has the same bytes as the second bank, so kept[1] and kept[3] share one content. Damage
        // to that content has to name both entries.
        kept.push_back(add_history(store, bank_with(40), read_label(), DEC_16)->id);
    }
    // Called once the block above has closed the store, so the damage goes into a file that no
    // connection holds.
    const std::vector<EntryId> expected = c.damage(path, kept);
    ASSERT_FALSE(expected.empty());

    LibraryStore store = open();
    ASSERT_TRUE(store.damage_found);
    ASSERT_TRUE(store.read_only);
    std::vector<EntryId> named;
    for (const DamagedEntry& d : store.damaged) named.push_back(d.id);
    // Compares the order too: the damaged entries are expected in the order they were kept.
    EXPECT_EQ(named, expected);
    EXPECT_EQ(store.damaged.front().why,
              "Library entry " + std::to_string(expected.front()) + " is damaged: " + c.why);
    // Cut after "entr" so that it fits both "entry" and "entries"; one case damages two entries,
    // the other a single one.
    EXPECT_NE(store.read_only->find("is damaged: entr"), std::string::npos) << *store.read_only;
    // The message has to give the user the id and the name, as in 2 ("Set 40") for an entry 2 of
    // that name. The name can still be looked up although the entry's content cannot be loaded.
    EXPECT_NE(store.read_only->find(std::to_string(expected.front()) + " (\"" +
                                    find_entry(store, expected.front())->name + "\")"),
              std::string::npos)
        << *store.read_only;

    // Every entry is listed, the damaged ones marked; the others load.
    const auto listed = list_entries(store, {});
    ASSERT_TRUE(listed) << listed.error().text;
    for (const LibraryEntry& entry : *listed) {
        const bool damaged =
            std::find(expected.begin(), expected.end(), entry.id) != expected.end();
        EXPECT_EQ(entry.damaged, damaged) << entry.id;
        const auto loaded = load_bank(store, entry.id);
        // Checks both directions: a marked entry must not load, and an unmarked one must not be
        // refused because of damage elsewhere in the file.
        EXPECT_EQ(loaded.has_value(), !damaged) << entry.id;
        if (!loaded) {
            EXPECT_NE(loaded.error().text.find(" is damaged: "), std::string::npos)
                << loaded.error().text;
        }
    }
    // Nothing is written over it.
    const auto before = file_bytes(path);
    // The refusal repeats the message from opening word for word, so the user sees one reason for
    // it, whichever change is tried.
    EXPECT_EQ(keep_bank(store, bank_with(60), "New", DEC_16).error().text, *store.read_only);
    EXPECT_EQ(add_history(store, bank_with(60), read_label(), DEC_16).error().text,
              *store.read_only);
    EXPECT_EQ(file_bytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryDamagedFile,
    ::testing::Values(DamagedFileCase{"a garbled page of the kept bytes",
                                      [](const fs::path& path, const std::vector<EntryId>& kept) {
                                          const auto garbled =
                                              testing::garble_content_leaf(path, 1);
                                          // An EXPECT, because this function returns a value and
                                          // an ASSERT could not be used. If the helper fails, the
                                          // ids are still returned and the failure shows its
                                          // reason.
                                          EXPECT_TRUE(garbled) << garbled.error();
                                          // Garbling the content at index 1 hits the second bank
                                          // and also the history entry that shares its bytes.
                                          return std::vector<EntryId>{kept[1], kept[3]};
                                      },
                                      "its bytes are missing."},
                      DamagedFileCase{"an entry failing its own check",
                                      [](const fs::path& path, const std::vector<EntryId>& kept) {
                                          // Here the entry's own row is spoilt and not its bytes,
                                          // so one entry is affected even where contents are
                                          // shared.
                                          const auto broken =
                                              testing::break_entry_check(path, kept[2]);
                                          EXPECT_TRUE(broken) << broken.error();
                                          return std::vector<EntryId>{kept[2]};
                                      },
                                      "its kind is unknown."}),
    [](const ::testing::TestParamInfo<DamagedFileCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.what)) name += c == ' ' ? '_' : c;
        return name;
    });

// A damaged library of an older format is not brought up to date over the
// damage, but read as it is: the entries that can be read stay usable.
TEST_F(Library, ADamagedOlderLibraryIsReadAsItIs) {
    std::vector<EntryId> kept;
    {
        // Passing only the first three migrations makes a library of format 3, just as a program
        // that knew no later step would leave it.
        auto third = open_library(path, library_migrations().first(3));
        ASSERT_TRUE(third) << third.error();
        for (const std::uint8_t note : {36, 40, 44})
            kept.push_back(keep_bank(*third, bank_with(note), "Set", DEC_16)->id);
    }
    ASSERT_TRUE(testing::garble_content_leaf(path, 2));
    LibraryStore store = open();
    ASSERT_TRUE(store.damage_found);
    // Still 3, and no copy from before version 4 either: the damage is found before the update
    // starts, so neither step has happened.
    EXPECT_EQ(*store.db.integer("PRAGMA user_version"), 3);
    EXPECT_FALSE(fs::exists(before_migration_path(path, 4)));
    ASSERT_EQ(store.damaged.size(), 1u);
    EXPECT_EQ(store.damaged[0].id, kept[2]);
    // Three listed although one is damaged: an entry whose bytes are lost stays visible, so the
    // user can see what is missing.
    EXPECT_EQ(list_entries(store, {})->size(), 3u);
    EXPECT_TRUE(load_bank(store, kept[0]));
}

TEST_F(Library, NewerVersionOpensReadOnlyAndRefusesWritesWithTheSameMessage) {
    EntryId id = 0;
    {
        LibraryStore store = open();
        id = keep_bank(store, bank_with(36), "Set", DEC_16)->id;
    }
    // The connection is a temporary and closes at the end of this statement, before the bytes to
    // compare with are read.
    ASSERT_TRUE(raw().execute("PRAGMA user_version = 99"));
    const auto before = file_bytes(path);

    LibraryStore store = open();
    ASSERT_TRUE(store.read_only);
    // Taken from the store first and then expected from each refused change below, so that opening
    // and writing cannot come to give different reasons.
    const std::string message = *store.read_only;
    EXPECT_EQ(message, "This library was written by a newer Padloom (format 99; this one knows "
                       "up to " +
                           std::to_string(library_migrations().back().version) +
                           "): it is open read-only.");
    EXPECT_EQ(names_of(*list_entries(store, {})), (std::vector<std::string>{"Set"}));
    EXPECT_TRUE(load_bank(store, id));
    EXPECT_EQ(keep_bank(store, bank_with(40), "New", DEC_16).error().text, message);
    EXPECT_EQ(add_history(store, bank_with(40), read_label(), DEC_16).error().text, message);
    EXPECT_EQ(rename_entry(store, id, "x").error().text, message);
    EXPECT_EQ(set_tags(store, id, {"x"}).error().text, message);
    EXPECT_EQ(delete_entry(store, id).error().text, message);
    // Neither opening nor the five refused changes may alter a file whose format this program does
    // not know.
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_FALSE(fs::exists(before_migration_path(path, 99)));
}

// A further migration step for the tests. The new column allows null, so rows that are already
// there stay valid.
constexpr std::string_view ADD_COLOUR = "ALTER TABLE entries ADD COLUMN colour TEXT;";

// Makes a library with the real steps, then opens it with one step more. The update must add the
// column and keep the entries, and leave beside the library a copy that still has the old version.
TEST_F(Library, UpdatingAnExistingLibraryKeepsACopyFromBefore) {
    EntryId id = 0;
    {
        LibraryStore store = open();
        id = keep_bank(store, bank_with(36), "Set", DEC_16)->id;
    }
    std::vector<Migration> steps(library_migrations().begin(), library_migrations().end());
    // Counted from the last real step, so the test goes on working when a migration is added.
    const int next = steps.back().version + 1;
    steps.push_back({next, ADD_COLOUR});
    {
        auto store = open_library(path, steps);
        ASSERT_TRUE(store) << store.error();
        EXPECT_FALSE(store->read_only);
        EXPECT_EQ(*store->db.integer("PRAGMA user_version"), next);
        // This statement can only succeed if the new column is really there; the version number
        // alone would not prove it.
        EXPECT_TRUE(store->db.execute("UPDATE entries SET colour = 'red'"));
        EXPECT_TRUE(load_bank(*store, id));
    }
    const fs::path copy = before_migration_path(path, next);
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(copy.filename(), "library.sqlite3.before-v" + std::to_string(next));
    auto old = sqlite::Database::open(copy, sqlite::OpenMode::ReadOnly);
    ASSERT_TRUE(old);
    // The copy carries the version from before the step and, below, the entry as well, so it is a
    // usable library and not just an empty file of that name.
    EXPECT_EQ(*old->integer("PRAGMA user_version"), next - 1);
    EXPECT_EQ(*old->text("SELECT name FROM entries"), "Set");
    // Opened again, the updated file needs no update and no copy is taken again.
    fs::remove(copy);
    // The copy was removed just before, so if it is there again after this opening, an update was
    // run a second time.
    ASSERT_TRUE(open_library(path, steps));
    EXPECT_FALSE(fs::exists(copy));
}

// SQLite can roll back changes to tables as well as to rows, so a step that fails halfway can be
// undone whole. Otherwise the next attempt would stop at its first statement, because the column
// would exist already.
TEST_F(Library, FailedUpdateLeavesTheLibraryAsItWas) {
    {
        LibraryStore store = open();
        ASSERT_TRUE(keep_bank(store, bank_with(36), "Set", DEC_16));
    }
    std::vector<Migration> steps(library_migrations().begin(), library_migrations().end());
    const int next = steps.back().version + 1;
    // The first statement works, the second fails: the first must not stay.
    steps.push_back({next, "ALTER TABLE entries ADD COLUMN colour TEXT; ALTER TABLE nothing "
                           "ADD COLUMN x;"});
    const auto failed = open_library(path, steps);
    ASSERT_FALSE(failed);
    EXPECT_NE(
        failed.error().find("Could not update the library to version " + std::to_string(next)),
        std::string::npos)
        << failed.error();
    // Opened with the real steps only: if the failed step had left its version number behind, this
    // would be refused as a newer library's file.
    LibraryStore store = open();
    EXPECT_EQ(*store.db.integer("PRAGMA user_version"), next - 1);
    // Preparing must fail, because the column from the statement that worked has been undone as
    // well.
    EXPECT_FALSE(store.db.prepare("SELECT colour FROM entries"));
    EXPECT_EQ(names_of(*list_entries(store, {})), (std::vector<std::string>{"Set"}));
}

// Bytes found where the library should be, and the message that must follow the file's path.
struct ForeignFileCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* expected_end;
};

class LibraryForeignFile : public Library, public ::testing::WithParamInterface<ForeignFileCase> {};

TEST_P(LibraryForeignFile, IsRefusedWithAMessageAndLeftAsItIs) {
    const ForeignFileCase& c = GetParam();
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(replace_file(path, c.bytes));
    const auto opened = open_library(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), path.string() + " " + c.expected_end);
    EXPECT_EQ(file_bytes(path), c.bytes);
    // A -wal file left here would show that the file had been opened in WAL mode before it was
    // recognised as foreign.
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
}

// Takes a string_view, whose length is its own, so zero bytes inside the text are kept.
std::vector<std::uint8_t> text_bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// A simple generator with a fixed start, so each run gets the same bytes and a failure can be
// repeated. The state wraps at 32 bits, and the output is taken from bit 16 up because the lowest
// bits of such a generator repeat after a few steps.
std::vector<std::uint8_t> noise(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245 + 12345;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return bytes;
}

// The first page of a real SQLite file, the rest of the file missing.
std::vector<std::uint8_t> sqlite_header_only() {
    // The length 16 is given because the header's text ends in a zero byte that belongs to it;
    // without it the view would stop at 15.
    std::vector<std::uint8_t> bytes = text_bytes(std::string_view("SQLite format 3\0", 16));
    // 100 bytes are less than a single page, so the sizes written below promise more than the file
    // holds.
    bytes.resize(100, 0);
    bytes[16] = 0x10; // page size 4096
    bytes[18] = bytes[19] = 1;
    bytes[21] = 64;
    bytes[22] = 32;
    bytes[23] = 32;
    // Nine pages of 4096 bytes make the 36864 that the expected message sets against the 100 bytes
    // really there.
    bytes[31] = 9; // nine pages, none of them there
    return bytes;
}

// The first three do not start with SQLite's header text and get one common message. The last
// does, so it has to be told apart as a damaged file and its size compared with what its header
// says.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryForeignFile,
    ::testing::Values(
        ForeignFileCase{"text", text_bytes("name,tags\nkit,drums\n"),
                        "is not a Padloom library (not an SQLite file). It was left as it is."},
        ForeignFileCase{"random bytes", noise(8192),
                        "is not a Padloom library (not an SQLite file). It was left as it is."},
        ForeignFileCase{"a bank file", bank_to_syx(default_bank()),
                        "is not a Padloom library (not an SQLite file). It was left as it is."},
        ForeignFileCase{"truncated SQLite", sqlite_header_only(),
                        "is damaged: it is shorter than its own records say (100 of 36864 "
                        "bytes). It was left as it is."}),
    [](const ::testing::TestParamInfo<ForeignFileCase>& info) {
        std::string name;
        for (const char c : std::string(info.param.what)) name += c == ' ' ? '_' : c;
        return name;
    });

// This file is sound SQLite, so neither the header nor a check for damage can turn it away: only
// its tables show that it is not a library. Running the migrations on it would mix the library's
// tables with someone else's.
TEST_F(Library, AnotherProgramsSqliteFileIsRefusedAndLeftAsItIs) {
    fs::create_directories(path.parent_path());
    {
        auto db = sqlite::Database::open(path, sqlite::OpenMode::ReadWriteCreate);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute("CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('x')"));
    }
    const auto before = file_bytes(path);
    const auto opened = open_library(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(),
              path.string() + " holds another program's data, not a Padloom library. It was left "
                              "as it is.");
    EXPECT_EQ(file_bytes(path), before);
}

TEST_F(Library, EmptyFileBecomesALibrary) {
    // Nothing to lose: SQLite itself leaves a new file empty until its first write.
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(replace_file(path, std::vector<std::uint8_t>{}));
    LibraryStore store = open();
    // Keeping a bank shows that the tables were really created and that the empty file was not
    // merely accepted.
    EXPECT_TRUE(keep_bank(store, bank_with(36), "Set", DEC_16));
}

TEST_F(Library, FolderThatCannotBeCreatedIsAClearMessage) {
    // A plain file now has the name that the library's folder needs, so creating the folder fails
    // whoever runs the test.
    ASSERT_TRUE(replace_file(folder / "Padloom", text_bytes("a file where the folder goes")));
    const auto opened = open_library(path);
    ASSERT_FALSE(opened);
    // rfind with position 0 only looks at the start of the text, so this checks the beginning of
    // the message. What follows the colon is the system's own wording and is left open.
    EXPECT_EQ(opened.error().rfind("Could not create the library's folder " +
                                       (folder / "Padloom").string() + ": ",
                                   0),
              0u)
        << opened.error();
}

TEST_F(Library, ReadOnlyFolderIsAClearMessage) {
    fs::create_directories(path.parent_path());
    // The folder can still be entered and listed, but no file can be created in it.
    fs::permissions(path.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    // Root is not held back by these permissions, so the folder's state is tested instead of
    // assumed; for root the library would simply open.
    if (::access(path.parent_path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user writes into read-only folders (root)";
    const auto opened = open_library(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().rfind("Could not open the library " + path.string() + ": ", 0), 0u)
        << opened.error();
    EXPECT_FALSE(fs::exists(path));
}

// A library of the first format gains its tags and counts beside each entry,
// and keeps them up to date from then on.
TEST_F(Library, AFirstFormatLibraryIsBroughtUpToDateWithItsTagsAndCounts) {
    EntryId id = 0;
    {
        // Uses only the first migration, so the two keepings and the tags below are stored the way
        // format 1 stores them.
        auto first = open_library(path, library_migrations().first(1));
        ASSERT_TRUE(first) << first.error();
        id = keep_bank(*first, bank_with(36), "Set", DEC_16)->id;
        ASSERT_TRUE(keep_bank(*first, bank_with(36), "Set", DEC_16 + 1h));
        ASSERT_TRUE(set_tags(*first, id, {"live", "drums"}));
    }
    LibraryStore store = open();
    // The copy is named after the first step that was missing, 2, and not after the latest version
    // that the file ends up with.
    EXPECT_TRUE(fs::exists(before_migration_path(path, 2)));
    auto entry = find_entry(store, id);
    ASSERT_TRUE(entry) << entry.error().text;
    EXPECT_EQ(entry->tags, (std::vector<std::string>{"drums", "live"}));
    EXPECT_EQ(entry->times_kept, 2);
    // From here on the updated file is changed, to show that tags and counts follow later changes
    // and were not merely filled in once: the tags are replaced and the count goes from 2 to 3.
    ASSERT_TRUE(set_tags(store, id, {"studio"}));
    ASSERT_TRUE(keep_bank(store, bank_with(36), "Set", DEC_16 + 2h));
    entry = find_entry(store, id);
    EXPECT_EQ(entry->tags, (std::vector<std::string>{"studio"}));
    EXPECT_EQ(entry->times_kept, 3);
    EXPECT_EQ(list_entries(store, {std::nullopt, "stud", {}, false})->size(), 1u);
    // The tag from before the update must be gone from the search too, and not only from the
    // entry's own list.
    EXPECT_TRUE(list_entries(store, {std::nullopt, "live", {}, false})->empty());
}

// A library from before every keeping of the history was its own entry: one
// entry per bytes, its older keepings only dates. Each keeping becomes an
// entry with its own label and date, taking the entry's tags, note and slot
// names; banks are as they were, and the file keeps working.
TEST_F(Library, AHistoryKeptOncePerBytesIsSplitIntoItsKeepings) {
    NamedBank bank = bank_with(36);
    bank.names[2] = "Toms";
    EntryId history = 0;
    EntryId set = 0;
    {
        // Stops at format 3, the last in which the same bytes read again only added a date to an
        // existing history entry.
        auto third = open_library(path, library_migrations().first(3));
        ASSERT_TRUE(third) << third.error();
        history = add_history(*third, bank, read_label(), DEC_16)->id;
        // As that format kept the same bytes again: a date with its label,
        // and the entry named after the latest.
        ASSERT_TRUE(third->db.execute(
            "INSERT INTO kept_dates (entry_id, at, label) VALUES (" + std::to_string(history) +
            ", " + std::to_string(DEC_16.time_since_epoch().count() + 300) +
            ", 'Before writing preset 5'), (" + std::to_string(history) + ", " +
            std::to_string(DEC_16.time_since_epoch().count() + 600) +
            ", 'Read from the unit');"
            "UPDATE entries SET updated = updated + 600 WHERE id = " +
            std::to_string(history)));
        ASSERT_TRUE(set_tags(*third, history, {"gig"}));
        ASSERT_TRUE(set_note(*third, history, "the set list"));
        set = keep_bank(*third, bank_with(50), "Set", DEC_16)->id;
        // A bank kept twice, for contrast: the update must split the history but leave this as one
        // entry with two dates.
        ASSERT_TRUE(keep_bank(*third, bank_with(50), "Set", DEC_16 + 1h));
    }
    LibraryStore store = open();
    EXPECT_EQ(*store.db.integer("PRAGMA user_version"), library_migrations().back().version);
    EXPECT_TRUE(fs::exists(before_migration_path(path, 4)));
    // The update moves rows between entries, so the file is checked as a whole, and the next line
    // checks that no reference points to a row that is gone.
    EXPECT_EQ(*store.db.text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(*store.db.integer("SELECT count(*) FROM pragma_foreign_key_check"), 0);

    EntryQuery query;
    query.kind = EntryKind::History;
    const auto listed = list_entries(store, query);
    ASSERT_TRUE(listed) << listed.error().text;
    ASSERT_EQ(listed->size(), 3u);
    EXPECT_EQ(listed->front().id, history) << "the newest keeping keeps the entry's id";
    EXPECT_EQ(names_of(*listed),
              (std::vector<std::string>{"Read from the unit", "Before writing preset 5",
                                        "Read from the unit"}));
    // The dates written above as 600 and 300 seconds after the first keeping, newest first like
    // the listing.
    const std::vector<LibraryTime> dates{DEC_16 + 10min, DEC_16 + 5min, DEC_16};
    for (std::size_t k = 0; k < listed->size(); ++k) {
        const LibraryEntry& entry = (*listed)[k];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.updated, dates[k]);
        // The creation date is that of the keeping itself and not of the old shared entry, which
        // would have given all three the oldest date.
        EXPECT_EQ(entry.created, dates[k]);
        EXPECT_EQ(entry.times_kept, 1);
        EXPECT_EQ(entry.tags, (std::vector<std::string>{"gig"}));
        EXPECT_EQ(entry.note, "the set list");
        const auto loaded = load_bank(store, entry.id);
        ASSERT_TRUE(loaded) << loaded.error().text;
        // The comparison includes the slot name "Toms", so the names have to be copied to the
        // split entries as well.
        EXPECT_EQ(*loaded, bank);
        const auto kept = kept_dates(store, entry.id);
        ASSERT_EQ(kept->size(), 1u);
        EXPECT_EQ(kept->front().at, dates[k]);
        EXPECT_EQ(kept->front().label, entry.name);
    }
    query.search = "preset 5";
    EXPECT_EQ(list_entries(store, query)->size(), 1u);
    const auto kept_set = find_entry(store, set);
    EXPECT_EQ(kept_set->name, "Set");
    EXPECT_EQ(kept_set->times_kept, 2);
    // Four entries but two contents: the three from the history share one, the bank has the other.
    // Splitting must not copy bytes.
    EXPECT_EQ(*store.db.integer("SELECT count(*) FROM contents"), 2);

    // The file keeps working: its rules and counts are in place.
    EXPECT_FALSE(store.db.execute("INSERT INTO entries (kind, content_id, created, updated) "
                                  "SELECT kind, content_id, 0, 0 FROM entries WHERE id = " +
                                  std::to_string(set)))
        << "a bank is still kept once by its bytes";
    ASSERT_TRUE(keep_bank(store, bank_with(50), "Set", DEC_16 + 2h));
    // Two keepings from before the update and one after it make 3, so counting goes on from the
    // old number.
    EXPECT_EQ(find_entry(store, set)->times_kept, 3);
    ASSERT_TRUE(set_tags(store, set, {"live"}));
    EXPECT_EQ(find_entry(store, set)->tags, (std::vector<std::string>{"live"}));
    ASSERT_TRUE(add_history(store, bank, read_label(), DEC_16 + 3h));
    query.search.clear();
    // The three split keepings and the new read: the same bytes kept again now make an entry of
    // their own here too.
    EXPECT_EQ(list_entries(store, query)->size(), 4u);
    // The setting belongs to the connection, so it has to be on again when opening ends, whatever
    // the update needed on its way.
    EXPECT_EQ(*store.db.integer("PRAGMA foreign_keys"), 1);
}

TEST_F(Library, AListingCanStopAfterTheFirstEntries) {
    LibraryStore store = open();
    for (std::uint8_t n = 0; n < 5; ++n)
        ASSERT_TRUE(keep_bank(store, bank_with(static_cast<std::uint8_t>(30 + n)),
                              "Set " + std::to_string(n), DEC_16 + std::chrono::hours(n)));
    EntryQuery query;
    query.limit = 2;
    // The limit applies after sorting. The sets are dated an hour apart, so the newest two are the
    // last ones kept; a limit applied before the sort would give "Set 0" and "Set 1".
    EXPECT_EQ(names_of(*list_entries(store, query)), (std::vector<std::string>{"Set 4", "Set 3"}));
}

struct PathCase {
    const char* what;
    // A null pointer means that the variable is not set, an empty string that it is set to
    // nothing; both are to be treated alike.
    const char* xdg_data_home;
    const char* home;
    const char* expected;
};

// Needs no scratch folder and no change to the environment, because library_path_for is given both
// values as arguments.
class LibraryPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(LibraryPath, FollowsTheXdgRules) {
    const PathCase& c = GetParam();
    EXPECT_EQ(library_path_for(c.xdg_data_home, c.home), fs::path(c.expected));
}

// An unset, an empty and a relative value all fall back to .local/share below the home folder. The
// texts in what are used as test names unchanged, so they have to be single words.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryPath,
    ::testing::Values(
        PathCase{"set", "/data", "/home/a", "/data/Padloom/library.sqlite3"},
        PathCase{"unset", nullptr, "/home/a", "/home/a/.local/share/Padloom/library.sqlite3"},
        PathCase{"empty", "", "/home/a", "/home/a/.local/share/Padloom/library.sqlite3"},
        PathCase{"relative", "data", "/home/a", "/home/a/.local/share/Padloom/library.sqlite3"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.what); });

// Two stores on one file stand for two programs: each has its own connection, and each is used by
// one thread alone until the threads are joined.
TEST_F(Library, TwoProgramsKeepAtOnceWithoutLockErrorsAndSeeEachOther) {
    LibraryStore first = open();
    LibraryStore second = open();
    constexpr int EACH = 40;
    // One list per side, so the threads share nothing that would need a lock. Errors are collected
    // here and checked after the join.
    std::vector<std::string> errors[2];
    const auto keep_many = [&](LibraryStore& store, int side) {
        for (int i = 0; i < EACH; ++i) {
            NamedBank bank = bank_with(static_cast<std::uint8_t>(i));
            // Puts the side into the bytes, so bank i of one side differs from bank i of the other
            // and both sides have contents of their own to write.
            bank.presets[15].channel = static_cast<std::uint8_t>(side);
            const auto kept =
                add_history(store, bank, read_label(), DEC_16 + std::chrono::seconds(i));
            if (!kept) errors[side].push_back(kept.error().text);
        }
    };
    std::thread other([&] { keep_many(second, 1); });
    keep_many(first, 0);
    // Joined before the lists and counts are looked at, since until then the other thread may
    // still be writing.
    other.join();
    // front() on an empty list would be undefined, but gtest evaluates the text after << only when
    // the check fails, and then the list has an entry.
    EXPECT_TRUE(errors[0].empty()) << errors[0].front();
    EXPECT_TRUE(errors[1].empty()) << errors[1].front();
    // Each side keeps 40, so both connections must list 80: a store sees what the other has
    // written without being reopened.
    EXPECT_EQ(list_entries(first, {})->size(), 2u * EACH);
    EXPECT_EQ(list_entries(second, {})->size(), 2u * EACH);
}

} // namespace
} // namespace padloom
