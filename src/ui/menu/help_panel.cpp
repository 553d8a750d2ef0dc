#include "ui/menu/help_panel.h"

#include "ads/ads_manager.h"

namespace MainMenu {

void HelpPanel::Start() {
    // A page chosen before the first frame (a tap in the frame that opened the panel)
    // stays; otherwise the first page.
    if (SelectedPage() >= 0) return;
    if (!Rules.empty() && Rules[0]) Rules[0]->SetActive(true);
    if (!RulesButtons.empty() && RulesButtons[0]) RulesButtons[0]->SetActive(true);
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
