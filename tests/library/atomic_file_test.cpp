// Replacing a file whole when the target is not a plain file, and what a save
// killed on the way leaves beside its file.
#include "library/atomic_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/padloom-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// A process id that was in use a moment ago and is gone now.
pid_t gone_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void put(const fs::path& path) {
    std::ofstream(path) << "left";
}

TEST_F(AtomicFileTest, AKilledSavesTemporaryIsRemovedAtTheNextSaveAndNothingElse) {
    const std::string gone = std::to_string(gone_process());
    const std::string alive = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const std::vector<Case> cases{
        {"bank.json.tmp-" + gone + "-0-123456", true},
        {"bank.json.tmp-" + gone + "-17-4", true},
        {"bank.json.tmp-" + alive + "-0-1", false}, // another save under way
        {"bank.json.tmp-" + own + "-0-1", false},   // this process's own, maybe another thread's
        {"bank.json.tmp-" + gone + "-0", false},    // not the program's pattern
        {"bank.json.tmp-" + gone + "-0-1-2", false},
        {"bank.json.tmp-" + gone + "-a-1", false},
        {"bank.json.tmp-" + gone + "-0-1.old", false},
        {"bank.json.tmp--0-1", false},
        {"bank.json.tmp-0-0-1", false},
        {"bank.jsonx.tmp-" + gone + "-0-1", false}, // another file's
        {"other.json.tmp-" + gone + "-0-1", false},
    };
    for (const Case& c : cases) put(dir / c.name);
    // Named like a temporary but no plain file: left alone.
    fs::create_directory(dir / ("bank.json.tmp-" + gone + "-1-1"));
    fs::create_symlink("nowhere", dir / ("bank.json.tmp-" + gone + "-2-2"));

    ASSERT_TRUE(replace_file(dir / "bank.json", Bytes(10, '{')));

    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(dir / ("bank.json.tmp-" + gone + "-1-1")));
    EXPECT_TRUE(fs::is_symlink(dir / ("bank.json.tmp-" + gone + "-2-2")));
    EXPECT_EQ(read_whole_file(dir / "bank.json").value(), Bytes(10, '{'));
}

// A reader slower than the writer gets every byte, as from any program
// writing into a pipe.
TEST_F(AtomicFileTest, APipeIsWrittenAsAStreamToASlowReader) {
    const fs::path pipe = dir / "pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Bytes bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);

    // The reader is there before the writer; its reads wait for bytes.
    const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK), 0);
    std::atomic<bool> writer_done{false};
    Bytes got;
    std::thread reader([&] {
        std::uint8_t chunk[4096];
        for (;;) {
            // Slower than the writer: the pipe's buffer fills on the way.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) got.insert(got.end(), chunk, chunk + n);
            // No writer (yet, or any more) reads as the end.
            if (n <= 0 && writer_done) break;
        }
    });
    const auto written = replace_file(pipe, bytes, Durability::Synced, PipeReader::Await);
    writer_done = true;
    reader.join();
    ::close(fd);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(got.size(), bytes.size());
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

// The window must not stall on a pipe that nothing reads.
TEST_F(AtomicFileTest, APipeWithoutAReaderIsRefusedAtOnceUnlessAwaited) {
    const fs::path pipe = dir / "pipe.syx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto written = replace_file(pipe, Bytes(16, 0xF0));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "nothing reads from that pipe");
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

} // namespace
} // namespace padloom
