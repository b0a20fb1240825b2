// One limit for a slot's name wherever it comes in: typed in the window, read
// from a bank's JSON on the command line, or imported into the library.
#include "editor/slot_names.h"
#include "library/library_store.h"

#include <gtest/gtest.h>

#include <string>

namespace padloom {
namespace {

std::vector<std::uint8_t> json_with_name(const std::string& name) {
    NamedBank bank;
    bank.names[2] = name;
    const std::string text = bank_to_json(bank, NoteNaming::C3Is60);
    return {text.begin(), text.end()};
}

TEST(NameLimit, TheWindowTheFileAndTheLibraryHoldTheSameBytes) {
    const std::string longest(NAME_LIMIT, 'n');
    EXPECT_EQ(clean_slot_name(longest + "n"), longest);
    const auto kept = importable_contents(json_with_name(longest), BankFormat::Json);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(bank_of(*kept).names[2], longest);
    // A name of megabytes once made a library of as many.
    const auto refused =
        importable_contents(json_with_name(std::string(1 << 20, 'n')), BankFormat::Json);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "presets[2].name: 1048576 bytes, a name holds at most 48");
}

} // namespace
} // namespace padloom
