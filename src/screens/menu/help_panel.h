#pragma once
// The rules help of the main menu: eight rule pages and eight page-button highlights,
// indexed alike (American, International, Canadian, Brazilian, Portuguese, Italian,
// English, Czech). Exactly one page and its highlight are on: each time the panel opens,
// the page of the rule variant selected in the menu (page 0 when it has none), then the
// one last chosen. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/scene_object.h"
#include "screens/show_hidable.h"

namespace MainMenu {

class HelpPanel : public Shared::UI::ShowHidable {
public:
    static constexpr int PAGE_COUNT = 8;

    HelpPanel(std::vector<Engine::Handle<Engine::SceneObject>> rules,
              std::vector<Engine::Handle<Engine::SceneObject>> rulesButtons)
        : Rules(std::move(rules)), RulesButtons(std::move(rulesButtons)) {}

    std::vector<Engine::Handle<Engine::SceneObject>> Rules;
    std::vector<Engine::Handle<Engine::SceneObject>> RulesButtons;

    void OnSelectionAmerican() { Select(0); }
    void OnSelectionInternational() { Select(1); }
    void OnSelectionCanadian() { Select(2); }
    void OnSelectionBrazillian() { Select(3); }
    void OnSelectionPortuguese() { Select(4); }
    void OnSelectionItallian() { Select(5); }
    void OnSelectionEnglish() { Select(6); }
    void OnSelectionCzech() { Select(7); }

    // Turns every page and highlight off, then the ones at `index` on (when they exist).
    void Select(int index);
    // The first page that is on, or -1.
    int SelectedPage() const;

    // A full-screen advert, then the panel hides with its animation.
    void Close();

    // The page of a rule variant by its id ("american" ... "czech"), or -1.
    static int PageOf(const std::string& ruleId);
    // Opens on the selected rule's page.
    void Show(bool animate, std::function<void()> completed) override;

protected:
    void Start() override;
};

}  // namespace MainMenu
