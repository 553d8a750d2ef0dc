#pragma once
// One day of the daily reward series: "DAY n", the day's coins, a lock while the day is not
// reached, a highlight on the day that is due, and a faded look once collected. A tap on
// the tile raises Clicked with the tile; the panel decides what it means.
#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/handle.h"
#include "platform/engine/math.h"
#include "shell/event.h"

namespace Engine {
class OpacityGroup;
class SceneObject;
class Text;
}  // namespace Engine

// The reward of one day of the series.
struct DailyRewardPrice {
    std::int32_t coins = 0;
};

class DailyRewardTileUI : public Engine::Component {
public:
    static constexpr float COLLECTED_ALPHA = 0.5f;

    DailyRewardTileUI(Engine::Handle<Engine::Text> priceTxt, Engine::Handle<Engine::Text> dayTxt,
                      Engine::Handle<Engine::SceneObject> selectedEffect,
                      Engine::Handle<Engine::OpacityGroup> canvasGroup,
                      Engine::Handle<Engine::SceneObject> lockEffect,
                      Engine::Handle<Engine::SceneObject> collectedMark = {})
        : _priceTxt(std::move(priceTxt)),
          _dayTxt(std::move(dayTxt)),
          _selectedEffect(std::move(selectedEffect)),
          _canvasGroup(std::move(canvasGroup)),
          _lockEffect(std::move(lockEffect)),
          _collectedMark(std::move(collectedMark)) {}

    // The tile template: `size` big, the last child of `parent`.
    static Engine::Handle<DailyRewardTileUI> Create(Engine::Handle<Engine::SceneObject> parent,
                                                    Engine::Vec2 size);

    Event<DailyRewardTileUI&> Clicked;

    const ::DailyRewardPrice& DailyRewardPrice() const { return _dailyRewardPrice; }
    void SetDailyRewardPrice(const ::DailyRewardPrice& price);
    std::int32_t Day() const { return _day; }
    void SetDay(std::int32_t day);
    bool Locked() const { return _locked; }
    void SetLocked(bool locked);
    bool Selected() const { return _selected; }
    void SetSelected(bool selected);
    bool Collected() const { return _collected; }
    void SetCollected(bool collected);

    // The tap handler (bound to the tile's button by Create).
    void OnClick() { Clicked.Invoke(*this); }

    const Engine::Handle<Engine::Text>& PriceTxt() const { return _priceTxt; }
    const Engine::Handle<Engine::Text>& DayTxt() const { return _dayTxt; }
    const Engine::Handle<Engine::SceneObject>& SelectedEffect() const { return _selectedEffect; }
    const Engine::Handle<Engine::SceneObject>& LockEffect() const { return _lockEffect; }
    float Opacity() const;

private:
    void UpdateCollectedMark();

    Engine::Handle<Engine::Text> _priceTxt;
    Engine::Handle<Engine::Text> _dayTxt;
    Engine::Handle<Engine::SceneObject> _selectedEffect;
    Engine::Handle<Engine::OpacityGroup> _canvasGroup;
    Engine::Handle<Engine::SceneObject> _lockEffect;
    Engine::Handle<Engine::SceneObject> _collectedMark;  // a tick, shown while collected
    ::DailyRewardPrice _dailyRewardPrice;
    std::int32_t _day = 0;
    bool _locked = false;
    bool _collected = false;
    bool _selected = false;
};
