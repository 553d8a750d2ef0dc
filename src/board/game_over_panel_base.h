#pragma once
// What the two game-over panels (local and online) have in common for the match screen.
#include "platform/engine/handle.h"
#include "screens/show_hidable.h"

namespace Engine {
class SceneObject;
}  // namespace Engine

namespace Game {

// The words of a result, alike on both panels: its title and the caption over the coins.
struct ResultWords {
    const char* Title;
    const char* CoinsCaption;
};
constexpr ResultWords ResultWordsFor(bool win) {
    return win ? ResultWords{"You Won!", "Coins won"} : ResultWords{"You Lost", "Stake lost"};
}

// A panel that shows the result of a match: the match screen sets the model and then
// shows the panel. The local panel derives from it here, the online one with online play.
class GameOverPanelBase : public Shared::UI::ShowHidable {
public:
    struct ViewModel {
        bool IsWin = false;
    };

    static constexpr const char* COINS_WON_CAPTION = ResultWordsFor(true).CoinsCaption;
    static constexpr const char* STAKE_LOST_CAPTION = ResultWordsFor(false).CoinsCaption;

    const ViewModel& MViewModel() const { return _mViewModel; }
    virtual void SetMViewModel(ViewModel model) { _mViewModel = model; }

protected:
    // Keeps the model and shows the group of its result (either group may be empty).
    void ShowResult(ViewModel model, const Engine::Handle<Engine::SceneObject>& winGroup,
                    const Engine::Handle<Engine::SceneObject>& lostGroup);

    ViewModel _mViewModel;
};

}  // namespace Game
