// Replays the fuzzers' kept inputs (seeds and any input that once found a
// fault) through the same property checks the fuzzers run.
#include "json_patch_checks.h"
#include "protocol_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace padloom {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> kept_inputs(const char* target) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(fs::path(PADLOOM_FUZZ_CORPUS) / target)) {
        if (entry.is_regular_file()) paths.push_back(entry.path());
    }
    return paths;
}

TEST(FuzzCorpus, ParseSyxInputsKeepTheirProperties) {
    const auto paths = kept_inputs("fuzz_parse_syx");
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        EXPECT_EQ(fuzzing::check_parse_syx(read_file(path)), "") << path;
    }
}

TEST(FuzzCorpus, ApplyMessageInputsKeepTheirProperties) {
    const auto paths = kept_inputs("fuzz_apply_message");
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        EXPECT_EQ(fuzzing::check_apply_message(read_file(path)), "") << path;
    }
}

TEST(FuzzCorpus, BankJsonInputsKeepTheirProperties) {
    const auto paths = kept_inputs("fuzz_bank_json");
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        EXPECT_EQ(fuzzing::check_bank_json(read_file(path)), "") << path;
    }
}

// Among them: a pad's channel of 17 and a note of 128, which a reader whose
// ranges were one too wide would take.
TEST(FuzzCorpus, BankJsonPatchInputsKeepTheirProperties) {
    const auto paths = kept_inputs("fuzz_bank_json_patches");
    ASSERT_FALSE(paths.empty());
    for (const auto& path : paths) {
        EXPECT_EQ(fuzzing::check_patched_bank_json(read_file(path)), "") << path;
    }
}

// The seed file was made apart from this library, so it cross-checks the encoder.
TEST(FuzzCorpus, DefaultBankSeedIsWhatTheProgramSaves) {
    const auto seed = read_file(fs::path(PADLOOM_FUZZ_CORPUS) / "fuzz_parse_syx/default_bank.syx");
    EXPECT_EQ(seed, bank_to_syx(default_bank()));
}

} // namespace
} // namespace padloom
