#pragma once
// What the two game-over panels (local and online) have in common for the match screen.
#include <string>

#include "platform/engine/handle.h"
#include "screens/show_hidable.h"

namespace Engine {
class SceneObject;
class Text;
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
// A draw shows in the loss's group with these words.
constexpr ResultWords DRAW_WORDS{"Draw", "Stake returned"};

// A panel that shows the result of a match: the match screen sets the model and then
// shows the panel. The local panel derives from it here, the online one with online play.
class GameOverPanelBase : public Shared::UI::ShowHidable {
public:
    struct ViewModel {
        bool IsWin = false;
        bool IsDraw = false;
        std::string Reason;  // why the match ended ("Time up", "Draw by repetition", ...)
    };

    static constexpr const char* COINS_WON_CAPTION = ResultWordsFor(true).CoinsCaption;
    static constexpr const char* STAKE_LOST_CAPTION = ResultWordsFor(false).CoinsCaption;

    const ViewModel& MViewModel() const { return _mViewModel; }
    virtual void SetMViewModel(ViewModel model) { _mViewModel = model; }
    // The line that says why the match ended; may stay empty.
    void SetReasonLabel(Engine::Handle<Engine::Text> label) { _reasonTxt = std::move(label); }
    const Engine::Handle<Engine::Text>& ReasonLabel() const { return _reasonTxt; }

protected:
    // Keeps the model, shows the group of its result (either group may be empty; a draw
    // shows in the loss's group, titled "Draw") and the reason.
    void ShowResult(ViewModel model, const Engine::Handle<Engine::SceneObject>& winGroup,
                    const Engine::Handle<Engine::SceneObject>& lostGroup);

    ViewModel _mViewModel;
    Engine::Handle<Engine::Text> _reasonTxt;
};

}  // namespace Game
