// The shared command-line conventions, on string streams: what --help, --version and a bad
// command line print, where, and with which exit status.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/command_line.h"

namespace {

constexpr const char* kUsage = "Usage: draughts-test [--flag] FILE\n  --flag   a flag\n";

struct Streams {
    std::ostringstream out, err;
    Cli::CommandLine cli{"draughts-test", kUsage, out, err};
};

TEST(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    for (const char* argument : {"--help", "-h"}) {
        Streams s;
        EXPECT_EQ(s.cli.Standard(argument), 0) << argument;
        EXPECT_EQ(s.out.str(), kUsage) << argument;
        EXPECT_EQ(s.err.str(), "") << argument;
    }
    Streams s;
    EXPECT_EQ(s.cli.Standard("--version"), 0);
    EXPECT_EQ(s.out.str(), Cli::VersionText("draughts-test"));
    EXPECT_EQ(s.err.str(), "");
}

TEST(CommandLine, TheVersionTextNamesTheProgramTheVersionAndTheLicence) {
    const std::string text = Cli::VersionText("draughts-perft");
    EXPECT_EQ(text.substr(0, text.find('\n')), "draughts-perft " DRAUGHTS_EXPECTED_VERSION);
    EXPECT_EQ(Cli::Version(), DRAUGHTS_EXPECTED_VERSION);
    EXPECT_NE(text.find("\nCopyright (c) 20"), std::string::npos) << text;
    EXPECT_NE(text.find("MIT licence"), std::string::npos) << text;
}

TEST(CommandLine, OtherArgumentsAreLeftToTheProgram) {
    for (const char* argument : {"--helpful", "-H", "--Version", "-v", "FILE", "", "--"}) {
        Streams s;
        EXPECT_EQ(s.cli.Standard(argument), std::nullopt) << argument;
        EXPECT_EQ(s.out.str() + s.err.str(), "") << argument;
    }
}

TEST(CommandLine, ABadCommandLineNamesTheProgramAndTheProblemThenTheUsageWithStatusTwo) {
    Streams unknown;
    EXPECT_EQ(unknown.cli.UnknownOption("--fast"), 2);
    EXPECT_EQ(unknown.err.str(), "draughts-test: unknown option '--fast'\n" + std::string(kUsage));
    EXPECT_EQ(unknown.out.str(), "");

    Streams other;
    EXPECT_EQ(other.cli.Fail("expected a FILE"), Cli::kExitUsage);
    EXPECT_EQ(other.err.str(), "draughts-test: expected a FILE\n" + std::string(kUsage));
    EXPECT_EQ(other.out.str(), "");

    EXPECT_EQ(Cli::UnknownOptionText("-x"), "unknown option '-x'");
}

}  // namespace
