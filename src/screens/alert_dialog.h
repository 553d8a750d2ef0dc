#pragma once
// The shared modal dialog: a title, a message and up to as many buttons as its layout
// holds. Set MViewModel, then Show(true, none). A tapped button hides the dialog (with its
// animation) and then runs its action. Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "screens/show_hidable.h"

namespace Engine {
class Text;
class Button;
}  // namespace Engine

namespace Shared::UI {

class AlertDialog : public ShowHidable {
public:
    struct ButtonAndAction {
        std::string Title;             // the button's caption
        std::function<void()> Action;  // may be empty
    };
    struct ViewModel {
        std::string Title;
        std::string Message;
        std::vector<ButtonAndAction> Buttons;
    };

    AlertDialog(Engine::Handle<Engine::Text> titleTxt, Engine::Handle<Engine::Text> messageTxt,
                std::vector<Engine::Handle<Engine::Button>> buttons)
        : _titleTxt(std::move(titleTxt)),
          _messageTxt(std::move(messageTxt)),
          _buttons(std::move(buttons)) {}

    const ViewModel& MViewModel() const { return _mViewModel; }
    // Throws std::runtime_error("Too Many Buttons") and changes nothing when the model has
    // more buttons than the layout. Otherwise shows the first n buttons with the model's
    // captions and one fresh tap listener each, hides the rest, and writes the texts.
    void SetMViewModel(ViewModel model);

    // Hides the dialog with animation, then runs `action` (if set). Taps that arrive while
    // the dialog is already closing are ignored, so a double tap cannot run an action twice.
    void OnClickedButton(std::function<void()> action);

    void Show(bool animate, std::function<void()> completed) override;

    const std::vector<Engine::Handle<Engine::Button>>& Buttons() const { return _buttons; }

private:
    Engine::Handle<Engine::Text> _titleTxt;
    Engine::Handle<Engine::Text> _messageTxt;
    std::vector<Engine::Handle<Engine::Button>> _buttons;
    ViewModel _mViewModel;
    bool _closing = false;
};

}  // namespace Shared::UI
