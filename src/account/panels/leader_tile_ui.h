#pragma once
// One row of the leaderboard: rank, picture, name and experience. Setting the view model
// writes the texts and loads the picture (cached); a row without an address keeps the
// template's picture. The row's own background image is exposed so the board can stripe
// the rows.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace Engine {
class Image;
class SceneObject;
class Text;
}  // namespace Engine
class ImageTask;

class LeaderTileUI : public Engine::Component {
public:
    struct ViewModel {
        std::string Name;
        std::string ImageUrl;
        std::int32_t No = 0;     // the rank shown, from 1
        std::int32_t Value = 0;  // the experience
    };

    static constexpr float HEIGHT = 104;

    LeaderTileUI(Engine::Handle<Engine::Image> img, Engine::Handle<Engine::Text> nameTxt,
                 Engine::Handle<Engine::Text> valueTxt, Engine::Handle<Engine::Text> noTxt,
                 Engine::Handle<Engine::Image> background,
                 Engine::Handle<Engine::Image> noBadge = {})
        : _img(std::move(img)),
          _nameTxt(std::move(nameTxt)),
          _valueTxt(std::move(valueTxt)),
          _noTxt(std::move(noTxt)),
          _background(std::move(background)),
          _noBadge(std::move(noBadge)) {}

    // The row template: `width` wide, the last child of `parent`.
    static Engine::Handle<LeaderTileUI> Create(Engine::Handle<Engine::SceneObject> parent,
                                               float width);

    const ViewModel& MViewModel() const { return _mViewModel; }
    void SetMViewModel(ViewModel model);

    // The image on the row's own object (its background).
    const Engine::Handle<Engine::Image>& Background() const { return _background; }
    const Engine::Handle<Engine::Image>& Img() const { return _img; }
    const Engine::Handle<Engine::Text>& NameTxt() const { return _nameTxt; }
    const Engine::Handle<Engine::Text>& ValueTxt() const { return _valueTxt; }
    const Engine::Handle<Engine::Text>& NoTxt() const { return _noTxt; }

protected:
    void OnDestroy() override;

private:
    Engine::Handle<Engine::Image> _img;
    Engine::Handle<Engine::Text> _nameTxt;
    Engine::Handle<Engine::Text> _valueTxt;
    Engine::Handle<Engine::Text> _noTxt;
    Engine::Handle<Engine::Image> _background;
    Engine::Handle<Engine::Image> _noBadge;  // the medal behind the top three ranks
    ViewModel _mViewModel;
    std::shared_ptr<ImageTask> _imgTask;
};
