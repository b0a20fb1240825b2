// Library files that are damaged, foreign, newer, read-only or busy: the
// window still starts and works, says in words what is wrong, and never
// changes the file; "Start a new library" keeps the old one aside. Other
// processes share the library, and one killed while keeping loses at most
// that entry.
#include "../support/damaged_library.h"
#include "editor/library_actions.h"
#include "editor/worker_events.h"
#include "editor_with_library.h"
#include "library/atomic_file.h"
#include "protocol/drumkit.h"
#include "protocol/syx_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Puts real library files into bad or contended states and compares their bytes and the library's
// answers before and after. The fixture's start opens the prepared file on the editor's app, while
// other tests use a LibraryRunner or open_library directly. Files are prepared and closed before
// they are opened again, so a byte comparison sees a settled file. Where order between processes
// matters, a byte on a pipe tells the parent how far the child has come, and waitpid turns the
// child's end into part of the verdict.
NamedBank numbered_bank(int number) {
    NamedBank bank;
    // Spreads the number over the bank like digits in base 112, so that different numbers give
    // different contents and are not merged into one entry: 1000 becomes 104 here, 8 in the next
    // preset and channel 0.
    bank.presets[0] = drumkit_preset(static_cast<std::uint8_t>(number % 112));
    bank.presets[1] = drumkit_preset(static_cast<std::uint8_t>((number / 112) % 112));
    bank.presets[2].channel = static_cast<std::uint8_t>(number / (112 * 112) % 16);
    return bank;
}

// A missing or unreadable file gives the same empty result as an empty file, so an empty "before"
// proves nothing by itself.
std::vector<std::uint8_t> bytes_of(const fs::path& file) {
    auto bytes = read_whole_file(file);
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// A failed ASSERT returns from this helper alone; the calling test is marked failed but goes on.
void write_bytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(replace_file(file, bytes));
}

// A library holding `count` banks, closed, its log folded into the file.
void make_library(const fs::path& file, int count) {
    LibraryRunner runner(file);
    ASSERT_EQ(runner.opened().health, LibraryHealth::Open) << runner.opened().problem;
    // Each number makes different content, so the library ends up with exactly `count` entries.
    for (int n = 0; n < count; ++n)
        ASSERT_TRUE(keep_bank(*runner.store(), numbered_bank(n), "Bank " + std::to_string(n),
                              library_now()));
}

// Runs `child` in a process of its own; its exit status.
int in_child(const std::function<int()>& child) {
    // Empties the stdio buffers first, or the child would inherit unwritten output and might print
    // it a second time.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    // The locals of `child`, such as a LibraryRunner, are destroyed when it returns; _exit then
    // skips the exit handlers and static destructors inherited from the test program.
    if (pid == 0) ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit status lies between 0 and 255, so -1 can only mean that the child was ended by a
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LibraryFaults : public testing::EditorWithLibrary {
  protected:
    void SetUp() override {
        EditorWithLibrary::SetUp();
        // These tests place files at `path` before any library is opened, and the base fixture
        // makes only the scratch folder.
        fs::create_directories(path.parent_path());
    }
    // A fresh editor with the library at `at`, once it has opened or failed to.
    EditorApp& start(const fs::path& at) {
        // The first call uses the app from SetUp. After app.reset() a new one is built with new
        // queues, since the old queue ends went with the old app.
        if (!app) {
            auto [commands, command_receiver] = make_queue<WorkerCommand>();
            auto [event_sender, events] = make_queue<WorkerEvent>();
            worker_commands = std::move(command_receiver);
            worker_events = std::move(event_sender);
            app.emplace(app_with_queues(std::move(commands), std::move(events), std::nullopt));
        }
        start_library_at(at);
        return *app;
    }
};

struct Damage {
    const char* what;
    // Called with the folder empty: it has to create the file as well as spoil it.
    std::function<void(const fs::path&)> make;
    LibraryHealth health;
    // An empty string is found in any text, so such a case checks the health alone.
    std::string words; // in the problem's text
};

TEST_F(LibraryFaults, TheEditorWorksAndTheFileIsLeftAsItWas) {
    const std::vector<Damage> damages{
        {"zero-length", [](const fs::path& file) { write_bytes(file, {}); }, LibraryHealth::Open,
         ""},
        {"cut in half",
         [](const fs::path& file) {
             make_library(file, 300);
             fs::resize_file(file, fs::file_size(file) / 2);
         },
         LibraryHealth::Failed, "is damaged: it is shorter than its own records say"},
        {"cut by a page",
         [](const fs::path& file) {
             make_library(file, 300);
             fs::resize_file(file, fs::file_size(file) - 4096);
         },
         LibraryHealth::Failed, "is damaged: it is shorter than its own records say"},
        {"random bytes",
         [](const fs::path& file) {
             std::vector<std::uint8_t> noise(50000);
             std::uint32_t x = 12345;
             for (auto& byte : noise)
                 byte = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 24);
             write_bytes(file, noise);
         },
         LibraryHealth::Failed, "is not a Padloom library (not an SQLite file)"},
        {"another program's SQLite",
         [](const fs::path& file) {
             auto db = sqlite::Database::open(file, sqlite::OpenMode::ReadWriteCreate);
             ASSERT_TRUE(
                 db->execute("CREATE TABLE songs (title TEXT); INSERT INTO songs VALUES ('x')"));
         },
         LibraryHealth::Failed, "holds another program's data"},
        {"a newer Padloom's",
         [](const fs::path& file) {
             make_library(file, 3);
             auto db = sqlite::Database::open(file, sqlite::OpenMode::ReadWrite);
             ASSERT_TRUE(db->execute("PRAGMA user_version = 99"));
         },
         LibraryHealth::ReadOnly, "written by a newer Padloom"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::error_code ignored;
        fs::remove_all(path.parent_path(), ignored);
        fs::create_directories(path.parent_path());
        damage.make(path);
        const auto before = bytes_of(path);

        EditorApp& editor = start(path);
        EXPECT_EQ(editor.library.health, damage.health) << editor.library.problem;
        EXPECT_NE(editor.library.problem.find(damage.words), std::string::npos)
            << editor.library.problem;
        // The editor reads the unit as ever; the history is simply not kept.
        editor.awaiting.push_back(PendingCommand::Read);
        apply_event(editor, event::PresetsRead{numbered_bank(7).presets});
        EXPECT_EQ(editor.bank, numbered_bank(7).presets);
        EXPECT_EQ(editor.status_text, "Read all 16 presets.");
        app.reset();

        if (!before.empty()) {
            EXPECT_EQ(bytes_of(path), before) << "the file was changed";
        }
    }
}

// A page of the kept bytes garbled: the window names the damaged entry on
// opening and marks its row; the other entries open and export; an import is
// refused in words; the file is never written.
TEST_F(LibraryFaults, ADamagedLibraryNamesItsDamagedEntriesAndTheRestStaysUsable) {
    make_library(path, 3);
    ASSERT_TRUE(testing::garble_content_leaf(path, 1));
    const auto before = bytes_of(path);

    EditorApp& editor = start(path);
    ASSERT_EQ(editor.library.health, LibraryHealth::Damaged) << editor.library.problem;
    EXPECT_EQ(library_health_text(editor),
              "The library " + path.string() +
                  " is damaged: entry 2 (\"Bank 1\") cannot be read; the others can still be "
                  "opened and exported. It is open read-only, so that nothing is written over it.");
    EXPECT_FALSE(library_can_keep(editor));

    list_library(editor, {});
    ASSERT_TRUE(settle_until([&] { return editor.library.listing.size() == 3; }));
    EXPECT_EQ(editor.library.listing_titles,
              (std::vector<std::string>{"Bank 2", "Bank 1 (damaged)", "Bank 0"}));

    // The others open into the editor; the damaged one says why it does not.
    open_entry(editor, editor.library.listing[0]);
    ASSERT_TRUE(settle_until([&] { return editor.bank == numbered_bank(2).presets; }));
    open_entry(editor, editor.library.listing[1]);
    ASSERT_TRUE(settle_until([&] { return !editor.library.last_error.empty(); }));
    EXPECT_EQ(editor.library.last_error, "Library entry 2 is damaged: its bytes are missing.");
    EXPECT_EQ(editor.bank, numbered_bank(2).presets);
    app.reset();

    LibraryRunner runner(path);
    const fs::path exported = folder / "bank 0.syx";
    EXPECT_TRUE(std::holds_alternative<library_reply::Exported>(
        runner.run(library_request::Export{1, exported, NoteNaming::C3Is60})));
    EXPECT_EQ(bytes_of(exported), bank_to_syx(numbered_bank(0).presets));
    const auto imported = runner.run(library_request::Import{{exported}});
    ASSERT_TRUE(std::holds_alternative<library_reply::Failed>(imported));
    EXPECT_EQ(std::get<library_reply::Failed>(imported).text, runner.opened().problem);
    EXPECT_EQ(bytes_of(path), before) << "the file was changed";
}

// "Start a new library" over a damaged one takes along every entry that can
// still be read, under its own id, with its name, tags, note and dates; the
// old file is kept as it was, and the new library keeps again.
TEST_F(LibraryFaults, ANewLibraryInPlaceOfADamagedOneHoldsWhatCouldBeRead) {
    make_library(path, 3);
    {
        LibraryRunner runner(path);
        ASSERT_TRUE(set_tags(*runner.store(), 3, {"gig", "live"}));
        ASSERT_TRUE(set_note(*runner.store(), 3, "the encore"));
        ASSERT_TRUE(keep_bank(*runner.store(), numbered_bank(2), "Again", library_now()));
        std::array<std::string, PRESET_COUNT> names{};
        names[4] = "toms";
        ASSERT_TRUE(set_editor_slot_names(*runner.store(), names));
    }
    ASSERT_TRUE(testing::garble_content_leaf(path, 1));
    const auto damaged = bytes_of(path);
    std::vector<LibraryEntry> before;
    std::vector<std::vector<KeptDate>> dates_before;
    {
        LibraryRunner runner(path);
        before = std::get<library_reply::Listed>(runner.run(library_request::List{})).entries;
        for (const LibraryEntry& entry : before)
            dates_before.push_back(*kept_dates(*runner.store(), entry.id));
    }

    EditorApp& editor = start(path);
    ASSERT_EQ(editor.library.health, LibraryHealth::Damaged) << editor.library.problem;
    send_library(editor, library_request::StartNew{});
    ASSERT_TRUE(settle_until([&] { return editor.library.kept_old_as.has_value(); }));
    EXPECT_EQ(editor.library.health, LibraryHealth::Open) << editor.library.problem;
    EXPECT_EQ(editor.status_text,
              "Started a new library with the 2 entries that could be read of the old one; 1 "
              "entry could not be.");
    EXPECT_EQ(bytes_of(*editor.library.kept_old_as), damaged);
    send_library(editor, library_request::KeepBank{numbered_bank(9), "New", std::nullopt});
    list_library(editor, {});
    ASSERT_TRUE(settle_until([&] { return editor.library.listing.size() == 3; }));
    app.reset();

    LibraryRunner runner(path);
    ASSERT_EQ(runner.opened().health, LibraryHealth::Open) << runner.opened().problem;
    EXPECT_EQ(*runner.store()->db.text("PRAGMA integrity_check"), "ok");
    for (std::size_t k = 0; k < before.size(); ++k) {
        const LibraryEntry& old = before[k];
        SCOPED_TRACE(old.name);
        const auto now = find_entry(*runner.store(), old.id);
        if (old.damaged) {
            EXPECT_FALSE(now);
            continue;
        }
        ASSERT_TRUE(now) << now.error().text;
        EXPECT_EQ(now->name, old.name);
        EXPECT_EQ(now->tags, old.tags);
        EXPECT_EQ(now->note, old.note);
        EXPECT_EQ(now->created, old.created);
        EXPECT_EQ(now->updated, old.updated);
        EXPECT_EQ(now->times_kept, old.times_kept);
        const auto dates = kept_dates(*runner.store(), old.id);
        ASSERT_EQ(dates->size(), dates_before[k].size());
        for (std::size_t d = 0; d < dates->size(); ++d) {
            EXPECT_EQ((*dates)[d].at, dates_before[k][d].at);
            EXPECT_EQ((*dates)[d].label, dates_before[k][d].label);
        }
        EXPECT_EQ(load_bank(*runner.store(), old.id)->presets,
                  numbered_bank(static_cast<int>(old.id) - 1).presets);
    }
    EXPECT_EQ((**editor_slot_names(*runner.store()))[4], "toms");
}

TEST_F(LibraryFaults, AFolderThatCannotBeCreatedIsSaidInWords) {
    // A plain file in the folder's place blocks its creation even for root, which permissions
    // would not.
    write_bytes(folder / "a file", {'x'});
    EditorApp& editor = start(folder / "a file" / "Padloom" / "library.sqlite3");
    EXPECT_EQ(editor.library.health, LibraryHealth::Failed);
    EXPECT_NE(editor.library.problem.find("Could not create the library's folder"),
              std::string::npos)
        << editor.library.problem;
}

// The file belongs to another user, alone or with its folder: opened
// read-only, saying so, and the file is not changed.
TEST_F(LibraryFaults, AFileThatCannotBeWrittenOpensReadOnly) {
    constexpr auto READABLE = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec;
    for (const bool folder_too : {false, true}) {
        SCOPED_TRACE(folder_too ? "the file and its folder" : "the file in a writable folder");
        std::error_code ignored;
        fs::remove_all(path.parent_path(), ignored);
        fs::create_directories(path.parent_path());
        make_library(path, 2);
        fs::permissions(folder, READABLE);
        fs::permissions(path.parent_path(), folder_too ? READABLE : fs::perms::all);
        fs::permissions(path,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const auto before = bytes_of(path);
        // Root may write anything: the check runs as nobody.
        const fs::path said = folder / "said.txt";
        write_bytes(said, {});
        fs::permissions(said, fs::perms::all);
        const int status = in_child([&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 10;
            LibraryRunner runner(path);
            if (FILE* out = std::fopen(said.c_str(), "w")) {
                std::fputs(runner.opened().problem.c_str(), out);
                std::fclose(out);
            }
            if (runner.opened().health != LibraryHealth::ReadOnly) return 11;
            if (runner.opened().problem.find("cannot be written") == std::string::npos) return 12;
            const auto listed = runner.run(library_request::List{});
            if (!std::holds_alternative<library_reply::Listed>(listed)) return 13;
            if (std::get<library_reply::Listed>(listed).entries.size() != 2) return 14;
            const auto kept =
                runner.run(library_request::KeepBank{numbered_bank(9), "x", std::nullopt});
            if (!std::holds_alternative<library_reply::Failed>(kept)) return 15;
            return 0;
        });
        const auto problem = bytes_of(said);
        EXPECT_EQ(status, 0) << std::string(problem.begin(), problem.end());
        EXPECT_EQ(bytes_of(path), before);
        fs::permissions(path.parent_path(), fs::perms::all);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }
}

// The disk fills up while keeping (the file size limit stands in for it, as
// the kernel refuses the write the same way): the keep is refused in words,
// the library still reads, keeps again once there is room, and the file is
// whole, each entry kept whole or not at all.
TEST_F(LibraryFaults, AFullDiskRefusesInWordsAndLeavesTheFileWhole) {
    constexpr int BEFORE = 20;
    make_library(path, BEFORE);
    const fs::path said = folder / "said.txt";
    const int status = in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        LibraryRunner runner(path);
        if (runner.opened().health != LibraryHealth::Open) return 10;
        // Room for a few dozen more pages in any one file.
        rlimit limit{};
        if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
        const rlimit full{static_cast<rlim_t>(fs::file_size(path) + 64 * 1024), limit.rlim_max};
        if (::setrlimit(RLIMIT_FSIZE, &full) != 0) return 12;
        int kept = 0;
        std::string text;
        for (int n = 0; n < 5000 && text.empty(); ++n) {
            const auto result =
                runner.run(library_request::KeepBank{numbered_bank(100 + n), "Full", std::nullopt});
            if (const auto* refused = std::get_if<library_reply::Failed>(&result))
                text = refused->text;
            else
                ++kept;
        }
        const auto listed = runner.run(library_request::List{});
        const auto* entries = std::get_if<library_reply::Listed>(&listed);
        const bool reads =
            entries != nullptr && entries->entries.size() == std::size_t(BEFORE + kept);
        // Room again: keeping works again.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 13;
        const auto again =
            runner.run(library_request::KeepBank{numbered_bank(99), "Room again", std::nullopt});
        if (FILE* out = std::fopen(said.c_str(), "w")) {
            std::fprintf(out, "%d\n%s", kept + 1, text.c_str());
            std::fclose(out);
        }
        if (text.empty()) return 14;
        if (!reads) return 15;
        return std::holds_alternative<library_reply::Kept>(again) ? 0 : 16;
    });
    const auto output = bytes_of(said);
    const std::string report(output.begin(), output.end());
    ASSERT_EQ(status, 0) << report;
    const std::size_t line = report.find('\n');
    ASSERT_NE(line, std::string::npos);
    const int kept = std::stoi(report.substr(0, line));
    const std::string text = report.substr(line + 1);
    EXPECT_GT(kept, 1) << "the limit left no room at all";
    // The kernel refuses a write past the limit as it does on a full disk:
    // SQLite calls a partly written page full, a refused one an I/O error.
    EXPECT_TRUE(text.find("The disk holding the library is full.") == 0 ||
                text.find("The disk would not take the library's change (disk I/O error).") == 0)
        << text;
    EXPECT_NE(text.find("Nothing in the library was lost."), std::string::npos) << text;
    EXPECT_NE(text.find("The bank \"Full\" was not kept"), std::string::npos) << text;

    auto store = open_library(path);
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ(*store->db.text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(*store->db.integer("PRAGMA foreign_key_check"), 0);
    const auto entries = list_entries(*store, {});
    ASSERT_TRUE(entries);
    EXPECT_EQ(static_cast<int>(entries->size()), BEFORE + kept);
    for (const LibraryEntry& entry : *entries)
        EXPECT_TRUE(load_bank(*store, entry.id)) << "entry " << entry.id;
}

TEST_F(LibraryFaults, StartingANewLibraryKeepsTheOldFileUnderADatedName) {
    const std::vector<std::uint8_t> noise(3000, 0x5a);
    write_bytes(path, noise);
    // The log belongs to the old file and has to move with it; left behind, it would lie under the
    // name that the new library's log needs.
    write_bytes(fs::path(path.string() + "-wal"), {1, 2, 3});
    EditorApp& editor = start(path);
    ASSERT_EQ(editor.library.health, LibraryHealth::Failed);
    EXPECT_EQ(bytes_of(path.string() + "-wal"), (std::vector<std::uint8_t>{1, 2, 3}));
    send_library(editor, library_request::StartNew{});
    // The reply to StartNew sets kept_old_as, so its arrival shows that the exchange is over.
    ASSERT_TRUE(settle_until([&] { return editor.library.kept_old_as.has_value(); }));
    EXPECT_EQ(editor.library.health, LibraryHealth::Open) << editor.library.problem;
    const fs::path old = *editor.library.kept_old_as;
    EXPECT_EQ(old.parent_path(), path.parent_path());
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(old.filename().string().rfind("library.sqlite3.old-", 0), 0u) << old;
    EXPECT_EQ(bytes_of(old), noise);
    EXPECT_EQ(bytes_of(old.string() + "-wal"), (std::vector<std::uint8_t>{1, 2, 3}));
    // The new library works.
    send_library(editor, library_request::KeepBank{numbered_bank(1), "New", std::nullopt});
    // Sent after the keep, so the listing it asks for can already hold the new entry.
    list_library(editor, {});
    ASSERT_TRUE(settle_until([&] { return editor.library.listing.size() == 1; }));
    // A second new library keeps the first under another name.
    app.reset();
    LibraryRunner runner(path);
    const auto again = runner.run(library_request::StartNew{});
    ASSERT_TRUE(std::holds_alternative<library_reply::Opened>(again));
    // The two exchanges may come moments apart; the second must neither reuse the first one's name
    // nor overwrite its file.
    const auto second = *std::get<library_reply::Opened>(again).kept_old_as;
    EXPECT_NE(second, old);
    EXPECT_TRUE(fs::exists(old));
    EXPECT_TRUE(fs::exists(second));
}

// A second program holding the library's write lock for a moment: keeping
// waits for it instead of failing.
TEST_F(LibraryFaults, KeepingWaitsForAnotherProgramsWrite) {
    make_library(path, 1);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        auto store = open_library(path);
        if (!store || !store->db.execute("BEGIN IMMEDIATE")) ::_exit(1);
        (void)keep_bank(*store, numbered_bank(50), "Held", library_now()); // fails: nested
        auto insert = store->db.execute("UPDATE entries SET note = 'held' WHERE id = 1");
        const char byte = insert ? 'y' : 'n';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        // The lock is the point of this process: it holds it, then lets go.
        std::this_thread::sleep_for(700ms);
        ::_exit(store->db.execute("COMMIT") ? 0 : 3);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    LibraryRunner runner(path);
    ASSERT_EQ(runner.opened().health, LibraryHealth::Open) << runner.opened().problem;
    const auto kept =
        runner.run(library_request::KeepBank{numbered_bank(51), "Mine", std::nullopt});
    EXPECT_TRUE(std::holds_alternative<library_reply::Kept>(kept))
        << std::get<library_reply::Failed>(kept).text;
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto entry = find_entry(*runner.store(), 1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->note, "held");
    ::close(ready[0]);
    ::close(ready[1]);
}

// Another Padloom holds the write lock for longer than keeping waits: the
// window says so in words and works on, and what was to be kept is kept once
// the lock is let go.
TEST_F(LibraryFaults, ALibraryHeldByAnotherPadloomKeepsWhatWaitedOnceFree) {
    make_library(path, 1);
    int ready[2];
    int let_go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(let_go), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Only the test holds the other ends: if it stops early, the read
        // below ends and so does this process.
        ::close(ready[0]);
        ::close(let_go[1]);
        auto store = open_library(path);
        if (!store || !store->db.execute("BEGIN IMMEDIATE")) ::_exit(1);
        const char byte = 'y';
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        char told = 0;
        if (::read(let_go[0], &told, 1) != 1) ::_exit(3);
        ::_exit(store->db.execute("COMMIT") ? 0 : 4);
    }
    ::close(ready[1]);
    ::close(let_go[0]);
    // Lets go and waits for the holder however the test ends.
    struct Holder {
        pid_t pid;
        int let_go;
        int ready;
        int status = -1;
        void release() {
            if (let_go < 0) return;
            ::close(let_go);
            let_go = -1;
            ::waitpid(pid, &status, 0);
            ::close(ready);
        }
        ~Holder() { release(); }
    } held{holder, let_go[1], ready[0]};
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    EditorApp& editor = start(path);
    ASSERT_EQ(editor.library.health, LibraryHealth::Open) << editor.library.problem;
    editor.awaiting.push_back(PendingCommand::Read);
    apply_event(editor, event::PresetsRead{numbered_bank(7).presets});
    ASSERT_TRUE(settle_until([&] { return !editor.library.last_error.empty(); }));
    const std::string said = editor.library.last_error;
    EXPECT_EQ(said.find("database is locked"), std::string::npos) << said;
    EXPECT_NE(said.find("Another Padloom holds the library"), std::string::npos) << said;
    EXPECT_NE(said.find("Nothing in the library was lost"), std::string::npos) << said;
    EXPECT_NE(said.find("\"Read from the unit \u00b7"), std::string::npos) << said;
    EXPECT_NE(said.find("as soon as the library is free"), std::string::npos) << said;

    // The editor works on, and the library can still be read meanwhile.
    EXPECT_EQ(editor.bank, numbered_bank(7).presets);
    list_library(editor, {});
    ASSERT_TRUE(settle_until([&] { return editor.library.listing.size() == 1; }));
    // A name given meanwhile waits its turn too, after the history entry.
    send_library(editor, library_request::Rename{1, "Renamed while held"});
    // An import meanwhile waits out the lock once, not once per file, and
    // says why each bank was not kept.
    const fs::path files = folder / "files";
    fs::create_directories(files);
    for (const char* name : {"a.syx", "b.syx", "c.syx"})
        write_bytes(files / name, bank_to_syx(numbered_bank(name[0]).presets));
    import_into_library(editor, files);
    ASSERT_TRUE(settle_until([&] { return editor.library.imported.has_value(); }));
    ASSERT_EQ(editor.library.imported->files.size(), 3u);
    for (const ImportedFile& file : editor.library.imported->files) {
        EXPECT_EQ(file.outcome, ImportOutcome::NotKept) << file.path;
        EXPECT_EQ(file.why.find("Another Padloom holds the library"), 0u) << file.why;
    }

    ASSERT_EQ(::write(let_go[1], "y", 1), 1);
    held.release();
    EXPECT_TRUE(WIFEXITED(held.status) && WEXITSTATUS(held.status) == 0);
    ASSERT_TRUE(settle_until([&] {
        return editor.library.listing.size() == 2 && editor.library.last_error.empty() &&
               std::any_of(editor.library.listing.begin(), editor.library.listing.end(),
                           [](const LibraryEntry& e) { return e.name == "Renamed while held"; });
    })) << editor.library.last_error;
    EXPECT_EQ(editor.library.listing.front().kind, EntryKind::History);
}

// Two programs keep at once: no "database is locked", and each sees the other's entries.
TEST_F(LibraryFaults, TwoProgramsShareTheLibrary) {
    // The file is made before the fork, so the two programs compete over keeping and not over
    // creating it.
    make_library(path, 0);
    constexpr int EACH = 60;
    std::fflush(nullptr);
    const pid_t other = ::fork();
    if (other == 0) {
        LibraryRunner runner(path);
        for (int n = 0; n < EACH; ++n) {
            // Numbers from 1000 up do not overlap the parent's 0 to 59, so neither side's banks
            // repeat the other's content.
            const auto kept = runner.run(
                library_request::KeepBank{numbered_bank(1000 + n), "Other", std::nullopt});
            if (!std::holds_alternative<library_reply::Kept>(kept)) ::_exit(1);
        }
        ::_exit(0);
    }
    LibraryRunner runner(path);
    for (int n = 0; n < EACH; ++n) {
        const auto kept =
            runner.run(library_request::AddHistory{numbered_bank(n), read_label(), std::nullopt});
        ASSERT_TRUE(std::holds_alternative<library_reply::Kept>(kept))
            << std::get<library_reply::Failed>(kept).text;
    }
    int status = 0;
    ::waitpid(other, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program failed";
    const auto listed = runner.run(library_request::List{});
    ASSERT_TRUE(std::holds_alternative<library_reply::Listed>(listed));
    // 60 entries from each side make 120; the child has been waited for, so its last entry is
    // counted.
    EXPECT_EQ(std::get<library_reply::Listed>(listed).entries.size(), 2u * EACH);
}

// Killed in the middle of keeping: every entry it had kept is there and
// whole, the one under way at most is lost, and the file passes SQLite's check.
TEST_F(LibraryFaults, AProgramKilledWhileKeepingLosesAtMostThatEntry) {
    make_library(path, 0);
    int kept_pipe[2];
    ASSERT_EQ(::pipe(kept_pipe), 0);
    std::fflush(nullptr);
    const pid_t keeper = ::fork();
    if (keeper == 0) {
        ::close(kept_pipe[0]);
        auto store = open_library(path);
        if (!store) ::_exit(1);
        for (int n = 0;; ++n) {
            // Returns once the entry is kept; only then is the byte below written, so each byte
            // read stands for a finished entry.
            if (!add_history(*store, numbered_bank(n), read_label(), library_now())) ::_exit(2);
            const char byte = 'k';
            if (::write(kept_pipe[1], &byte, 1) != 1) ::_exit(3);
        }
    }
    ::close(kept_pipe[1]);
    // The parent has closed its own write end, so the reads end when the keeper is gone instead of
    // blocking. Waiting for 150 entries makes the kill hit a keeper in full swing.
    int acknowledged = 0;
    char byte = 0;
    while (acknowledged < 150 && ::read(kept_pipe[0], &byte, 1) == 1) ++acknowledged;
    ::kill(keeper, SIGKILL);
    int status = 0;
    ::waitpid(keeper, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the keeper ended by itself: " << status;
    while (::read(kept_pipe[0], &byte, 1) == 1) ++acknowledged; // written before it died
    ::close(kept_pipe[0]);

    // The first opening after the kill, so SQLite has to recover from whatever log the keeper
    // left.
    auto store = open_library(path);
    ASSERT_TRUE(store) << store.error();
    EXPECT_EQ(*store->db.text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(*store->db.integer("PRAGMA foreign_key_check"), 0);
    const auto entries = list_entries(*store, {EntryKind::History, "", {}, false});
    ASSERT_TRUE(entries);
    EXPECT_GE(static_cast<int>(entries->size()), acknowledged);
    // The keeper may die after keeping an entry but before writing its byte, hence one more: 170
    // bytes allow 170 or 171 entries.
    EXPECT_LE(static_cast<int>(entries->size()), acknowledged + 1);
    for (const LibraryEntry& entry : *entries)
        EXPECT_TRUE(load_bank(*store, entry.id)) << "entry " << entry.id;
}

} // namespace
} // namespace padloom
