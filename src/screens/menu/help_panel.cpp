#include "screens/menu/help_panel.h"

#include <array>

#include "ads/ads_manager.h"
#include "shell/flow/game_manager.h"

namespace MainMenu {

namespace {

// The selected rule's page, or the first one.
int SelectedRulePage() {
    const ::Rule* rule = GameManager::SelectedRule();
    const int page = rule ? HelpPanel::PageOf(rule->Id()) : -1;
    return page >= 0 ? page : 0;
}

}  // namespace

int HelpPanel::PageOf(const std::string& ruleId) {
    static constexpr std::array<const char*, PAGE_COUNT> kIds = {
        "american",   "international", "canadian", "brazilian",
        "portuguese", "italian",       "english",  "czech"};
    for (int i = 0; i < PAGE_COUNT; ++i)
        if (ruleId == kIds[std::size_t(i)]) return i;
    return -1;
}

void HelpPanel::Show(bool animate, std::function<void()> completed) {
    ShowHidable::Show(animate, std::move(completed));
    Select(SelectedRulePage());
}

void HelpPanel::Start() {
    // A page chosen before the first frame (a tap in the frame that opened the panel)
    // stays; otherwise the selected rule's.
    if (SelectedPage() >= 0) return;
    Select(SelectedRulePage());
}

void HelpPanel::Select(int index) {
    for (auto& page : Rules)
        if (page) page->SetActive(false);
    for (auto& highlight : RulesButtons)
        if (highlight) highlight->SetActive(false);
    if (index >= 0 && index < int(Rules.size()) && Rules[size_t(index)])
        Rules[size_t(index)]->SetActive(true);
    if (index >= 0 && index < int(RulesButtons.size()) && RulesButtons[size_t(index)])
        RulesButtons[size_t(index)]->SetActive(true);
}

int HelpPanel::SelectedPage() const {
    for (size_t i = 0; i < Rules.size(); ++i)
        if (Rules[i] && Rules[i]->ActiveSelf()) return int(i);
    return -1;
}

void HelpPanel::Close() {
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
    Hide(true, nullptr);
}

}  // namespace MainMenu
