#pragma once
// The avatar tile of one player on the match screen.
#include <cstdint>
#include <string>

#include "match/i_progress_bar.h"
#include "platform/engine/component.h"
#include "platform/engine/handle.h"

namespace Engine {
class Image;
class Slider;
class Text;
}  // namespace Engine

namespace Shared::UI {
class DiscImage;
}

namespace Game {

// A player's name, picture, captured-piece count and turn countdown; it is also the
// player's turn-time display, which the player feeds every frame while the tile reports
// itself Active (that is, while its countdown bar is shown). The match screen's layout puts
// the bar and the count under the running-turn marker, so only the tile of the player to
// move counts down and the idle tile shows no stale seconds.
class AvatarUI : public Engine::Component, public IProgressBar {
public:
    struct ViewModel {
        std::string Name;
        std::string ImageUrl;
    };

    // Parts of the tile's layout, any of which may be empty.
    AvatarUI(Engine::Handle<Engine::Text> nameTxt, Engine::Handle<Engine::Image> img,
             Engine::Handle<Engine::Slider> progressImg, Engine::Handle<Engine::Text> count,
             Engine::Handle<Engine::Image> timerActive, Engine::Handle<Engine::Image> timerDeactive,
             Engine::Handle<Engine::Text> kills)
        : _nameTxt(std::move(nameTxt)),
          _img(std::move(img)),
          _progressImg(std::move(progressImg)),
          _count(std::move(count)),
          _timerActive(std::move(timerActive)),
          _timerDeactive(std::move(timerDeactive)),
          _kills(std::move(kills)) {}

    // IProgressBar.
    // Whether the countdown bar is shown (in the hierarchy).
    bool Active() const override;
    // Shows the running-turn marker (true) or the idle one (false); true also fills the
    // count and the bar with the whole turn time.
    void SetActive(bool active) override;
    // Reads the bar back: the fraction of the turn still left (1 - the spent part).
    float Value() const override;
    // Writes the whole seconds left (fraction dropped) into the count and sizes the bar.
    void SetValue(float secondsLeft) override;
    void SetKill(std::int32_t kills) override;
    ::UnitType UnitType() const override { return _unitType; }
    // Also gives the captured-piece icon (when there is one) the colour of the other side.
    void SetUnitType(::UnitType type) override;
    void SetKillsIcon(Engine::Handle<Shared::UI::DiscImage> icon);
    // A layer over the whole tile that dims it (the idle player's tile with two people on
    // one device); hidden unless SetDimmed(true).
    void SetDimLayer(Engine::Handle<Engine::Image> layer);
    void SetDimmed(bool dimmed);
    bool Dimmed() const;

    // Seconds of a full bar; the match screen gives it the game handler's turn time.
    float TurnTime() const { return _turnTime; }
    void SetTurnTime(float seconds) { _turnTime = seconds > 0 ? seconds : _turnTime; }

    const ViewModel& MViewModel() const { return _mViewModel; }
    // Writes the name and loads the picture (cached, no forced reload); the picture may
    // arrive before this returns. A failed load leaves the picture as it was, and a load
    // that finishes after a newer model was set is dropped.
    void SetMViewModel(ViewModel model);

    // Below this many seconds the bar takes the warning colour.
    static constexpr float HURRY_SECONDS = 10;

private:
    Engine::Handle<Engine::Text> _nameTxt;
    Engine::Handle<Engine::Image> _img;
    Engine::Handle<Engine::Slider> _progressImg;
    Engine::Handle<Engine::Text> _count;
    Engine::Handle<Engine::Image> _timerActive;
    Engine::Handle<Engine::Image> _timerDeactive;
    Engine::Handle<Engine::Text> _kills;
    Engine::Handle<Shared::UI::DiscImage> _killsIcon;
    Engine::Handle<Engine::Image> _dimLayer;
    ViewModel _mViewModel;
    ::UnitType _unitType = ::UnitType::Black;
    float _turnTime = 30;
    std::uint64_t _modelSerial = 0;  // tells a late picture of an older model from the current
};

}  // namespace Game
