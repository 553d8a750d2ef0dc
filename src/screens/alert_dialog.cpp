#include "screens/alert_dialog.h"

#include <stdexcept>

#include "platform/engine/scene_object.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "screens/ui_style.h"

namespace Shared::UI {

void AlertDialog::SetMViewModel(ViewModel model) {
    const std::size_t count = model.Buttons.size();
    if (count > _buttons.size()) throw std::runtime_error("Too Many Buttons");
    auto self = SelfAs<AlertDialog>();
    for (std::size_t i = 0; i < _buttons.size(); ++i) {
        Engine::Button* button = _buttons[i].Get();
        if (!button) continue;
        const bool shown = i < count;
        button->sceneObject().SetActive(shown);
        if (!shown) continue;
        if (Engine::Handle<Engine::Text> caption = button->Label())
            caption->text = model.Buttons[i].Title;
        // The last button is the one the dialog leads to.
        Style::SetButtonLook(*button, i + 1 == count);
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([self, action = model.Buttons[i].Action] {
            if (self) self->OnClickedButton(action);
        });
    }
    if (_titleTxt) _titleTxt->text = model.Title;
    if (_messageTxt) _messageTxt->text = model.Message;
    _mViewModel = std::move(model);
}

void AlertDialog::OnClickedButton(std::function<void()> action) {
    if (_closing) return;
    _closing = true;
    Hide(true, std::move(action));
}

void AlertDialog::Show(bool animate, std::function<void()> completed) {
    ShowHidable::Show(animate, std::move(completed));
    _closing = false;
}

}  // namespace Shared::UI
