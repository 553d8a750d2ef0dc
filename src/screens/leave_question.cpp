#include "screens/leave_question.h"

#include "platform/engine/runtime.h"
#include "platform/services/log.h"
#include "screens/alert_dialog.h"
#include "screens/shared_ui_manager.h"

namespace Shared::UI {

void AskToLeaveTheApp() {
    Engine::Handle<AlertDialog> dialog = Shared::UIManager::AlertDialog();
    if (!dialog) {
        Platform::LogWarning("No shared dialog to ask with before leaving; the app stays open");
        return;
    }
    AlertDialog::ViewModel model;
    model.Title = LEAVE_TITLE;
    model.Message = LEAVE_MESSAGE;
    model.Buttons.push_back({LEAVE_NO, nullptr});
    model.Buttons.push_back({LEAVE_YES, [] {
                                 if (Engine::Runtime::Exists()) Engine::Runtime::Current().Quit();
                             }});
    dialog->SetMViewModel(std::move(model));
    dialog->Show(true, nullptr);
}

}  // namespace Shared::UI
