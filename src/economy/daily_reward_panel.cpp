#include "economy/daily_reward_panel.h"

#include <chrono>
#include <string>

#include "account/auth_manager.h"
#include "account_rules/daily_reward_rules.h"
#include "platform/backend/backend_access.h"
#include "ads/ads_manager.h"
#include "sound/audio_manager.h"
#include "economy/side_panel_frame.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/services/log.h"
#include "platform/widgets/button.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "shell/pref_manager.h"
#include "screens/ui_style.h"

using namespace Engine;
namespace Style = Shared::UI::Style;

namespace {

std::function<DateTime()>& ClockSlot() {
    static std::function<DateTime()> clock;
    return clock;
}

// Says once what was found damaged; the stored values are read several times a frame.
void WarnDamagedOnce(const std::string& message) {
    static std::string last;
    if (message == last) return;
    last = message;
    Platform::LogWarning(message);
}

constexpr int kColumns = 3;
constexpr float kTileGap = 20;
constexpr float kTileHeight = 168;

// Places the tiles in rows of three, a last tile alone on its row spanning the row: the
// big reward at the end of the series.
void LayOutTiles(const std::vector<Handle<DailyRewardTileUI>>& tiles, float width) {
    const float tileW = (width - kTileGap * (kColumns - 1)) / kColumns;
    const std::size_t n = tiles.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!tiles[i]) continue;
        auto rt = tiles[i]->sceneObject().GetComponent<RectTransform>();
        if (!rt) continue;
        const std::size_t row = i / kColumns, column = i % kColumns;
        const bool alone = column == 0 && i + 1 == n;
        rt->SetRectInParent({column * (tileW + kTileGap), row * (kTileHeight + kTileGap),
                             alone ? width : tileW, kTileHeight});
    }
}

}  // namespace

const std::vector<DailyRewardPrice>& DailyRewardPanel::DEFAULT_REWARDS() {
    // The series is the account rules' own, the one the server pays.
    static const std::vector<DailyRewardPrice> rewards = [] {
        std::vector<DailyRewardPrice> prices;
        for (std::int64_t coins : AccountRules::DefaultDailyRewards())
            prices.push_back({static_cast<std::int32_t>(coins)});
        return prices;
    }();
    return rewards;
}

void DailyRewardPanel::SetClock(std::function<DateTime()> now) {
    ClockSlot() = std::move(now);
}

DateTime DailyRewardPanel::Now() {
    const auto& clock = ClockSlot();
    return clock ? clock() : DateTime::Now();
}

DateTime DailyRewardPanel::LastRewardTime() {
    if (!PrefManager::HasKey(PrefKeys::LAST_REWARD_TIME)) return DateTime::MinValue();
    DateTime stored;
    try {
        stored = PrefManager::GetDate(PrefKeys::LAST_REWARD_TIME, DateTime::MinValue());
    } catch (const std::exception& e) {
        // A damaged value must not lock the player out of rewards: treat it as never.
        WarnDamagedOnce(std::string("LastRewardTime unreadable, treated as never collected: ") +
                        e.what());
        return DateTime::MinValue();
    }
    // A time before the game existed, or more than a day ahead of the clock, is damage too;
    // believed, a time far in the future would lock the reward for good.
    if (stored < EARLIEST_REWARD_TIME || stored > Now() + std::chrono::hours(24)) {
        WarnDamagedOnce("LastRewardTime " + std::to_string(stored.Ticks()) +
                        " is out of range, treated as never collected");
        return DateTime::MinValue();
    }
    return stored;
}

void DailyRewardPanel::SetLastRewardTime(DateTime time) {
    PrefManager::SetDate(PrefKeys::LAST_REWARD_TIME, time);
}

std::int32_t DailyRewardPanel::LastRewardedDay() {
    return PrefManager::GetInt(PrefKeys::LAST_REWARDED_DAY, 0);
}

void DailyRewardPanel::SetLastRewardedDay(std::int32_t day) {
    PrefManager::SetInt(PrefKeys::LAST_REWARDED_DAY, day);
}

std::int64_t DailyRewardPanel::DaysSinceLastReward() {
    return std::chrono::duration_cast<std::chrono::days>(Now() - LastRewardTime()).count();
}

bool DailyRewardPanel::StoredDayInSeries(std::size_t seriesLength) {
    const std::int32_t day = LastRewardedDay();
    if (day >= 0 && std::uint64_t(day) <= seriesLength) return true;
    WarnDamagedOnce("LastRewardedDay " + std::to_string(day) + " is not a day of the " +
                    std::to_string(seriesLength) + "-day series, treated as never collected");
    return false;
}

bool DailyRewardPanel::RewardAvailable() {
    return DaysSinceLastReward() > 0 || !StoredDayInSeries(DEFAULT_REWARDS().size());
}

Handle<DailyRewardPanel> DailyRewardPanel::Create(Handle<SceneObject> parent,
                                                  std::vector<DailyRewardPrice> rewards) {
    auto frame =
        Shared::UI::BuildSidePanelFrame(parent, "DailyRewardPanel", "Daily Reward", {640, 1000});
    const Rect body = frame.body;
    Handle<Text> subtitle = Style::AddLabel(frame.card, "Subtitle", {body.x, body.y, body.w, 40},
                                            "Come back every day for a bigger reward!",
                                            FontSize::Small, false, Style::MutedInk);
    subtitle->wrap = false;

    const int rows = int((rewards.size() + kColumns - 1) / kColumns);
    const float gridH = rows > 0 ? rows * kTileHeight + (rows - 1) * kTileGap : 0;
    Handle<SceneObject> content =
        CreateUiObject("Content", frame.card, {body.x, body.y + 60, body.w, gridH}, {0, 0});

    Handle<Text> status =
        Style::AddLabel(frame.card, "Status", {body.x, body.y + body.h - 40, body.w, 40}, "",
                        FontSize::Body, true, Palette::Ink);
    // Close and collect side by side at the foot; collect is the panel's main action, so
    // close steps back to the secondary look.
    auto closeRect = frame.closeButton->sceneObject().GetComponent<RectTransform>();
    const Rect foot = closeRect->RectInParent();
    const float half = (body.w - 24) / 2;
    closeRect->SetRectInParent({body.x, foot.y, half, foot.h});
    if (auto label = frame.closeButton->Label())
        label->sceneObject().GetComponent<RectTransform>()->SetRectInParent({0, 0, half, foot.h});
    Style::SetButtonLook(*frame.closeButton, false);
    Handle<Button> collect = Style::AddButton(
        frame.card, "CollectButton", {body.x + half + 24, foot.y, half, foot.h}, "Collect", true);

    // A last tile alone on its row spans the row.
    const float tileW = (body.w - kTileGap * (kColumns - 1)) / kColumns;
    const std::size_t count = rewards.size();
    auto made = std::make_shared<std::size_t>(0);
    const float rowW = body.w;
    Handle<DailyRewardPanel> panel = frame.panel->AddComponent<DailyRewardPanel>(
        [tileW, rowW, count, made](Handle<SceneObject> into) {
            const std::size_t i = (*made)++;
            const bool alone = i % kColumns == 0 && i + 1 == count;
            return DailyRewardTileUI::Create(into, {alone ? rowW : tileW, kTileHeight});
        },
        content, std::move(rewards), collect, status);
    panel->anim = frame.animator;
    collect->onClick.AddListener([panel] {
        if (panel) panel->Collect();
    });
    frame.closeButton->onClick.AddListener([panel] {
        if (panel) panel->Close();
    });
    panel->Build();
    LayOutTiles(panel->_tiles, body.w);
    return panel;
}

void DailyRewardPanel::Build() {
    if (_built) return;
    _built = true;

    const std::int32_t n = std::int32_t(_rewards.size());
    StoredDayInSeries(_rewards.size());  // says once in the log when the stored day is damaged
    const DateTime last = LastRewardTime();
    std::optional<std::chrono::system_clock::time_point> lastTime;
    if (last != DateTime::MinValue()) lastTime = last.ToSystemClock();
    const auto due = AccountRules::DueDailyReward(lastTime, LastRewardedDay(), _rewards.size(),
                                                  Now().ToSystemClock());
    // A series that starts again forgets the days collected before.
    if (due.LastCollectedDay != LastRewardedDay()) SetLastRewardedDay(due.LastCollectedDay);
    _currentDay = due.Day;

    const std::int32_t lastRewardedDay = LastRewardedDay();
    auto self = SelfAs<DailyRewardPanel>();
    for (std::int32_t i = 0; i < n; ++i) {
        Handle<DailyRewardTileUI> tile = _tileTemplate ? _tileTemplate(_content) : nullptr;
        if (!tile) continue;
        tile->SetDailyRewardPrice(_rewards[std::size_t(i)]);
        tile->SetDay(i + 1);
        tile->SetLocked(_currentDay < i + 1);
        tile->SetSelected(i + 1 == _currentDay);
        tile->SetCollected(i < lastRewardedDay);
        tile->Clicked.Add([self](DailyRewardTileUI& clicked) {
            if (self) self->OnTileClicked(clicked);
        });
        _tiles.push_back(tile);
    }
    RefreshCollectButton();
    RefreshStatus();
}

void DailyRewardPanel::Update() {
    RefreshCollectButton();
}

void DailyRewardPanel::RefreshCollectButton() {
    if (_collectBtn) _collectBtn->interactable = !CurrentDayCollected();
}

void DailyRewardPanel::RefreshStatus() {
    if (!_statusTxt) return;
    if (!CurrentDayCollected())
        _statusTxt->text = "Your day " + std::to_string(_currentDay) + " reward is ready!";
    else if (_currentDay == 0)
        _statusTxt->text = "Series complete! A new one starts tomorrow.";
    else
        _statusTxt->text = "Collected. Come back tomorrow!";
}

void DailyRewardPanel::OnTileClicked(DailyRewardTileUI& tile) {
    if (tile.Locked() || tile.Collected()) return;
    Collect();
}

void DailyRewardPanel::Collect() {
    // Guards the stored series: a second call (a double tap, a tap racing the button) must
    // not pay the same day twice.
    if (CurrentDayCollected()) return;
    Model::PlayerPtr player = Auth::AuthManager::Player();
    if (!player) {
        Platform::LogWarning("Daily reward not collected: no player is logged in");
        return;
    }
    if (Model::Player::ServerOwnsWallet()) {
        CollectFromServer(player);
        return;
    }
    SetLastRewardedDay(_currentDay);
    SetLastRewardTime(Now());
    for (const auto& tile : _tiles) {
        if (!tile || tile->Day() != _currentDay) continue;
        player->AddCoins(tile->DailyRewardPrice().coins);
        tile->SetCollected(true);
        break;
    }
    RefreshCollectButton();
    RefreshStatus();
}

void DailyRewardPanel::CollectFromServer(const Model::PlayerPtr& player) {
    if (_collecting) return;  // the answer is on its way
    _collecting = true;
    // One id for this day's collection, kept through retries: a repeat the server already
    // paid answers the first payment again.
    if (_requestId.empty()) _requestId = Model::Player::NewRequestId();
    auto self = SelfAs<DailyRewardPanel>();
    Platform::GameBackend().CollectDailyReward(
        _requestId,
        [self, player](const Platform::BackendResult<Platform::DailyRewardAnswer>& result) {
            DailyRewardPanel* panel = self.Get();
            if (panel) panel->_collecting = false;
            if (result.Ok()) player->ShowBalance(result.Value.Coins.Balance);
            const bool collected =
                result.Ok() || result.Error->Code == Platform::BackendErrorCode::AlreadyDone;
            if (!collected)
                Platform::LogWarning("Daily reward not collected: " + result.Error->Message);
            if (!panel) return;
            if (collected) {
                // The server's word on the day: the panel follows it.
                const std::int32_t day = result.Ok() ? result.Value.Day : panel->_currentDay;
                SetLastRewardedDay(day);
                SetLastRewardTime(Now());
                for (const auto& tile : panel->_tiles)
                    if (tile && tile->Day() == day) tile->SetCollected(true);
                if (result.Ok())
                    if (auto audio = AudioManager::Instance()) audio->PlayCoinSound();
            } else if (panel->_statusTxt) {
                panel->_statusTxt->text = "Not collected: " + result.Error->Message;
                return;
            }
            panel->RefreshCollectButton();
            panel->RefreshStatus();
        });
}

void DailyRewardPanel::Close() {
    if (auto ads = AdsManager::Instance()) ads->ShowFullScreenAd();
    Hide(true, nullptr);
}
