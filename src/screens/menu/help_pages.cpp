#include "screens/menu/help_pages.h"

#include <map>

namespace MainMenu {

const char* const HELP_COMMON_RULES =
    "Dark moves first. Capturing is compulsory, and a capture is played to its end. You lose "
    "when you cannot move, or when the 30 seconds of your turn run out. There are no draws.";

namespace {

struct Description {
    const char* title;
    const char* text;
};

const std::map<std::string_view, Description>& Descriptions() {
    static const std::map<std::string_view, Description> descriptions = {
        {"american",
         {"American checkers",
          "Checkers as it is played across North America. Men only go forwards and kings "
          "step one square at a time, so the game turns on patient, exact moves. Among "
          "several captures you may pick the one that suits your plan."}},
        {"international",
         {"International draughts",
          "The game of the world championships, on the large 10 x 10 board. Men capture "
          "backwards as well as forwards and kings fly along whole diagonals, so long "
          "combinations are everywhere. You must take the most pieces you can."}},
        {"canadian",
         {"Canadian draughts",
          "The biggest board of all: 12 x 12 with 30 pieces a side. It keeps the "
          "International laws (flying kings, men capturing both ways, the longest capture "
          "first) and leaves room for very long games."}},
        {"brazilian",
         {"Brazilian draughts",
          "The International laws brought to the familiar 8 x 8 board. Men capture both "
          "ways, kings fly, and the capture that takes the most pieces must be played."}},
        {"portuguese",
         {"Portuguese draughts",
          "Played on the light squares. Men move and capture forwards only, while kings "
          "fly. Take the capture with the most pieces; when two take as many, take the one "
          "with more kings."}},
        {"italian",
         {"Italian draughts",
          "A precise game on the light squares. A man may never capture a king, and kings "
          "move one square at a time. When captures compete, the rules decide in steps: "
          "most pieces, then capturing with a king, then most kings, then the king met "
          "first."}},
        {"english",
         {"English draughts",
          "The British cousin of American checkers, with the same laws here: men move and "
          "capture forwards, kings step one square in every direction, and you choose "
          "freely among captures."}},
        {"czech",
         {"Czech draughts",
          "On the 8 x 8 board, men move and capture forwards only and kings fly along the "
          "diagonals. A capture with a king comes before a capture with a man; otherwise "
          "you choose freely."}},
    };
    return descriptions;
}

const char* Phrase(CutOrder order) {
    switch (order) {
        case CutOrder::MultipleCut:
            return "the most pieces";
        case CutOrder::MultipleLeadCut:
            return "the most kings";
        case CutOrder::MultipleCutWithLead:
            return "capturing with a king";
        case CutOrder::CaptureKinFirst:
            return "a king taken as early as possible";
        case CutOrder::CaptureWithLead:
            return "a king's capture before a man's";
        case CutOrder::FreeChoice:
            return "free choice";
    }
    return "free choice";
}

}  // namespace

std::string DescribePriority(const ::Rule& rule) {
    // An empty list means the majority rule.
    if (rule.CutOrders().empty()) return Phrase(CutOrder::MultipleCut);
    std::string text;
    for (CutOrder order : rule.CutOrders()) {
        if (!text.empty()) text += ", then ";
        text += Phrase(order);
    }
    return text;
}

HelpPage MakeHelpPage(std::string_view variantId, const ::Rule* rule) {
    HelpPage page;
    page.variantId = std::string(variantId);
    auto found = Descriptions().find(variantId);
    if (found != Descriptions().end()) {
        page.title = found->second.title;
        page.description = found->second.text;
    } else {
        page.title = rule ? rule->Name() : std::string(variantId);
    }
    if (!rule) return page;

    const int size = rule->BoardSize();
    const int pieces = rule->PawnInitialRowCount() * size / 2;
    page.facts.emplace_back("Board", std::to_string(size) + " x " + std::to_string(size) +
                                         ", on the " + (rule->IsBlackCorners() ? "dark" : "light") +
                                         " squares");
    page.facts.emplace_back("Pieces", std::to_string(pieces) + " each, on " +
                                          std::to_string(rule->PawnInitialRowCount()) + " rows");
    std::string men = rule->AllowBackwardCutForPawns()
                          ? "move forwards, capture forwards and backwards"
                          : "move and capture forwards only";
    if (!rule->AllowPawnCutLead()) men += "; never capture a king";
    page.facts.emplace_back("Men", men);
    std::string kings;
    if (!rule->CanLeadMoveMultiBox())
        kings = "one square in any direction";
    else if (rule->IsLeadCutEndPositionFixed())
        kings = "fly any distance; land just behind a capture";
    else
        kings = "fly any distance, landing on any free square beyond a capture";
    page.facts.emplace_back("Kings", kings);
    page.facts.emplace_back("Crowning", rule->ContinuePawnJumpAtBoardEnd()
                                            ? "when a move ends on the far row"
                                            : "on reaching the far row; a capture stops there");
    page.facts.emplace_back("Must take", DescribePriority(*rule));
    return page;
}

}  // namespace MainMenu
