#pragma once
// The shared error panel: a title and a message, closed with its button (Exit).
#include <string>

#include "platform/engine/handle.h"
#include "screens/show_hidable.h"

namespace Engine {
class Text;
}

namespace Shared::UI {

class ErrorPanel : public ShowHidable {
public:
    class ViewModel {
    public:
        std::string Title;
        std::string Message;
    };

    ErrorPanel(Engine::Handle<Engine::Text> titleTxt, Engine::Handle<Engine::Text> messageTxt)
        : _titleTxt(std::move(titleTxt)), _messageTxt(std::move(messageTxt)) {}

    const ViewModel& MViewModel() const { return _mViewModel; }
    // Writes the texts into the labels and keeps the model.
    void SetMViewModel(ViewModel model);

private:
    Engine::Handle<Engine::Text> _titleTxt;
    Engine::Handle<Engine::Text> _messageTxt;
    ViewModel _mViewModel;
};

}  // namespace Shared::UI
