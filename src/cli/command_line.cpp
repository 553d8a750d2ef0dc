#include "cli/command_line.h"

#include <iostream>

#include "cli_version.h"  // DRAUGHTS_VERSION, DRAUGHTS_COPYRIGHT

namespace Cli {

std::string_view Version() {
    return DRAUGHTS_VERSION;
}

std::string VersionText(std::string_view program) {
    std::string text(program);
    text += ' ';
    text += Version();
    text += "\nCopyright (c) " DRAUGHTS_COPYRIGHT
            "\nFree software under the MIT licence <https://opensource.org/license/mit>;\n"
            "there is NO WARRANTY, to the extent permitted by law.\n";
    return text;
}

std::string UnknownOptionText(std::string_view option) {
    std::string text = "unknown option '";
    text += option;
    text += '\'';
    return text;
}

CommandLine::CommandLine(std::string program, std::string usage)
    : CommandLine(std::move(program), std::move(usage), std::cout, std::cerr) {}

CommandLine::CommandLine(std::string program, std::string usage, std::ostream& out,
                         std::ostream& err)
    : _program(std::move(program)), _usage(std::move(usage)), _out(out), _err(err) {}

std::optional<int> CommandLine::Standard(std::string_view argument) const {
    if (argument == "--help" || argument == "-h") return Help();
    if (argument == "--version") return ShowVersion();
    return std::nullopt;
}

int CommandLine::Help() const {
    _out << _usage << std::flush;
    return 0;
}

int CommandLine::ShowVersion() const {
    _out << VersionText(_program) << std::flush;
    return 0;
}

int CommandLine::Fail(std::string_view problem) const {
    _err << _program << ": " << problem << '\n' << _usage << std::flush;
    return kExitUsage;
}

int CommandLine::UnknownOption(std::string_view option) const {
    return Fail(UnknownOptionText(option));
}

}  // namespace Cli
