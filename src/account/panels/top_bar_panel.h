#pragma once
// The strip at the top of the main menu: the current player's picture and name, and the
// animated coin counter. It follows one player (Player) for as long as both exist: every
// change of that player's coins or statistics rewrites the name and asks for the picture
// again (a cache hit after the first load). Main thread only.
#include <memory>

#include "account/player.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "shell/event.h"

namespace Engine {
class Image;
class SceneObject;
class Text;
}  // namespace Engine
class ImageTask;

class TopBar : public Engine::Component {
public:
    static constexpr float HEIGHT = 136;  // logical pixels, from the top of the screen

    TopBar(Engine::Handle<Engine::Text> nameTxt, Engine::Handle<Engine::Image> image)
        : _nameTxt(std::move(nameTxt)), _image(std::move(image)) {}

    // The bar under `parent` (a Canvas or a panel covering it), along the top edge, with
    // the avatar, the name and a coin counter; no player yet.
    static Engine::Handle<TopBar> Create(Engine::Handle<Engine::SceneObject> parent);

    const Model::PlayerPtr& Player() const { return _player; }
    // Stops following the previous player, follows the new one (none is allowed), redraws.
    void SetPlayer(Model::PlayerPtr player);

    // Writes the name (empty without a player) and, when the player has an avatar address,
    // loads the picture in place of one still loading. Without a player or an address the
    // picture stays as it is.
    void UpdateUI(const Model::PlayerPtr& player);

    const std::shared_ptr<ImageTask>& ProfileImgTask() const { return _profileImgTask; }

protected:
    void OnDestroy() override;

private:
    void StopListening();

    Engine::Handle<Engine::Text> _nameTxt;
    Engine::Handle<Engine::Image> _image;
    Model::PlayerPtr _player;
    std::shared_ptr<ImageTask> _profileImgTask;
    EventToken _updatedToken = 0;
};
