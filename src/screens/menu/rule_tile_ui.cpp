#include "screens/menu/rule_tile_ui.h"

#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/text.h"
#include "screens/menu/flag_painter.h"

namespace MainMenu {

void RuleTileUI::Awake() {
    if (!_button) return;
    Engine::Handle<RuleTileUI> self = SelfAs<RuleTileUI>();
    _tapToken = _button->onClick.AddListener([self] {
        if (self) self->Clicked.Invoke(*self);
    });
}

void RuleTileUI::OnDestroy() {
    if (_button) _button->onClick.RemoveListener(_tapToken);
}

void RuleTileUI::SetRule(const ::Rule& rule) {
    _rule = &rule;
    if (_nameTxt) _nameTxt->text = rule.Name();
    if (_flag) _flag->sprite = FlagPainter::Picture(rule.FlagOnDeactive());
    if (_selectedEffect)
        if (auto image = _selectedEffect->GetComponent<Engine::Image>())
            image->sprite = FlagPainter::Picture(rule.FlagOnActive());
}

void RuleTileUI::SetSelected(bool selected) {
    if (_selectedEffect) _selectedEffect->SetActive(selected);
}

}  // namespace MainMenu
