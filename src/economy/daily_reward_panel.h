#pragma once
// The daily reward: a series of coin rewards, one a day, kept going by collecting again
// between 24 and 48 hours after the last collection; 48 hours or more start the series
// again at day 1. After the last day comes one rest day (day 0) with nothing to collect.
// The rules are the account rules' (account_rules/daily_reward_rules.h), the server's too.
// The series' progress lives in the preferences "LastRewardTime" and "LastRewardedDay";
// the day that is due (CurrentDay) is worked out once, when the panel is created.
//
// Times are local wall-clock times (DateTime::Now); tests set their own clock. Main thread
// only.
//
// A stored value outside a sane range (a time before the game existed or more than a day
// ahead of the clock, a day that is not one of the series) is damage: it is reported once
// in the log and counts as never collected, so the series starts again at day 1.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "account/player.h"
#include "economy/daily_reward_tile_ui.h"
#include "platform/engine/handle.h"
#include "shell/date_time.h"
#include "screens/show_hidable.h"

namespace Engine {
class Button;
class SceneObject;
class Text;
}  // namespace Engine

class DailyRewardPanel : public Shared::UI::ShowHidable {
public:
    using TileTemplate =
        std::function<Engine::Handle<DailyRewardTileUI>(Engine::Handle<Engine::SceneObject>)>;

    // The game's series of seven days.
    static const std::vector<DailyRewardPrice>& DEFAULT_REWARDS();

    DailyRewardPanel(TileTemplate tileTemplate, Engine::Handle<Engine::SceneObject> content,
                     std::vector<DailyRewardPrice> rewards,
                     Engine::Handle<Engine::Button> collectBtn,
                     Engine::Handle<Engine::Text> statusTxt = {})
        : _tileTemplate(std::move(tileTemplate)),
          _content(std::move(content)),
          _rewards(std::move(rewards)),
          _collectBtn(std::move(collectBtn)),
          _statusTxt(std::move(statusTxt)) {}

    // The hidden panel under `parent` (a Canvas) with its tiles built for the day that is
    // due now, the collect and close buttons bound.
    static Engine::Handle<DailyRewardPanel> Create(
        Engine::Handle<Engine::SceneObject> parent,
        std::vector<DailyRewardPrice> rewards = DEFAULT_REWARDS());

    // Stored values -------------------------------------------------------------------
    // No collection can be older than this (2020-01-01 00:00).
    static constexpr DateTime EARLIEST_REWARD_TIME{637'134'336'000'000'000};

    // The earliest date when nothing is stored, or when the stored time is damaged.
    static DateTime LastRewardTime();
    static void SetLastRewardTime(DateTime time);
    // 0 when nothing is stored (no day collected in this series). As stored: a damaged
    // value is caught where the series is known (Build, RewardAvailable).
    static std::int32_t LastRewardedDay();
    static void SetLastRewardedDay(std::int32_t day);

    // Whole days since the last collection, truncated toward zero.
    static std::int64_t DaysSinceLastReward();
    // At least 24 hours since the last collection (always, before the first one, or when
    // the stored day is not one of the game's series).
    static bool RewardAvailable();

    // The local time used for everything above; null restores DateTime::Now.
    static void SetClock(std::function<DateTime()> now);
    static DateTime Now();

    // Works out CurrentDay and makes the tiles; Create calls it once.
    void Build();

    std::int32_t CurrentDay() const { return _currentDay; }
    bool CurrentDayCollected() const {
        return std::int64_t(_currentDay) - LastRewardedDay() <= 0;
    }
    const std::vector<Engine::Handle<DailyRewardTileUI>>& Tiles() const { return _tiles; }
    const std::vector<DailyRewardPrice>& Rewards() const { return _rewards; }
    const Engine::Handle<Engine::Button>& CollectBtn() const { return _collectBtn; }
    const Engine::Handle<Engine::Text>& StatusTxt() const { return _statusTxt; }

    // Collects the day that is due: stores the day and the time, then credits its coins to
    // the current player and marks its tile. Does nothing when the day is already collected
    // (or is the rest day), or when no player is logged in to receive the coins. When the
    // server owns the wallet it asks the server instead, which decides the day and pays; the
    // panel then follows the server's answer (an already collected day counts as collected).
    void Collect();
    // Asks for a full-screen advert, then hides with animation.
    void Close();

protected:
    void Update() override;

private:
    // Whether the stored day lies in 0..seriesLength; warns when it does not.
    static bool StoredDayInSeries(std::size_t seriesLength);
    void CollectFromServer(const Model::PlayerPtr& player);
    void OnTileClicked(DailyRewardTileUI& tile);
    void RefreshCollectButton();
    void RefreshStatus();

    TileTemplate _tileTemplate;
    Engine::Handle<Engine::SceneObject> _content;
    std::vector<DailyRewardPrice> _rewards;
    Engine::Handle<Engine::Button> _collectBtn;
    Engine::Handle<Engine::Text> _statusTxt;
    std::vector<Engine::Handle<DailyRewardTileUI>> _tiles;
    std::int32_t _currentDay = 0;
    bool _built = false;
    bool _collecting = false;
    std::string _requestId;
};
