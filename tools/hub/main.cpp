// draughts-hub [RULE_ID]: the engine for graphical interfaces that speak the Hub protocol
// (version 2) on standard input and output; International draughts by default.
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "hub_session.h"
#include "rules/asset/rules_asset.h"

namespace {

constexpr const char* kUsage =
    "Usage: draughts-hub [RULE_ID]\n"
    "Speaks the Hub protocol (version 2) on standard input and output, for graphical\n"
    "interfaces of draughts programs (default rule: international).\n"
    "  --help      this text\n"
    "  --version   the version\n";

}  // namespace

int main(int argc, char** argv) {
    const Cli::CommandLine cli("draughts-hub", kUsage);
    std::string ruleId = "international";
    bool named = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (const std::optional<int> done = cli.Standard(arg)) return *done;
        if (arg.starts_with("-")) return cli.UnknownOption(arg);
        if (named) return cli.Fail("expected one rule id");
        ruleId = arg;
        named = true;
    }
    try {
        const Rule* rule = Rules::Default().Find(ruleId);
        if (rule == nullptr) return cli.Fail("unknown rule id '" + ruleId + '\'');
        const Search::Variant variant(*rule);
        Hub::Session session(variant, std::cout);
        // A closed input means the interface is gone: stop at once.
        for (std::string line; std::getline(std::cin, line);) {
            if (!session.Handle(line)) return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << "draughts-hub: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
