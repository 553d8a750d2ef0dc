#pragma once
// What the two game-over panels (local and online) have in common for the match screen.
#include "ui/show_hidable.h"

namespace Game {

// A panel that shows the result of a match: the match screen sets the model and then
// shows the panel. The local panel derives from it here, the online one with online play.
class GameOverPanelBase : public Shared::UI::ShowHidable {
public:
    struct ViewModel {
        bool IsWin = false;
    };

    const ViewModel& MViewModel() const { return _mViewModel; }
    virtual void SetMViewModel(ViewModel model) { _mViewModel = model; }

protected:
    ViewModel _mViewModel;
};

}  // namespace Game
