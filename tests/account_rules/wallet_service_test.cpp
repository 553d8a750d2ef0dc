// The wallet's rules over the in-memory store on a settable clock: the daily series, the
// rewarded video's token, coin packs, stakes of refereed matches and matches against the
// computer, each with its request id repeated and refused cases that must change nothing.
#include <gtest/gtest.h>

#include <random>
#include "account_rules/account_service.h"
#include "account_rules/daily_reward_rules.h"
#include "account_rules/memory_account_store.h"
#include "account_rules/wallet_service.h"

#include "rules/draw_rules.h"
#include "rules/rules.h"
#include "search/board_conversion.h"
#include "search/move_generator.h"
#include "support/server/decisive_game.h"

namespace {

using namespace AccountRules;
using std::chrono::hours;
using std::chrono::seconds;

class WalletTest : public ::testing::Test {
protected:
    std::shared_ptr<MemoryAccountStore> store = std::make_shared<MemoryAccountStore>();
    // A Monday noon, so "a day later" never crosses a cap's day boundary by accident.
    Clock::time_point now = Clock::time_point(std::chrono::sys_days(std::chrono::year(2027) /
                                                                    1 / 4)) +
                            hours(12);
    AccountService accounts{store, {}, OperatingSystemRandom(), [this] { return now; }};
    WalletService wallet{store, {}, [](const std::string& id) { return Rules::Default().Find(id); },
                         TestStoreVerifier(), OperatingSystemRandom(), [this] { return now; }};

    std::string NewAccount(const std::string& device) {
        auto login = accounts.LoginWithDevice({"draughts", device, true});
        EXPECT_TRUE(login.Ok());
        return login.Value.AccountId;
    }
    std::int64_t Balance(const std::string& id) { return *store->Balance(id); }
    std::vector<LedgerEntry> Ledger(const std::string& id) { return store->Ledger(id, 100); }

    // Sets a balance through the ledger, as a coin pack would.
    void Fund(const std::string& id, std::int64_t balance) {
        store->Transact([&](WalletTransaction& tx) {
            tx.Move(id, balance - tx.Balance(id), "test", "", now);
        });
    }
};

template <class T>
BackendErrorCode CodeOf(const BackendResult<T>& result) {
    EXPECT_FALSE(result.Ok());
    return result.Ok() ? BackendErrorCode::ServiceError : result.Error->Code;
}

TEST(DailyRewardRules, TheSeriesGoesOnWithinADayAfterTheLastAndStartsAgainAfterTwo) {
    const auto t = Clock::time_point(hours(24 * 20000));
    struct Case {
        const char* what;
        std::optional<Clock::time_point> last;
        std::int32_t lastDay;
        Clock::time_point now;
        DailyRewardDue due;
    };
    const Case cases[] = {
        {"never collected", std::nullopt, 0, t, {1, 0, true}},
        {"collected an hour ago", t, 3, t + hours(1), {3, 3, false}},
        {"a day later: the next day", t, 3, t + hours(25), {4, 3, true}},
        {"after the last day: the rest day", t, 7, t + hours(30), {0, 7, false}},
        {"two days later: day 1 again", t, 5, t + hours(48), {1, 0, true}},
        {"a day that is not in the series", t, 9, t + hours(1), {1, 0, true}},
        {"a last time far ahead of the clock", t + hours(50), 2, t, {1, 0, true}},
        {"a last time a little ahead of the clock", t + hours(2), 2, t, {2, 2, false}},
    };
    for (const Case& c : cases) {
        auto due = DueDailyReward(c.last, c.lastDay, 7, c.now);
        EXPECT_EQ(due.Day, c.due.Day) << c.what;
        EXPECT_EQ(due.LastCollectedDay, c.due.LastCollectedDay) << c.what;
        EXPECT_EQ(due.Collectable, c.due.Collectable) << c.what;
    }
}

TEST_F(WalletTest, ANewAccountStartsWithItsWelcomeCoinsInTheLedger) {
    auto me = NewAccount("a");
    EXPECT_EQ(Balance(me), 1000);
    auto ledger = Ledger(me);
    ASSERT_EQ(ledger.size(), 1u);
    EXPECT_EQ(ledger[0].Cause, LedgerCause::Welcome);
    EXPECT_EQ(ledger[0].Change, 1000);
    EXPECT_EQ(ledger[0].BalanceAfter, 1000);
}

TEST_F(WalletTest, DailyRewardPaysEachDayOnceAndARepeatedRequestChangesNothing) {
    auto me = NewAccount("a");
    auto first = wallet.CollectDailyReward(me, "r1");
    ASSERT_TRUE(first.Ok());
    EXPECT_EQ(first.Value.Day, 1);
    EXPECT_EQ(first.Value.Coins.Change, 100);
    EXPECT_EQ(first.Value.Coins.Balance, 1100);

    auto again = wallet.CollectDailyReward(me, "r1");
    ASSERT_TRUE(again.Ok());
    EXPECT_TRUE(again.Value.Coins.Repeated);
    EXPECT_EQ(again.Value.Coins.Balance, 1100);
    EXPECT_EQ(CodeOf(wallet.CollectDailyReward(me, "r2")), BackendErrorCode::AlreadyDone);
    EXPECT_EQ(Balance(me), 1100);
    EXPECT_EQ(Ledger(me).size(), 2u);

    now += hours(25);
    auto second = wallet.CollectDailyReward(me, "r3");
    ASSERT_TRUE(second.Ok());
    EXPECT_EQ(second.Value.Day, 2);
    EXPECT_EQ(second.Value.Coins.Change, 150);
    now += hours(49);
    auto restart = wallet.GetDailyReward(me);
    ASSERT_TRUE(restart.Ok());
    EXPECT_EQ(restart.Value.Day, 1);
    EXPECT_TRUE(restart.Value.Collectable);
    EXPECT_EQ(Balance(me), 1250);
    EXPECT_EQ(Ledger(me)[0].Cause, LedgerCause::DailyReward);
    EXPECT_EQ(Ledger(me)[0].Reference, "day 2");
}

TEST_F(WalletTest, RewardedVideoPaysItsTokenOnceNoSoonerThanTheVideoAndAFewADay) {
    auto me = NewAccount("a");
    auto other = NewAccount("b");
    auto ticket = wallet.StartRewardedVideo(me, "s1");
    ASSERT_TRUE(ticket.Ok());
    const std::string token = ticket.Value.RewardToken;
    EXPECT_EQ(wallet.StartRewardedVideo(me, "s1").Value.RewardToken, token);  // a retried start

    now += seconds(4);
    EXPECT_EQ(CodeOf(wallet.CompleteRewardedVideo(me, token, "c1")), BackendErrorCode::TooEarly);
    now += seconds(1);
    EXPECT_EQ(CodeOf(wallet.CompleteRewardedVideo(other, token, "c1")), BackendErrorCode::NotFound);
    auto paid = wallet.CompleteRewardedVideo(me, token, "c1");
    ASSERT_TRUE(paid.Ok());
    EXPECT_EQ(paid.Value.Change, 300);
    EXPECT_EQ(paid.Value.Balance, 1300);
    EXPECT_TRUE(wallet.CompleteRewardedVideo(me, token, "c1").Value.Repeated);
    EXPECT_EQ(CodeOf(wallet.CompleteRewardedVideo(me, token, "c2")), BackendErrorCode::AlreadyDone);
    EXPECT_EQ(Balance(me), 1300);
    EXPECT_EQ(Balance(other), 1000);

    for (int i = 2; i <= 10; ++i) {
        auto next = wallet.StartRewardedVideo(me, "s" + std::to_string(i));
        ASSERT_TRUE(next.Ok());
        now += seconds(5);
        ASSERT_TRUE(wallet.CompleteRewardedVideo(me, next.Value.RewardToken,
                                                 "c" + std::to_string(i + 1))
                        .Ok());
    }
    EXPECT_EQ(CodeOf(wallet.StartRewardedVideo(me, "s11")), BackendErrorCode::LimitReached);
    EXPECT_EQ(Balance(me), 1000 + 10 * 300);
}

TEST_F(WalletTest, ACoinPackPaysTheCataloguesCoinsOncePerConfirmedPurchase) {
    auto me = NewAccount("a");
    EXPECT_EQ(CodeOf(wallet.BuyCoinPack(me, 99, "test-store:1", "p1")), BackendErrorCode::NotFound);
    EXPECT_EQ(CodeOf(wallet.BuyCoinPack(me, 2, "forged", "p1")), BackendErrorCode::PurchaseRefused);
    auto bought = wallet.BuyCoinPack(me, 2, "test-store:1", "p1");
    ASSERT_TRUE(bought.Ok());
    EXPECT_EQ(bought.Value.Change, 5000);
    EXPECT_TRUE(wallet.BuyCoinPack(me, 2, "test-store:1", "p1").Value.Repeated);
    EXPECT_EQ(CodeOf(wallet.BuyCoinPack(me, 2, "test-store:1", "p2")), BackendErrorCode::AlreadyDone);
    EXPECT_EQ(Balance(me), 6000);
    EXPECT_EQ(Ledger(me)[0].Reference, "product 2");
}

TEST_F(WalletTest, ARequestIdIsOneToSixtyFourPrintableCharacters) {
    auto me = NewAccount("a");
    for (const std::string& id : {std::string(), std::string(65, 'x'), std::string("a b")})
        EXPECT_EQ(CodeOf(wallet.CollectDailyReward(me, id)), BackendErrorCode::InvalidRequest);
    EXPECT_TRUE(wallet.CollectDailyReward(me, std::string(64, 'x')).Ok());
}

TEST_F(WalletTest, StakesAreHeldFromBothOrNeitherAndPaidOnceToTheWinner) {
    auto a = NewAccount("a");
    auto b = NewAccount("b");
    Fund(b, 400);
    // b cannot pay half of 1000: neither pays, and nothing is written.
    EXPECT_EQ(CodeOf(wallet.HoldStakes("m1", a, b, 1000)), BackendErrorCode::NotEnoughCoins);
    EXPECT_EQ(Balance(a), 1000);
    EXPECT_EQ(Ledger(a).size(), 1u);
    EXPECT_FALSE(store->FindHold("m1"));

    auto held = wallet.HoldStakes("m1", a, b, 800);
    ASSERT_TRUE(held.Ok());
    EXPECT_EQ(held.Value.BalanceA, 600);
    EXPECT_EQ(held.Value.BalanceB, 0);
    EXPECT_TRUE(wallet.HoldStakes("m1", a, b, 800).Value.Repeated);
    EXPECT_EQ(CodeOf(wallet.HoldStakes("m1", a, b, 200)), BackendErrorCode::AlreadyDone);
    // b's coins are in m1: a second match cannot take them again.
    EXPECT_EQ(CodeOf(wallet.HoldStakes("m2", a, b, 200)), BackendErrorCode::NotEnoughCoins);

    auto settled = wallet.Settle("m1", b, "no_moves");
    ASSERT_TRUE(settled.Ok());
    EXPECT_EQ(settled.Value.Paid, 800);
    EXPECT_EQ(Balance(a), 600);
    EXPECT_EQ(Balance(b), 800);
    EXPECT_TRUE(wallet.Settle("m1", b, "no_moves").Value.Repeated);
    EXPECT_EQ(CodeOf(wallet.Settle("m1", a, "forged")), BackendErrorCode::AlreadyDone);
    EXPECT_EQ(Balance(b), 800);
    EXPECT_EQ(Ledger(b)[0].Cause, LedgerCause::MatchWin);
    EXPECT_EQ(Ledger(b)[0].Reference, "m1");

    auto won = store->FindAccount(b)->Statistics;
    EXPECT_EQ(won["GamePlayed"], 1);
    EXPECT_EQ(won["GameWon"], 1);
    EXPECT_EQ(won["Experience"], 100);
    EXPECT_EQ(store->FindAccount(a)->Statistics["Experience"], -100);
}

TEST_F(WalletTest, ARatedMatchMovesBothPlayersRatingsOfItsVariantOnly) {
    auto a = NewAccount("a");
    auto b = NewAccount("b");
    ASSERT_TRUE(wallet.HoldStakes("r1", a, b, 100, "international").Ok());
    ASSERT_TRUE(wallet.Settle("r1", a, "no_moves").Ok());
    // Two new players (1500, RD 350): the published first-game swing is about 162 points.
    auto ratingOf = [&](const std::string& id, const std::string& rule) {
        auto statistics = store->FindAccount(id)->Statistics;
        auto it = statistics.find(RatingStatistic(rule));
        return it == statistics.end() ? std::optional<std::int32_t>() : it->second;
    };
    const auto winner = ratingOf(a, "international");
    const auto loser = ratingOf(b, "international");
    ASSERT_TRUE(winner && loser);
    EXPECT_NEAR(*winner, 1662, 1);
    EXPECT_NEAR(*loser, 1338, 1);
    EXPECT_FALSE(ratingOf(a, "american"));
    // A draw against a lower rating costs the stronger player.
    ASSERT_TRUE(wallet.HoldStakes("r2", a, b, 100, "international").Ok());
    ASSERT_TRUE(wallet.Settle("r2", "", "draw").Ok());
    EXPECT_LT(*ratingOf(a, "international"), *winner);
    EXPECT_GT(*ratingOf(b, "international"), *loser);
    // An unrated hold (no variant) rates nobody; a free one (stake 0) writes no ledger rows.
    const auto rows = Ledger(a).size();
    ASSERT_TRUE(wallet.HoldStakes("r3", a, b, 0).Ok());
    const auto before = ratingOf(a, "international");
    ASSERT_TRUE(wallet.Settle("r3", a, "no_moves").Ok());
    EXPECT_EQ(ratingOf(a, "international"), before);
    EXPECT_EQ(Ledger(a).size(), rows);
    EXPECT_EQ(store->FindAccount(a)->Statistics["GameWon"], 2);
}

TEST_F(WalletTest, ADrawReturnsEachHalfAndARestartRefundsOpenHoldsOnly) {
    auto a = NewAccount("a");
    auto b = NewAccount("b");
    auto c = NewAccount("c");
    ASSERT_TRUE(wallet.HoldStakes("draw", a, b, 200).Ok());
    ASSERT_TRUE(wallet.HoldStakes("open", a, c, 500).Ok());
    ASSERT_TRUE(wallet.HoldStakes("done", b, c, 100).Ok());
    ASSERT_TRUE(wallet.Settle("done", c, "resigned").Ok());
    auto draw = wallet.Settle("draw", "", "draw");
    ASSERT_TRUE(draw.Ok());
    EXPECT_EQ(draw.Value.Paid, 100);
    EXPECT_EQ(CodeOf(wallet.Settle("draw", c, "x")), BackendErrorCode::InvalidRequest);

    auto refunded = wallet.RefundOpenHolds("server_restart");
    ASSERT_EQ(refunded.size(), 1u);
    EXPECT_EQ(refunded[0].MatchId, "open");
    EXPECT_EQ(refunded[0].EachGot, 250);
    EXPECT_TRUE(wallet.RefundOpenHolds("server_restart").empty());
    EXPECT_EQ(Balance(a), 1000);
    EXPECT_EQ(Balance(b), 950);
    EXPECT_EQ(Balance(c), 1050);
    EXPECT_EQ(Ledger(c)[0].Cause, LedgerCause::StakeRefund);
    EXPECT_EQ(CodeOf(wallet.Settle("open", a, "late")), BackendErrorCode::AlreadyDone);
}

TEST_F(WalletTest, AComputerMatchPaysAReplayedWinWithinTheDaysCap) {
    auto me = NewAccount("a");
    Fund(me, 100000);
    const Rule& rule = *Rules::Default().Find("american");
    auto game = TestSupport::FindDecisiveGame(rule, /*whiteWins=*/true);
    ASSERT_FALSE(game.Moves.empty());

    EXPECT_EQ(CodeOf(wallet.OpenComputerMatch(me, "american", 123, "o1")),
              BackendErrorCode::InvalidRequest);
    EXPECT_EQ(CodeOf(wallet.OpenComputerMatch(me, "chess", 100, "o1")), BackendErrorCode::NotFound);
    auto opened = wallet.OpenComputerMatch(me, "american", 10000, "o1");
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(opened.Value.Coins.Balance, 95000);
    EXPECT_EQ(wallet.OpenComputerMatch(me, "american", 10000, "o1").Value.MatchId,
              opened.Value.MatchId);
    EXPECT_EQ(Balance(me), 95000);

    // A list with one illegal move, a win claimed by the side that lost, and a game cut short
    // are refused, and the match stays open.
    ComputerMatchResult result{opened.Value.MatchId, ClaimedOutcome::Won, true, game.Moves};
    auto illegal = result;
    illegal.Moves[4] = "1-32";
    EXPECT_EQ(CodeOf(wallet.FinishComputerMatch(me, illegal)), BackendErrorCode::ResultRefused);
    auto wrongSide = result;
    wrongSide.PlayerIsWhite = false;
    EXPECT_EQ(CodeOf(wallet.FinishComputerMatch(me, wrongSide)), BackendErrorCode::ResultRefused);
    auto cutShort = result;
    cutShort.Moves.resize(cutShort.Moves.size() - 2);
    EXPECT_EQ(CodeOf(wallet.FinishComputerMatch(me, cutShort)), BackendErrorCode::ResultRefused);
    EXPECT_EQ(Balance(me), 95000);

    auto won = wallet.FinishComputerMatch(me, result);
    ASSERT_TRUE(won.Ok());
    EXPECT_EQ(won.Value.Paid, 10000);
    EXPECT_EQ(Balance(me), 105000);
    EXPECT_TRUE(wallet.FinishComputerMatch(me, result).Value.Repeated);
    EXPECT_EQ(Balance(me), 105000);

    // Each win gains the other half, 5000; the day's cap of 20000 is reached by the fourth,
    // and the fifth only gives the player's own half back.
    for (const std::int64_t expected : {10000, 10000, 10000, 5000}) {
        auto next = wallet.OpenComputerMatch(me, "american", 10000,
                                             "o" + std::to_string(Balance(me)));
        ASSERT_TRUE(next.Ok());
        auto paid = wallet.FinishComputerMatch(
            me, {next.Value.MatchId, ClaimedOutcome::Won, true, game.Moves});
        ASSERT_TRUE(paid.Ok());
        EXPECT_EQ(paid.Value.Paid, expected);
    }
    EXPECT_EQ(Balance(me), 100000 + 20000);
    EXPECT_EQ(store->FindAccount(me)->Statistics["GameWon"], 5);
}

TEST_F(WalletTest, ALostComputerMatchKeepsTheStakeAndCountsTheGame) {
    auto me = NewAccount("a");
    auto opened = wallet.OpenComputerMatch(me, "international", 500, "o1");
    ASSERT_TRUE(opened.Ok());
    auto lost = wallet.FinishComputerMatch(me, {opened.Value.MatchId, ClaimedOutcome::Lost, false,
                                                {"32-28"}});
    ASSERT_TRUE(lost.Ok());
    EXPECT_EQ(lost.Value.Paid, 0);
    EXPECT_EQ(Balance(me), 750);
    auto stats = store->FindAccount(me)->Statistics;
    EXPECT_EQ(stats["GamePlayed"], 1);
    EXPECT_EQ(stats["Experience"], -100);
    // Another account cannot end it, nor can the same one claim a win after the loss.
    auto other = NewAccount("b");
    EXPECT_EQ(CodeOf(wallet.FinishComputerMatch(other, {opened.Value.MatchId, ClaimedOutcome::Lost,
                                                        false, {}})),
              BackendErrorCode::NotFound);
    EXPECT_EQ(CodeOf(wallet.FinishComputerMatch(me, {opened.Value.MatchId, ClaimedOutcome::Won,
                                                     false, {}})),
              BackendErrorCode::AlreadyDone);
}

TEST_F(WalletTest, ClientWritesOfCoinsAndTheMatchStatisticsAreRefusedAndChangeNothing) {
    auto login = accounts.LoginWithDevice({"draughts", "a", true});
    const std::string ticket = login.Value.SessionTicket;
    auto coins = accounts.UpdateUserData(ticket, {{"Coins", "999999"}, {"Theme", "olive"}});
    EXPECT_EQ(CodeOf(coins), BackendErrorCode::ServerOwned);
    for (const char* statistic : {"Experience", "GamePlayed", "GameWon", "Rating_international"})
        EXPECT_EQ(CodeOf(accounts.UpdateStatistics(ticket, {{"Streak", 3}, {statistic, 5}})),
                  BackendErrorCode::ServerOwned)
            << statistic;
    auto stored = store->FindAccount(login.Value.AccountId);
    EXPECT_FALSE(stored->UserData.count("Theme"));
    EXPECT_TRUE(stored->Statistics.empty());
    // Other keys stay the client's; "Coins" reads as the balance.
    EXPECT_TRUE(accounts.UpdateUserData(ticket, {{"Theme", "olive"}}).Ok());
    EXPECT_TRUE(accounts.UpdateStatistics(ticket, {{"Streak", 3}}).Ok());
    auto data = accounts.GetUserData(ticket, {login.Value.AccountId, {}});
    EXPECT_EQ(data.Value.at("Coins"), "1000");
    EXPECT_EQ(data.Value.at("Theme"), "olive");
}

}  // namespace

namespace {

// The first random game (seeds 1, 2, ...) that the variant's draw rules end drawn, in the
// notation the game sends; empty when none of the first 300 seeds reaches one.
std::vector<std::string> FindDrawnGame(const Rule& rule) {
    const Search::Variant variant(rule);
    Search::MoveList moves;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        Search::Position position = Search::StartPosition(variant);
        std::vector<std::string> game;
        std::vector<DrawPosition> history = {DrawPosition::Of(Search::ToBoard(variant, position),
                                                              Search::ToUnitType(position.toMove))};
        for (int ply = 0; ply < 600; ++ply) {
            Search::GenerateMoves(variant, position, moves);
            if (moves.empty()) break;
            const auto& move = moves[random() % moves.size()];
            game.push_back(Search::MoveText(variant, move));
            position = Search::Play(variant, position, move);
            history.push_back(DrawPosition::Of(Search::ToBoard(variant, position),
                                               Search::ToUnitType(position.toMove)));
            if (JudgeDraw(rule.Draw(), history) != DrawReason::None) return game;
        }
    }
    return {};
}

}  // namespace

TEST_F(WalletTest, AComputerMatchDrawnByTheRulesGivesTheHalfBackAndAClaimedDrawMustReplayAsOne) {
    auto me = NewAccount("a");
    const Rule& rule = *Rules::Default().Find("international");
    const std::vector<std::string> drawn = FindDrawnGame(rule);
    ASSERT_FALSE(drawn.empty()) << "no random International game ended drawn";
    auto opened = wallet.OpenComputerMatch(me, "international", 500, "o1");
    ASSERT_TRUE(opened.Ok());
    EXPECT_EQ(Balance(me), 750);
    // The same game one move short is not drawn yet: refused, the match stays open.
    std::vector<std::string> shortOfIt(drawn.begin(), drawn.end() - 1);
    EXPECT_EQ(CodeOf(wallet.FinishComputerMatch(
                  me, {opened.Value.MatchId, ClaimedOutcome::Drawn, false, shortOfIt})),
              BackendErrorCode::ResultRefused);
    auto answer =
        wallet.FinishComputerMatch(me, {opened.Value.MatchId, ClaimedOutcome::Drawn, false, drawn});
    ASSERT_TRUE(answer.Ok());
    EXPECT_EQ(answer.Value.Paid, 250);
    EXPECT_EQ(Balance(me), 1000);
    auto stats = store->FindAccount(me)->Statistics;
    EXPECT_EQ(stats["GamePlayed"], 1);
    EXPECT_EQ(stats["GameDrawn"], 1);
    EXPECT_EQ(stats["Experience"], 0);
    EXPECT_EQ(Ledger(me)[0].Cause, LedgerCause::MatchDraw);
    auto again =
        wallet.FinishComputerMatch(me, {opened.Value.MatchId, ClaimedOutcome::Drawn, false, drawn});
    ASSERT_TRUE(again.Ok());
    EXPECT_TRUE(again.Value.Repeated);
    EXPECT_EQ(again.Value.Outcome, ClaimedOutcome::Drawn);
}
