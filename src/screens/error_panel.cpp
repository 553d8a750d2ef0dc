#include "screens/error_panel.h"

#include "platform/widgets/text.h"

namespace Shared::UI {

void ErrorPanel::SetMViewModel(ViewModel model) {
    if (_titleTxt) _titleTxt->text = model.Title;
    if (_messageTxt) _messageTxt->text = model.Message;
    _mViewModel = std::move(model);
}

}  // namespace Shared::UI
