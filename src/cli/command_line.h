#pragma once
// The command-line conventions every draughts program shares, so they read and fail alike:
//   --help, -h   the usage on standard output, exit 0
//   --version    "PROGRAM VERSION", the copyright and the licence on standard output, exit 0
//   a bad command line: "PROGRAM: PROBLEM" and the usage on standard error, exit 2; an
//   option the program does not know is the problem "unknown option 'X'".
// A program keeps its own parser and asks CommandLine for the rest:
//
//     const Cli::CommandLine cli("draughts-perft", kUsage);
//     for (...) {
//         if (auto done = cli.Standard(arg)) return *done;   // --help, -h, --version
//         ...
//         else if (arg.starts_with("-")) return cli.UnknownOption(arg);
//     }
#include <charconv>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace Cli {

// The exit status of a bad command line.
inline constexpr int kExitUsage = 2;

// The project's version ("1.0.0").
std::string_view Version();

// What --version prints: "PROGRAM VERSION", then the copyright and licence lines.
std::string VersionText(std::string_view program);

// "unknown option 'X'": for parsers that return their error as text.
std::string UnknownOptionText(std::string_view option);

class CommandLine {
public:
    // `usage` is the whole help text, from "Usage: PROGRAM ..." to its last newline.
    CommandLine(std::string program, std::string usage);
    // The same, writing to other streams than standard output and error (tests).
    CommandLine(std::string program, std::string usage, std::ostream& out, std::ostream& err);

    const std::string& Program() const { return _program; }
    const std::string& Usage() const { return _usage; }

    // --help, -h or --version: prints its text and returns the exit status (0); any other
    // argument returns none, for the program's own parser.
    std::optional<int> Standard(std::string_view argument) const;
    int Help() const;
    int ShowVersion() const;

    // "PROGRAM: PROBLEM" and the usage on the error stream; returns kExitUsage.
    int Fail(std::string_view problem) const;
    // Fail(UnknownOptionText(option)).
    int UnknownOption(std::string_view option) const;

private:
    std::string _program;
    std::string _usage;
    std::ostream& _out;
    std::ostream& _err;
};

// A whole argument as a number: false for anything else ("12x", "", out of range).
template <class T>
bool ParseNumber(const std::string& text, T& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

}  // namespace Cli
