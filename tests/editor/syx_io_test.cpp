// Saving and loading bank files through the editor's operations, with the
// file dialog answered by the test.
#include "editor/file_questions.h"
#include "library/atomic_file.h"
#include "protocol/sysex.h"
#include "protocol/syx_file.h"
#include "syx_io_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace padloom {
namespace {

using SyxIoTest = SyxIoFixture<EditorHarness>;

TEST_F(SyxIoTest, SavedFileLoadsBackEqual) {
    app.bank = sample_bank();
    app.bank_loaded = true;
    app.unwritten[2] = true;
    const fs::path path = dir / "kit.syx";
    answer(path);
    ask_save_bank(app);
    EXPECT_EQ(harness.chooser->save_suggestions, std::vector<std::string>{"triggerfinger.syx"});
    EXPECT_EQ(app.status_text, "Saved " + path.string());
    EXPECT_EQ(app.status_tone, StatusTone::Success);
    EXPECT_EQ(read(path).size(), 7232u);
    EXPECT_TRUE(app.unwritten[2]) << "saving leaves the marks";
    EXPECT_FALSE(app.unwritten[0]);

    app.bank = default_bank();
    app.unwritten = {};
    answer(path);
    ask_load_presets(app);
    EXPECT_EQ(app.status_text, "Loaded 160 messages. Write all to send them to the unit.");
    EXPECT_EQ(app.status_tone, StatusTone::Success);
    EXPECT_TRUE(app.bank_loaded);
    for (std::size_t i = 0; i < PRESET_COUNT; ++i) {
        EXPECT_TRUE(app.unwritten[i]) << "nothing of the file is on the unit yet";
        EXPECT_EQ(app.bank[i].transpose, sample_bank()[i].transpose);
        EXPECT_EQ(app.bank[i].controls[note_slot(0)], sample_bank()[i].controls[note_slot(0)]);
    }
    EXPECT_EQ(app.bank[15].controls[knob_slot(7)].kind, 74);
    // The log keeps what happened, by file name.
    EXPECT_EQ(log_texts(app),
              (std::deque<std::string>{"Saved kit.syx", "Loaded kit.syx (160 messages)"}));
    EXPECT_FALSE(app.busy);
}

TEST_F(SyxIoTest, LoadReportsEveryKindOfContent) {
    const Bytes good = bank_to_syx(sample_bank());
    Bytes two_bad = good;
    {
        // Break the checksums (the byte before F7) of two messages.
        int broken = 0;
        for (std::size_t i = 1; i < two_bad.size() && broken < 2; ++i)
            if (two_bad[i] == 0xF7) {
                two_bad[i - 1] ^= 0x01;
                ++broken;
                i += 40;
            }
    }
    const Bytes other_maker{0xF0, 0x41, 0x10, 0x42, 0x12, 0x00, 0xF7,
                            0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    Bytes preset17;
    append_preset(preset17, default_preset(), 17);

    struct Case {
        const char* name;
        Bytes content;
        std::string status;
        StatusTone tone;
        bool replaced;
    };
    const Case cases[] = {
        {"whole bank", good, "Loaded 160 messages. Write all to send them to the unit.",
         StatusTone::Success, true},
        {"two bad checksums", two_bad,
         "Loaded presets 2\u201316 of in.syx. Preset 1 is left out: 2 of its messages are "
         "damaged or cut short. Write them to send them to the unit.",
         StatusTone::Failure, true},
        {"other makers only", other_maker, "No Trigger Finger presets in that file.",
         StatusTone::Failure, false},
        {"empty", {}, "No Trigger Finger presets in that file.", StatusTone::Failure, false},
        {"every block refused", preset17, "No Trigger Finger presets in that file.",
         StatusTone::Failure, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.bank = default_bank();
        mark_state();
        const fs::path path = dir / "in.syx";
        write(path, c.content);
        answer(path);
        ask_load_presets(app);
        EXPECT_EQ(app.status_text, c.status);
        EXPECT_EQ(app.status_tone, c.tone);
        if (c.replaced) {
            EXPECT_TRUE(app.bank_loaded);
            EXPECT_EQ(app.unwritten,
                      (std::array<bool, PRESET_COUNT>{c.content == good, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                      1, 1, 1, 1, 1, 1}));
            EXPECT_EQ(app.bank[4].transpose, sample_bank()[4].transpose);
        } else {
            expect_state_unchanged();
        }
    }
    EXPECT_EQ(harness.chooser->open_calls, 5);
}

TEST_F(SyxIoTest, UnreadablePathsLeaveTheBank) {
    for (const fs::path& path : {dir / "missing.syx", dir}) {
        SCOPED_TRACE(path.string());
        mark_state();
        answer(path);
        ask_load_presets(app);
        EXPECT_EQ(app.status_text.rfind("Could not read the file: ", 0), 0u) << app.status_text;
        EXPECT_GT(app.status_text.size(), std::string("Could not read the file: ").size());
        EXPECT_EQ(app.status_tone, StatusTone::Failure);
        expect_state_unchanged();
    }
}

// A dialog lets the user pick anything: an endless device or a huge file must
// end in a message, not in a program that eats all memory.
TEST_F(SyxIoTest, EndlessOrHugeFilesAreRefused) {
    const fs::path huge = dir / "huge.syx";
    write(huge, {});
    fs::resize_file(huge, MAX_READ_BYTES + 1); // sparse: no disk space used
    for (const fs::path& path : {fs::path("/dev/zero"), huge}) {
        SCOPED_TRACE(path.string());
        mark_state();
        answer(path);
        ask_load_presets(app);
        EXPECT_EQ(app.status_text, "Could not read the file: " + std::string(std::strerror(EFBIG)));
        EXPECT_EQ(app.status_tone, StatusTone::Failure);
        expect_state_unchanged();
    }
}

// A named pipe nobody writes to reads as empty instead of stopping the window.
// The load runs in a child with a deadline, so a fault fails the test instead
// of hanging it.
TEST_F(SyxIoTest, PipeWithoutWriterReadsAsEmpty) {
    const fs::path pipe = dir / "pipe.syx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    mark_state();
    answer(pipe);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(20);
        ask_load_presets(app);
        const bool unchanged = app.bank[4].transpose == 9 && app.unwritten[4] && !app.bank_loaded;
        ::_exit(app.status_text == "No Trigger Finger presets in that file." && unchanged ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "the load waited for a writer";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SyxIoTest, CancelledDialogsDoNothing) {
    app.status_text = "before";
    mark_state();
    ask_save_bank(app); // no answer queued: cancelled
    ask_load_presets(app);
    EXPECT_EQ(app.status_text, "before");
    expect_state_unchanged();
}

TEST_F(SyxIoTest, DialogThatCannotOpenIsReported) {
    harness.chooser->answers.push_back(tl::unexpected(std::string("no display")));
    harness.chooser->answers.push_back(tl::unexpected(std::string("no display")));
    ask_save_bank(app);
    EXPECT_EQ(app.status_text, "Could not save: no display");
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
    ask_load_presets(app);
    EXPECT_EQ(app.status_text, "Could not read the file: no display");
}

TEST_F(SyxIoTest, SaveIntoAMissingFolderFails) {
    answer(dir / "no-such-folder" / "x.syx");
    ask_save_bank(app);
    EXPECT_EQ(app.status_text.rfind("Could not save: ", 0), 0u) << app.status_text;
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

// A save that fails half-way (here: the file size limit stops the write) must
// leave the user's old file as it was, and no temporary file beside it.
TEST_F(SyxIoTest, FailedSaveLeavesTheOldFileIntact) {
    const fs::path path = dir / "keep.syx";
    const Bytes old = bank_to_syx(sample_bank());
    write(path, old);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096; // below the 7232 bytes of a bank
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    answer(path);
    ask_save_bank(app);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(app.status_text.rfind("Could not save: ", 0), 0u) << app.status_text;
    EXPECT_EQ(app.status_tone, StatusTone::Failure);
    EXPECT_EQ(read(path), old);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << "the temporary file is removed";
}

// Saving goes through a new file and a rename, which a write-protected file
// would not stop by itself. Run as an ordinary user (root may write anything).
TEST_F(SyxIoTest, SaveRefusesAWriteProtectedFile) {
    const fs::path path = dir / "protected.syx";
    const Bytes old(100, 0x55);
    write(path, old);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(dir, fs::perms::all); // the folder itself stays writable
    answer(path);
    const std::string refused = "Could not save: " + std::string(std::strerror(EACCES));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t NOBODY = 65534;
        if (::geteuid() == 0 && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) ::_exit(2);
        ask_save_bank(app);
        ::_exit(app.status_text == refused && app.status_tone == StatusTone::Failure ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save did not report " << refused;
    EXPECT_EQ(read(path), old);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}

// Saving onto a pipe (or a device such as /dev/null) writes into it; it must
// not be swapped for a plain file.
TEST_F(SyxIoTest, SaveWritesIntoAPipeInsteadOfReplacingIt) {
    const fs::path pipe = dir / "pipe.syx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    answer(pipe);
    ask_save_bank(app);
    EXPECT_EQ(app.status_text, "Saved " + pipe.string());
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
    Bytes got(8192);
    const ssize_t size = ::read(reader, got.data(), got.size());
    ::close(reader);
    ASSERT_GE(size, 0);
    got.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(got, bank_to_syx(app.bank));
}

TEST_F(SyxIoTest, SaveReplacesAnExistingFileAndKeepsItsPermissions) {
    const fs::path path = dir / "old.syx";
    write(path, Bytes(100, 0x55));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    answer(path);
    ask_save_bank(app);
    EXPECT_EQ(read(path), bank_to_syx(app.bank));
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A new file gets the mode open(0666) gives under the umask; the umask itself is
// never changed on the way, since other threads (fonts, dialogs, the worker)
// may create files at the same moment and would get the wrong mode.
TEST_F(SyxIoTest, NewFilesFollowTheUmaskWhichIsNeverChanged) {
    const mode_t before = ::umask(027);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const Bytes bytes(64, 0x42);
        for (int i = 0; i < 3000; ++i)
            (void)replace_file(dir / ("f" + std::to_string(i % 8) + ".syx"), bytes,
                               Durability::Unsynced);
        done = true;
    });
    // The process's umask as the kernel reports it, read without changing it.
    auto current_umask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("Umask:", 0) == 0) return std::stoi(line.substr(6), nullptr, 8);
        return -1;
    };
    int seen_other = 0;
    while (!done)
        if (current_umask() != 027) ++seen_other;
    writer.join();
    ::umask(before);
    EXPECT_EQ(seen_other, 0) << "the umask was changed while files were written";

    const fs::path fresh = dir / "fresh.syx";
    ::umask(027);
    ASSERT_TRUE(replace_file(fresh, Bytes(8, 1)));
    ::umask(before);
    EXPECT_EQ(fs::status(fresh).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

} // namespace
} // namespace padloom
