#pragma once
// The coin counter: shows the current player's coins wherever it is placed and, whenever
// they change, counts to the new value over _animateTime seconds. Each step moves a growing
// fraction of the way from the number shown at that moment, so the count is fast at first,
// slows near the target and always ends exactly on it. A change during a count restarts it
// from the number shown.
//
// With no player logged in it shows "-" and does not count; when a player appears their
// coins show at once, as when the counter is enabled. Main thread only.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/routine.h"

namespace Engine {
class SceneObject;
class Text;
}  // namespace Engine

class CoinsText : public Engine::Component {
public:
    static constexpr const char* NO_PLAYER_TEXT = "-";

    explicit CoinsText(Engine::Handle<Engine::Text> text = {}, float animateTime = 0.5f)
        : _text(std::move(text)), _animateTime(animateTime) {}

    // A counter filling `parent`'s rectangle: bold body type, left aligned.
    static Engine::Handle<CoinsText> Create(Engine::Handle<Engine::SceneObject> parent);

    std::int32_t CurrentCoins() const { return _currentCoins; }
    // Stores the number and writes it into the text.
    void SetCurrentCoins(std::int32_t coins);
    std::int32_t CurrentTargetCoins() const { return _currentTargetCoins; }
    float AnimateTime() const { return _animateTime; }
    bool Animating() const { return _animation.IsRunning(); }

    // Starts counting towards `coins` from the number shown now.
    void CoinsUpdated(std::int32_t coins);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

private:
    void ShowNoPlayer();
    void CancelAnimation();

    Engine::Handle<Engine::Text> _text;
    float _animateTime;
    std::int32_t _currentCoins = 0;
    Engine::RoutineHandle _animation;
    std::int32_t _currentTargetCoins = 0;
    bool _showingPlayer = false;  // false: the no-player dash is shown
};
