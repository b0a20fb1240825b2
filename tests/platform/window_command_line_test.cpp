/*
 * Feeds argument lists to the parser and reduces the variant it returns to a plain outcome, so
 * that one table can cover running, help, version and refusal. For a refused line the offending
 * argument is compared as well. The version and usage texts are checked apart from the parser.
 */
#include "platform/window_command_line.h"

#include "../support/case_names.h"
#include "version.h"

#include <gtest/gtest.h>

#include <vector>

namespace padloom {
namespace {

enum class Outcome { Run, Help, Version, Invalid };

struct CommandLineCase {
    const char* what;
    std::vector<std::string_view> arguments;
    Outcome outcome;
    // Has a default so that rows with another outcome can leave it out.
    std::string invalid_argument = {};
};

// Whatever is none of the three named alternatives counts as a normal run.
Outcome outcome_of(const CommandLine& line) {
    if (std::holds_alternative<command::ShowHelp>(line)) return Outcome::Help;
    if (std::holds_alternative<command::ShowVersion>(line)) return Outcome::Version;
    if (std::holds_alternative<command::Invalid>(line)) return Outcome::Invalid;
    return Outcome::Run;
}

class ParseCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ParseCommandLine, GivesTheAction) {
    const CommandLine line = parse_command_line(GetParam().arguments);
    EXPECT_EQ(outcome_of(line), GetParam().outcome);
    // Only a refused line carries an argument; for the others the outcome above is the whole
    // check.
    if (const auto* invalid = std::get_if<command::Invalid>(&line)) {
        EXPECT_EQ(invalid->argument, GetParam().invalid_argument);
    }
}

// Of help and version the first one given wins, but an unknown argument wins over both even when
// it comes later, so parsing cannot stop at the first match. Options must match in full: neither a
// prefix such as "--vers" nor an attached value is accepted, and an empty argument is refused
// instead of skipped.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandLine,
    ::testing::Values(
        CommandLineCase{"nothing", {}, Outcome::Run},
        CommandLineCase{"long help", {"--help"}, Outcome::Help},
        CommandLineCase{"short help", {"-h"}, Outcome::Help},
        CommandLineCase{"version", {"--version"}, Outcome::Version},
        CommandLineCase{"help before version", {"--help", "--version"}, Outcome::Help},
        CommandLineCase{"version before help", {"--version", "-h"}, Outcome::Version},
        CommandLineCase{"unknown option", {"--verbose"}, Outcome::Invalid, "--verbose"},
        CommandLineCase{"unknown after help", {"--help", "-x"}, Outcome::Invalid, "-x"},
        CommandLineCase{"a file name", {"bank.syx"}, Outcome::Invalid, "bank.syx"},
        CommandLineCase{"abbreviated option", {"--vers"}, Outcome::Invalid, "--vers"},
        CommandLineCase{"option with a value", {"--version=1"}, Outcome::Invalid, "--version=1"},
        CommandLineCase{"empty argument", {""}, Outcome::Invalid, ""}),
    case_names::ByWhat{});

TEST(CommandLineTexts, NameTheProjectVersionAndEveryOption) {
    // The line break is part of the text, so a caller need not add one.
    EXPECT_EQ(version_text(), std::string("padloom ") + VERSION + "\n");
    const std::string usage = usage_text();
    EXPECT_TRUE(usage.starts_with("usage: padloom "));
    for (const char* option : {"--help", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
} // namespace padloom
