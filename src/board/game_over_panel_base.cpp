#include "board/game_over_panel_base.h"

#include "platform/engine/scene_object.h"

namespace Game {

void GameOverPanelBase::ShowResult(ViewModel model,
                                   const Engine::Handle<Engine::SceneObject>& winGroup,
                                   const Engine::Handle<Engine::SceneObject>& lostGroup) {
    if (winGroup) winGroup->SetActive(model.IsWin);
    if (lostGroup) lostGroup->SetActive(!model.IsWin);
    _mViewModel = model;
}

}  // namespace Game
