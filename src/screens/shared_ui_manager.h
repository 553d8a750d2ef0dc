#pragma once
// The persistent owner of the panels every scene shares: the alert dialog, the error panel,
// the busy indicator and (once the coin store exists) the coin store panel. The first one
// created registers itself and survives scene changes; a later copy destroys its own
// object. Either way it makes sure the connectivity manager runs. Main thread only.
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "screens/alert_dialog.h"
#include "screens/error_panel.h"
#include "screens/progress_panel.h"
#include "screens/show_hidable.h"

namespace Shared {

class UIManager : public Engine::Component {
public:
    UIManager(Engine::Handle<UI::AlertDialog> alertDialog,
              Engine::Handle<UI::ProgressPanel> progressPanel,
              Engine::Handle<UI::ErrorPanel> errorPanel)
        : _alertDialog(std::move(alertDialog)),
          _progressPanel(std::move(progressPanel)),
          _errorPanel(std::move(errorPanel)) {}

    // Empty before the first one is created and once it is destroyed.
    static Engine::Handle<UIManager> Instance();

    // The panels of Instance (empty handles without one).
    static Engine::Handle<UI::ShowHidable> CoinsItemPanel();
    static Engine::Handle<UI::AlertDialog> AlertDialog();
    static Engine::Handle<UI::ProgressPanel> ProgressPanel();
    static Engine::Handle<UI::ErrorPanel> ErrorPanel();

    // The coin store fills its slot when it is built.
    void SetCoinsItemPanel(Engine::Handle<UI::ShowHidable> panel) {
        _coinsItemPanel = std::move(panel);
    }

protected:
    void Awake() override;

private:
    Engine::Handle<UI::ShowHidable> _coinsItemPanel;
    Engine::Handle<UI::AlertDialog> _alertDialog;
    Engine::Handle<UI::ProgressPanel> _progressPanel;
    Engine::Handle<UI::ErrorPanel> _errorPanel;

    static inline Engine::Handle<UIManager> _instance;
};

}  // namespace Shared
