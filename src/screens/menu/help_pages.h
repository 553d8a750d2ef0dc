#pragma once
// The text of the help panel's rule pages, one per variant in the panel's order. The facts
// (board, pieces, men, kings, crowning, capture priority) are read from the variant's rule
// record, so they always match what the game plays; the short description is our own.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/rule.h"

namespace MainMenu {

struct HelpPage {
    std::string variantId;
    std::string title;
    std::vector<std::pair<std::string, std::string>> facts;  // label, value
    std::string description;
};

// What every variant shares (who starts, compulsory captures, how a game is lost).
extern const char* const HELP_COMMON_RULES;

// The page of a variant; without its rule record the page has the description only.
HelpPage MakeHelpPage(std::string_view variantId, const ::Rule* rule);

// The capture-priority line of a rule, e.g. "the most pieces, then the most kings".
std::string DescribePriority(const ::Rule& rule);

}  // namespace MainMenu
