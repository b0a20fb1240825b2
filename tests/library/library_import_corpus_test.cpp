// Replays the library fuzzers' kept inputs (seeds and any input that once
// found a fault) through the properties the fuzzers check.
#include "kept_inputs.h"
#include "library_checks.h"
#include "library_file_checks.h"

#include "library/atomic_file.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

TEST(FuzzCorpus, LibraryImportInputsKeepTheirProperties) {
    const auto inputs = fuzzing::kept_inputs(PADLOOM_FUZZ_CORPUS, "fuzz_library_import");
    ASSERT_FALSE(inputs.empty());
    for (const auto& [path, bytes] : inputs)
        EXPECT_EQ(fuzzing::check_library_import(bytes), "") << path;
}

// Damaged libraries: a preset's bytes changed under a hash that fits, a bank
// cut short, an entry without its content, a newer format, a bad page.
TEST(FuzzCorpus, LibraryFileInputsKeepTheirProperties) {
    const auto inputs = fuzzing::kept_inputs(PADLOOM_FUZZ_CORPUS, "fuzz_library_file");
    ASSERT_FALSE(inputs.empty());
    for (const auto& [path, bytes] : inputs)
        EXPECT_EQ(fuzzing::check_library_file(bytes), "") << path;
}

} // namespace
} // namespace padloom
