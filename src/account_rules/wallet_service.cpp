#include "account_rules/wallet_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "account_rules/daily_reward_rules.h"
#include "account_rules/glicko2.h"
#include "account_rules/wallet_store.h"

namespace AccountRules {

namespace {

// The kinds of the store's small texts.
constexpr const char* STATE = "state";
constexpr const char* VIDEO_TOKEN = "video_token";
constexpr const char* COMPUTER_RESULT = "computer_result";
constexpr const char* RATING = "rating";
constexpr const char* RATING_PREFIX = "Rating_";
namespace RequestKind {
constexpr const char* Daily = "request.daily_reward";
constexpr const char* VideoStart = "request.video_start";
constexpr const char* VideoComplete = "request.video_complete";
constexpr const char* CoinPack = "request.coin_pack";
constexpr const char* ComputerOpen = "request.computer_open";
}  // namespace RequestKind

constexpr std::size_t MAX_REQUEST_ID_LENGTH = 64;
constexpr std::size_t MAX_TOKEN_LENGTH = 256;

[[noreturn]] void Refuse(BackendErrorCode code, std::string message) {
    throw WalletRefusal{BackendError{code, std::move(message)}};
}

template <class T>
BackendResult<T> Fail(BackendErrorCode code, std::string message) {
    return BackendResult<T>::Failure(code, std::move(message));
}

std::optional<BackendError> ValidateRequestId(const std::string& id) {
    if (id.empty() || id.size() > MAX_REQUEST_ID_LENGTH)
        return BackendError{BackendErrorCode::InvalidRequest,
                            "\"request_id\" must be 1 to 64 printable ASCII characters"};
    for (unsigned char c : id)
        if (c < 0x21 || c > 0x7E)
            return BackendError{BackendErrorCode::InvalidRequest,
                                "\"request_id\" must be 1 to 64 printable ASCII characters"};
    return std::nullopt;
}

std::int64_t ToMs(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

Clock::time_point FromMs(std::int64_t ms) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)));
}

// The UTC day number: the unit of the daily caps.
std::int64_t DayOf(Clock::time_point time) {
    return std::chrono::floor<std::chrono::days>(time).time_since_epoch().count();
}

// Small texts of whole numbers separated by spaces: how the store keeps answers and state.
std::string Join(std::initializer_list<std::int64_t> values) {
    std::string text;
    for (std::int64_t value : values) {
        if (!text.empty()) text += ' ';
        text += std::to_string(value);
    }
    return text;
}

std::vector<std::int64_t> Split(std::string_view text) {
    std::vector<std::int64_t> values;
    while (!text.empty()) {
        auto space = text.find(' ');
        std::string_view part = text.substr(0, space);
        std::int64_t value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        values.push_back(value);
        if (space == std::string_view::npos) break;
        text.remove_prefix(space + 1);
    }
    return values;
}

// The number at `index` of a stored text, or `fallback`.
std::int64_t Field(const std::optional<std::string>& text, std::size_t index,
                   std::int64_t fallback = 0) {
    if (!text) return fallback;
    auto values = Split(*text);
    return index < values.size() ? values[index] : fallback;
}

void RequireAccount(WalletTransaction& tx, const std::string& accountId) {
    if (!tx.HasAccount(accountId)) Refuse(BackendErrorCode::NotFound, "Unknown account id");
}

// A day's counter kept as "day value": the value of today, 0 on a new day.
std::int64_t TodaysCount(WalletTransaction& tx, const std::string& accountId,
                         std::string_view name, std::int64_t today) {
    auto stored = tx.Get(accountId, STATE, name);
    return Field(stored, 0, -1) == today ? Field(stored, 1) : 0;
}

// A rating as stored: "rating deviation volatility".
std::optional<Glicko2Rating> StoredRating(WalletTransaction& tx, const std::string& accountId,
                                          const std::string& ruleId) {
    auto text = tx.Get(accountId, RATING, ruleId);
    if (!text) return std::nullopt;
    Glicko2Rating rating;
    char* end = nullptr;
    rating.Rating = std::strtod(text->c_str(), &end);
    rating.Deviation = std::strtod(end, &end);
    rating.Volatility = std::strtod(end, &end);
    return rating;
}

// Rates both players of a settled match, each against the other's rating before it: one
// rating period per match. The ranked statistic is the rating rounded.
void Rate(WalletTransaction& tx, const StakeHold& hold, const std::string& winner) {
    const std::string statistic = RatingStatistic(hold.RuleId);
    const auto beforeA = StoredRating(tx, hold.AccountA, hold.RuleId);
    const auto beforeB = StoredRating(tx, hold.AccountB, hold.RuleId);
    const Glicko2Rating a = beforeA.value_or(Glicko2Rating{});
    const Glicko2Rating b = beforeB.value_or(Glicko2Rating{});
    const double scoreA = winner.empty() ? 0.5 : winner == hold.AccountA ? 1 : 0;
    const std::pair<const std::string*, std::pair<Glicko2Rating, Glicko2Rating>> sides[] = {
        {&hold.AccountA, {a, UpdateGlicko2(a, {{b, scoreA}})}},
        {&hold.AccountB, {b, UpdateGlicko2(b, {{a, 1 - scoreA}})}}};
    for (const auto& [account, change] : sides) {
        const bool rated = account == &hold.AccountA ? beforeA.has_value() : beforeB.has_value();
        const auto before = rated ? std::lround(change.first.Rating) : 0L;
        const auto after = std::lround(change.second.Rating);
        tx.AddStatistic(*account, statistic, static_cast<std::int32_t>(after - before));
        tx.Put(*account, RATING, hold.RuleId,
               std::to_string(change.second.Rating) + " " + std::to_string(change.second.Deviation) +
                   " " + std::to_string(change.second.Volatility));
    }
}

class TestStore : public PurchaseVerifier {
public:
    bool Verify(const std::string&, std::int32_t, const std::string& token) override {
        return token.rfind("test-store:", 0) == 0;
    }
};

}  // namespace

std::shared_ptr<PurchaseVerifier> TestStoreVerifier() {
    return std::make_shared<TestStore>();
}

WalletService::WalletService(std::shared_ptr<AccountStore> store, WalletSettings settings,
                             RuleSource rules, std::shared_ptr<PurchaseVerifier> purchases,
                             RandomSource random, ClockSource clock)
    : _store(std::move(store)),
      _settings(std::move(settings)),
      _rules(std::move(rules)),
      _purchases(std::move(purchases)),
      _random(std::move(random)),
      _clock(std::move(clock)) {}

const std::vector<std::int64_t>& WalletService::DailyRewards() const {
    return _settings.DailyRewards.empty() ? DefaultDailyRewards() : _settings.DailyRewards;
}

template <class T, class Work>
BackendResult<T> WalletService::Transact(Work work) {
    std::optional<T> answer;
    try {
        _store->Transact([&](WalletTransaction& tx) { answer = work(tx); });
    } catch (const WalletRefusal& refusal) {
        return BackendResult<T>::Failure(refusal.Error);
    }
    return BackendResult<T>::Success(std::move(*answer));
}

BackendResult<WalletAnswer> WalletService::GetWallet(const std::string& accountId) {
    auto balance = _store->Balance(accountId);
    if (!balance) return Fail<WalletAnswer>(BackendErrorCode::NotFound, "Unknown account id");
    return BackendResult<WalletAnswer>::Success(
        WalletAnswer{*balance, _store->Ledger(accountId, _settings.WalletEntries)});
}

// Daily reward ----------------------------------------------------------------------------

BackendResult<DailyRewardStatus> WalletService::GetDailyReward(const std::string& accountId) {
    return Transact<DailyRewardStatus>([&](WalletTransaction& tx) {
        RequireAccount(tx, accountId);
        auto last = tx.Get(accountId, STATE, "daily");  // "time_ms day"
        std::optional<Clock::time_point> lastTime;
        if (last) lastTime = FromMs(Field(last, 0));
        auto due = DueDailyReward(lastTime, static_cast<std::int32_t>(Field(last, 1)),
                                  DailyRewards().size(), _clock());
        return DailyRewardStatus{due.Day, due.Collectable, due.LastCollectedDay, DailyRewards()};
    });
}

BackendResult<DailyRewardAnswer> WalletService::CollectDailyReward(const std::string& accountId,
                                                                   const std::string& requestId) {
    if (auto error = ValidateRequestId(requestId))
        return BackendResult<DailyRewardAnswer>::Failure(*error);
    return Transact<DailyRewardAnswer>([&](WalletTransaction& tx) {
        RequireAccount(tx, accountId);
        if (auto first = tx.Get(accountId, RequestKind::Daily, requestId))
            return DailyRewardAnswer{static_cast<std::int32_t>(Field(first, 0)),
                                     {Field(first, 1), Field(first, 2), true}};
        const Clock::time_point now = _clock();
        auto last = tx.Get(accountId, STATE, "daily");
        std::optional<Clock::time_point> lastTime;
        if (last) lastTime = FromMs(Field(last, 0));
        auto due = DueDailyReward(lastTime, static_cast<std::int32_t>(Field(last, 1)),
                                  DailyRewards().size(), now);
        if (!due.Collectable)
            Refuse(BackendErrorCode::AlreadyDone,
                   due.Day == 0 ? "The series is complete: a new one starts tomorrow"
                                : "Today's reward is already collected: come back tomorrow");
        const std::int64_t coins = DailyRewards()[static_cast<std::size_t>(due.Day - 1)];
        const std::int64_t balance = tx.Move(accountId, coins, LedgerCause::DailyReward,
                                             "day " + std::to_string(due.Day), now);
        tx.Put(accountId, STATE, "daily", Join({ToMs(now), due.Day}));
        tx.Put(accountId, RequestKind::Daily, requestId, Join({due.Day, coins, balance}));
        return DailyRewardAnswer{due.Day, {coins, balance, false}};
    });
}

// Rewarded video ---------------------------------------------------------------------------

BackendResult<RewardedVideoTicket> WalletService::StartRewardedVideo(
    const std::string& accountId, const std::string& requestId) {
    if (auto error = ValidateRequestId(requestId))
        return BackendResult<RewardedVideoTicket>::Failure(*error);
    return Transact<RewardedVideoTicket>([&](WalletTransaction& tx) {
        RequireAccount(tx, accountId);
        auto ticketOf = [&](const std::string& token, std::int64_t issuedMs, bool repeated) {
            return RewardedVideoTicket{token, _settings.RewardedVideoCoins,
                                       _settings.RewardedVideoLength,
                                       FromMs(issuedMs) + _settings.RewardedVideoLength,
                                       repeated};
        };
        // The request's answer is the token itself: a retried start gets the same token.
        if (auto first = tx.Get(accountId, RequestKind::VideoStart, requestId)) {
            auto token = tx.Get(accountId, VIDEO_TOKEN, *first);
            return ticketOf(*first, Field(token, 0), true);
        }
        const Clock::time_point now = _clock();
        if (TodaysCount(tx, accountId, "videos", DayOf(now)) >= _settings.RewardedVideosPerDay)
            Refuse(BackendErrorCode::LimitReached,
                   "At most " + std::to_string(_settings.RewardedVideosPerDay) +
                       " rewarded videos a day: come back tomorrow");
        std::string token = RandomHex(_random, 16);
        tx.Put(accountId, VIDEO_TOKEN, token, Join({ToMs(now), 0}));
        tx.Put(accountId, RequestKind::VideoStart, requestId, token);
        return ticketOf(token, ToMs(now), false);
    });
}

BackendResult<CoinsAnswer> WalletService::CompleteRewardedVideo(const std::string& accountId,
                                                                const std::string& rewardToken,
                                                                const std::string& requestId) {
    if (auto error = ValidateRequestId(requestId)) return BackendResult<CoinsAnswer>::Failure(*error);
    return Transact<CoinsAnswer>([&](WalletTransaction& tx) {
        RequireAccount(tx, accountId);
        if (auto first = tx.Get(accountId, RequestKind::VideoComplete, requestId))
            return CoinsAnswer{Field(first, 0), Field(first, 1), true};
        auto token = rewardToken.size() <= MAX_TOKEN_LENGTH && !rewardToken.empty()
                         ? tx.Get(accountId, VIDEO_TOKEN, rewardToken)
                         : std::nullopt;
        if (!token) Refuse(BackendErrorCode::NotFound, "Unknown reward token");
        if (Field(token, 1) != 0) Refuse(BackendErrorCode::AlreadyDone, "This reward token is used");
        const Clock::time_point now = _clock();
        const Clock::time_point issued = FromMs(Field(token, 0));
        if (now < issued + _settings.RewardedVideoLength)
            Refuse(BackendErrorCode::TooEarly, "The video has not played to its end yet");
        if (now > issued + _settings.RewardTokenLifetime)
            Refuse(BackendErrorCode::AlreadyDone, "This reward token has expired");
        const std::int64_t today = DayOf(now);
        const std::int64_t watched = TodaysCount(tx, accountId, "videos", today);
        if (watched >= _settings.RewardedVideosPerDay)
            Refuse(BackendErrorCode::LimitReached,
                   "At most " + std::to_string(_settings.RewardedVideosPerDay) +
                       " rewarded videos a day: come back tomorrow");
        const std::int64_t coins = _settings.RewardedVideoCoins;
        const std::int64_t balance =
            tx.Move(accountId, coins, LedgerCause::RewardedVideo, "video", now);
        tx.Put(accountId, VIDEO_TOKEN, rewardToken, Join({Field(token, 0), 1}));
        tx.Put(accountId, STATE, "videos", Join({today, watched + 1}));
        tx.Put(accountId, RequestKind::VideoComplete, requestId, Join({coins, balance}));
        return CoinsAnswer{coins, balance, false};
    });
}

// Coin packs -------------------------------------------------------------------------------

BackendResult<CoinsAnswer> WalletService::BuyCoinPack(const std::string& accountId,
                                                      std::int32_t productId,
                                                      const std::string& purchaseToken,
                                                      const std::string& requestId) {
    if (auto error = ValidateRequestId(requestId)) return BackendResult<CoinsAnswer>::Failure(*error);
    auto pack = _settings.CoinPacks.find(productId);
    if (pack == _settings.CoinPacks.end())
        return Fail<CoinsAnswer>(BackendErrorCode::NotFound, "Unknown product id");
    if (purchaseToken.empty() || purchaseToken.size() > MAX_TOKEN_LENGTH)
        return Fail<CoinsAnswer>(BackendErrorCode::InvalidRequest,
                                 "\"purchase_token\" must be 1 to 256 bytes");
    return Transact<CoinsAnswer>([&](WalletTransaction& tx) {
        RequireAccount(tx, accountId);
        if (auto first = tx.Get(accountId, RequestKind::CoinPack, requestId))
            return CoinsAnswer{Field(first, 0), Field(first, 1), true};
        // A purchase pays once, whatever request id or account carries it again. Recorded
        // before the store is asked: a refusal below undoes the record with the rest.
        if (!tx.RecordPurchaseToken(accountId, purchaseToken, productId))
            Refuse(BackendErrorCode::AlreadyDone, "This purchase has been paid already");
        if (!_purchases->Verify(accountId, productId, purchaseToken))
            Refuse(BackendErrorCode::PurchaseRefused, "The store did not confirm this purchase");
        const std::int64_t coins = pack->second;
        const std::int64_t balance = tx.Move(accountId, coins, LedgerCause::CoinPack,
                                             "product " + std::to_string(productId), _clock());
        tx.Put(accountId, RequestKind::CoinPack, requestId, Join({coins, balance}));
        return CoinsAnswer{coins, balance, false};
    });
}

// Matches against the computer --------------------------------------------------------------

BackendResult<ComputerMatchTicket> WalletService::OpenComputerMatch(const std::string& accountId,
                                                                    const std::string& ruleId,
                                                                    std::int64_t stake,
                                                                    const std::string& requestId) {
    using Result = BackendResult<ComputerMatchTicket>;
    if (auto error = ValidateRequestId(requestId)) return Result::Failure(*error);
    if (!_rules || !_rules(ruleId)) return Fail<ComputerMatchTicket>(BackendErrorCode::NotFound, "Unknown rule id");
    const auto& stakes = _settings.ComputerStakes;
    if (std::find(stakes.begin(), stakes.end(), stake) == stakes.end())
        return Fail<ComputerMatchTicket>(BackendErrorCode::InvalidRequest,
                                         "A match is played for one of the room groups' stakes");
    return Transact<ComputerMatchTicket>([&](WalletTransaction& tx) {
        RequireAccount(tx, accountId);
        if (auto first = tx.Get(accountId, RequestKind::ComputerOpen, requestId)) {
            auto hold = tx.FindHold(*first);
            return ComputerMatchTicket{*first, hold ? hold->Stake : 0,
                                       {-(hold ? hold->Stake / 2 : 0), tx.Balance(accountId), true}};
        }
        const Clock::time_point now = _clock();
        std::string matchId = "c-" + RandomHex(_random, 12);
        const std::int64_t balance =
            tx.Move(accountId, -(stake / 2), LedgerCause::ComputerStake, matchId, now);
        StakeHold hold;
        hold.MatchId = matchId;
        hold.AccountA = accountId;
        hold.RuleId = ruleId;
        hold.Stake = stake;
        hold.OpenedAt = now;
        tx.PutHold(hold);
        tx.Put(accountId, RequestKind::ComputerOpen, requestId, matchId);
        return ComputerMatchTicket{matchId, stake, {-(stake / 2), balance, false}};
    });
}

BackendResult<ComputerMatchAnswer> WalletService::FinishComputerMatch(
    const std::string& accountId, const ComputerMatchResult& result) {
    if (result.Takebacks < 0)
        return Fail<ComputerMatchAnswer>(BackendErrorCode::InvalidRequest,
                                         "A count of takebacks is 0 or more");
    if (result.Moves.size() > _settings.MaxMovesPerMatch)
        return Fail<ComputerMatchAnswer>(BackendErrorCode::InvalidRequest,
                                         "A match holds at most " +
                                             std::to_string(_settings.MaxMovesPerMatch) + " moves");
    // The replay runs before the transaction: it reads only the hold's variant, which never
    // changes, and a long one must not hold up other accounts' writes.
    auto hold = _store->FindHold(result.MatchId);
    if (!hold || hold->AccountA != accountId || !hold->AccountB.empty())
        return Fail<ComputerMatchAnswer>(BackendErrorCode::NotFound, "Unknown match id");
    if (hold->State == HoldState::Held) {
        const ::Rule* rule = _rules ? _rules(hold->RuleId) : nullptr;
        if (!rule) return Fail<ComputerMatchAnswer>(BackendErrorCode::ServiceError, "The match's variant is gone");
        if (auto wrong = CheckComputerMatch(*rule, result))
            return Fail<ComputerMatchAnswer>(BackendErrorCode::ResultRefused, *wrong);
    }
    return Transact<ComputerMatchAnswer>([&](WalletTransaction& tx) {
        // The account before the hold, as in opening the match.
        tx.LockAccounts({accountId});
        auto current = tx.FindHold(result.MatchId);
        if (!current) Refuse(BackendErrorCode::NotFound, "Unknown match id");
        if (current->State != HoldState::Held) {
            auto first = tx.Get(accountId, COMPUTER_RESULT, result.MatchId);
            const auto outcome = Field(first, 0) == 1   ? ClaimedOutcome::Won
                                 : Field(first, 0) == 2 ? ClaimedOutcome::Drawn
                                                        : ClaimedOutcome::Lost;
            if (outcome != result.Outcome)
                Refuse(BackendErrorCode::AlreadyDone, "This match has ended already");
            return ComputerMatchAnswer{outcome, Field(first, 1), Field(first, 2), true};
        }
        const Clock::time_point now = _clock();
        const bool won = result.Outcome == ClaimedOutcome::Won;
        const bool drawn = result.Outcome == ClaimedOutcome::Drawn;
        std::int64_t paid = 0;
        std::int64_t balance = tx.Balance(accountId);
        if (drawn) {
            // The player's half comes back; the day's cap on winnings does not apply.
            paid = current->Stake / 2;
            if (paid > 0)
                balance = tx.Move(accountId, paid, LedgerCause::MatchDraw, result.MatchId, now);
        }
        if (won) {
            const std::int64_t today = DayOf(now);
            const std::int64_t gained = TodaysCount(tx, accountId, "computer_won", today);
            const std::int64_t half = current->Stake / 2;
            // A match with a takeback wins nothing beyond the player's own half.
            const std::int64_t gain =
                result.Takebacks > 0
                    ? 0
                    : std::clamp<std::int64_t>(_settings.ComputerWinningsPerDay - gained, 0,
                                               current->Stake - half);
            paid = half + gain;
            balance = tx.Move(accountId, paid, LedgerCause::ComputerWin, result.MatchId, now);
            tx.Put(accountId, STATE, "computer_won", Join({today, gained + gain}));
        }
        const std::int32_t experience = _settings.ExperiencePerGame;
        tx.AddStatistic(accountId, "GamePlayed", 1);
        if (won) tx.AddStatistic(accountId, "GameWon", 1);
        if (drawn)
            tx.AddStatistic(accountId, "GameDrawn", 1);
        else
            tx.AddStatistic(accountId, "Experience", won ? experience : -experience);
        current->State = HoldState::Settled;
        current->Winner = won ? accountId : "";
        current->Reason = won ? "won" : drawn ? "drawn" : "lost";
        tx.PutHold(*current);
        tx.Put(accountId, COMPUTER_RESULT, result.MatchId,
               Join({won     ? 1
                     : drawn ? 2
                             : 0,
                     paid, balance}));
        return ComputerMatchAnswer{result.Outcome, paid, balance, false};
    });
}

// Refereed online matches -------------------------------------------------------------------

std::string RatingStatistic(const std::string& ruleId) {
    return std::string(RATING_PREFIX) + ruleId;
}

BackendResult<HoldAnswer> WalletService::HoldStakes(const std::string& matchId,
                                                    const std::string& accountA,
                                                    const std::string& accountB,
                                                    std::int64_t stake,
                                                    const std::string& ruleId) {
    if (matchId.empty() || matchId.size() > MAX_REQUEST_ID_LENGTH)
        return Fail<HoldAnswer>(BackendErrorCode::InvalidRequest, "A match id is 1 to 64 bytes");
    if (accountA == accountB)
        return Fail<HoldAnswer>(BackendErrorCode::InvalidRequest,
                                "A match needs two different accounts");
    if (stake < 0 || stake % 2 != 0 || stake > MAX_BALANCE)
        return Fail<HoldAnswer>(BackendErrorCode::InvalidRequest,
                                "A stake is an even number of coins, 0 or more");
    return Transact<HoldAnswer>([&](WalletTransaction& tx) {
        auto existing = tx.FindHold(matchId);
        tx.LockAccounts({accountA, accountB});
        if (existing) {
            if (existing->AccountA != accountA || existing->AccountB != accountB ||
                existing->Stake != stake)
                Refuse(BackendErrorCode::AlreadyDone, "This match id holds other stakes");
            return HoldAnswer{tx.Balance(accountA), tx.Balance(accountB), true};
        }
        RequireAccount(tx, accountA);
        RequireAccount(tx, accountB);
        const Clock::time_point now = _clock();
        const std::int64_t half = stake / 2;
        HoldAnswer answer;
        // Move refuses a balance that would go below 0: then the whole hold is undone.
        for (const auto* account : {&accountA, &accountB}) {
            if (tx.Balance(*account) < half)
                Refuse(BackendErrorCode::NotEnoughCoins,
                       "Account " + *account + " cannot pay its half of the stake (" +
                           std::to_string(half) + " coins)");
            // A free match (stake 0) writes no ledger rows.
            const std::int64_t balance =
                half > 0 ? tx.Move(*account, -half, LedgerCause::MatchStake, matchId, now)
                         : tx.Balance(*account);
            (account == &accountA ? answer.BalanceA : answer.BalanceB) = balance;
        }
        StakeHold hold;
        hold.MatchId = matchId;
        hold.AccountA = accountA;
        hold.AccountB = accountB;
        hold.RuleId = ruleId;
        hold.Stake = stake;
        hold.OpenedAt = now;
        tx.PutHold(hold);
        return answer;
    });
}

BackendResult<SettleAnswer> WalletService::Settle(const std::string& matchId,
                                                  const std::string& winner,
                                                  const std::string& reason) {
    return Transact<SettleAnswer>([&](WalletTransaction& tx) {
        auto hold = tx.FindHold(matchId);
        if (!hold || hold->AccountB.empty()) Refuse(BackendErrorCode::NotFound, "Unknown match id");
        tx.LockAccounts({hold->AccountA, hold->AccountB});
        if (!winner.empty() && winner != hold->AccountA && winner != hold->AccountB)
            Refuse(BackendErrorCode::InvalidRequest, "The winner did not play this match");
        const std::int64_t half = hold->Stake / 2;
        const bool draw = winner.empty();
        if (hold->State == HoldState::Settled) {
            if (hold->Winner != winner)
                Refuse(BackendErrorCode::AlreadyDone, "This match is settled already");
            return SettleAnswer{winner, draw ? half : hold->Stake, tx.Balance(hold->AccountA),
                                tx.Balance(hold->AccountB), true};
        }
        if (hold->State == HoldState::Refunded)
            Refuse(BackendErrorCode::AlreadyDone, "This match's stakes were refunded");
        const Clock::time_point now = _clock();
        const std::int32_t experience = _settings.ExperiencePerGame;
        if (draw) {
            for (const auto& account : {hold->AccountA, hold->AccountB}) {
                if (half > 0) tx.Move(account, half, LedgerCause::MatchDraw, matchId, now);
                tx.AddStatistic(account, "GamePlayed", 1);
            }
        } else {
            const std::string& loser = winner == hold->AccountA ? hold->AccountB : hold->AccountA;
            if (hold->Stake > 0) tx.Move(winner, hold->Stake, LedgerCause::MatchWin, matchId, now);
            tx.AddStatistic(winner, "GamePlayed", 1);
            tx.AddStatistic(winner, "GameWon", 1);
            tx.AddStatistic(winner, "Experience", experience);
            tx.AddStatistic(loser, "GamePlayed", 1);
            tx.AddStatistic(loser, "Experience", -experience);
        }
        if (!hold->RuleId.empty()) Rate(tx, *hold, winner);
        hold->State = HoldState::Settled;
        hold->Winner = winner;
        hold->Reason = reason;
        tx.PutHold(*hold);
        return SettleAnswer{winner, draw ? half : hold->Stake, tx.Balance(hold->AccountA),
                            tx.Balance(hold->AccountB), false};
    });
}

std::vector<RefundedHold> WalletService::RefundOpenHolds(const std::string& reason) {
    std::vector<RefundedHold> refunded;
    _store->Transact([&](WalletTransaction& tx) {
        refunded.clear();  // a store may run the transaction again after a deadlock
        const Clock::time_point now = _clock();
        const auto holds = tx.OpenMatchHolds();
        std::vector<std::string> accounts;
        for (const auto& hold : holds) {
            accounts.push_back(hold.AccountA);
            accounts.push_back(hold.AccountB);
        }
        tx.LockAccounts(accounts);
        for (StakeHold hold : holds) {
            const std::int64_t half = hold.Stake / 2;
            if (half > 0) {
                tx.Move(hold.AccountA, half, LedgerCause::StakeRefund, hold.MatchId, now);
                tx.Move(hold.AccountB, half, LedgerCause::StakeRefund, hold.MatchId, now);
            }
            hold.State = HoldState::Refunded;
            hold.Reason = reason;
            tx.PutHold(hold);
            refunded.push_back({hold.MatchId, hold.AccountA, hold.AccountB, half});
        }
    });
    return refunded;
}

}  // namespace AccountRules
