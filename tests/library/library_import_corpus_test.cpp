// Replays the library import fuzzer's kept inputs (seeds and any input that
// once found a fault) through the property the fuzzer checks.
#include "library_checks.h"

#include "library/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace padloom {
namespace {

TEST(FuzzCorpus, LibraryImportInputsKeepTheirProperties) {
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(PADLOOM_FUZZ_CORPUS) / "fuzz_library_import")) {
        if (!entry.is_regular_file()) continue;
        const auto bytes = read_whole_file(entry.path());
        ASSERT_TRUE(bytes) << entry.path();
        EXPECT_EQ(fuzzing::check_library_import(*bytes), "") << entry.path();
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}

} // namespace
} // namespace padloom
