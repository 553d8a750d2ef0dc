#pragma once
// One coin pack in the coin store: its picture, its name (a "#" in the name breaks the
// line) and the coins it grants. A tap anywhere on the tile raises Clicked with the tile.
#include <memory>

#include "game_data/economy/coin_item.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "shell/event.h"

namespace Engine {
class Button;
class Image;
class SceneObject;
class Text;
}  // namespace Engine

class CoinsItemTileUI : public Engine::Component {
public:
    struct ViewModel {
        std::shared_ptr<Model::ICoinItem> CoinItem;
    };
    struct EmptyEventArgs {};

    static constexpr float HEIGHT = 112;

    CoinsItemTileUI(Engine::Handle<Engine::Image> img, Engine::Handle<Engine::Text> nameTxt,
                    Engine::Handle<Engine::Text> valueTxt, Engine::Handle<Engine::Button> button)
        : _img(std::move(img)),
          _nameTxt(std::move(nameTxt)),
          _valueTxt(std::move(valueTxt)),
          _button(std::move(button)) {}

    // The tile template: a tile `width` wide as the last child of `parent`.
    static Engine::Handle<CoinsItemTileUI> Create(Engine::Handle<Engine::SceneObject> parent,
                                                  float width);

    Event<CoinsItemTileUI&, const EmptyEventArgs&> Clicked;

    const ViewModel& MViewModel() const { return _mViewModel; }
    // Stores the pack, shows its icon, its name with "#" as line breaks, and its coins.
    void SetMViewModel(ViewModel model);

    const Engine::Handle<Engine::Button>& TileButton() const { return _button; }

    // "Handful#of Coins" -> "Handful\nof Coins".
    static std::string DisplayName(const std::string& name);

protected:
    void Awake() override;

private:
    Engine::Handle<Engine::Image> _img;
    Engine::Handle<Engine::Text> _nameTxt;
    Engine::Handle<Engine::Text> _valueTxt;
    Engine::Handle<Engine::Button> _button;
    ViewModel _mViewModel;
};
