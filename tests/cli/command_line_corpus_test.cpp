// Replays the command line fuzzer's kept inputs (seeds and any input that
// once found a fault) through the properties the fuzzer checks.
#include "command_line_checks.h"
#include "kept_inputs.h"

#include <gtest/gtest.h>

namespace padloom {
namespace {

TEST(FuzzCorpus, CommandLineInputsKeepTheirProperties) {
    const auto inputs = fuzzing::kept_inputs(PADLOOM_FUZZ_CORPUS, "fuzz_command_line");
    ASSERT_FALSE(inputs.empty());
    for (const auto& [path, bytes] : inputs)
        EXPECT_EQ(fuzzing::check_command_line(bytes), "") << path;
}

} // namespace
} // namespace padloom
