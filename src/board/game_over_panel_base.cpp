#include "board/game_over_panel_base.h"

#include "platform/engine/scene_object.h"
#include "platform/widgets/text.h"

namespace Game {

void GameOverPanelBase::ShowResult(ViewModel model,
                                   const Engine::Handle<Engine::SceneObject>& winGroup,
                                   const Engine::Handle<Engine::SceneObject>& lostGroup) {
    const bool win = model.IsWin && !model.IsDraw;
    if (winGroup) winGroup->SetActive(win);
    if (lostGroup) {
        lostGroup->SetActive(!win);
        if (Engine::Handle<Engine::SceneObject> title = lostGroup->FindChild("Title"))
            if (Engine::Handle<Engine::Text> text = title->GetComponent<Engine::Text>())
                text->text = model.IsDraw ? DRAW_WORDS.Title : ResultWordsFor(false).Title;
    }
    if (_reasonTxt) _reasonTxt->text = model.Reason;
    _mViewModel = std::move(model);
}

}  // namespace Game
