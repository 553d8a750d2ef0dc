#pragma once
// The list of rule variants the game offers, in display order.
#include <string_view>
#include <utility>
#include <vector>

#include "rules/rule.h"

// The "Rules" data asset. Default() is the one shared list of the run (loaded from
// rules.json on first use, see rules_asset.h); its rules keep their addresses for the whole run.
class Rules {
public:
    static constexpr std::string_view DEFAULT_FILE_NAME = "Rules";

    Rules() = default;
    explicit Rules(std::vector<Rule> rules) : _rules(std::move(rules)) {}

    // Loads on the first call; later calls return the same object. Throws RulesLoadError
    // (rules_asset.h) when the asset is missing or wrong. Defined in draughts_rules_asset.
    static const Rules& Default();

    auto begin() const { return _rules.begin(); }
    auto end() const { return _rules.end(); }
    std::size_t size() const { return _rules.size(); }
    const Rule& operator[](std::size_t i) const { return _rules.at(i); }

    // The rule with this id, or nullptr.
    const Rule* Find(std::string_view id) const {
        for (const Rule& rule : _rules) {
            if (rule.Id() == id) return &rule;
        }
        return nullptr;
    }

private:
    std::vector<Rule> _rules;
};
