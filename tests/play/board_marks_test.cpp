// What the match screen marks on the board: the last move's start and end squares until
// the next move, and a player's hint for a moment.
#include "board/box.h"
#include "level_fixture.h"

namespace LevelTests {
namespace {

class BoardMarksTest : public LevelTest {
protected:
    std::vector<VecInt> Marked() const {
        std::vector<VecInt> marked;
        for (const auto& box : level->Board()->BoxesEnumerable())
            if (auto square = Engine::HandleCast<Game::Box>(box);
                square && square->LastMoveMarked())
                marked.push_back(box->Coordinate());
        return marked;
    }
    static std::vector<VecInt> Ends(const MoveRequestPtr& request) {
        std::vector<VecInt> ends{request->Moves.front().StartBox->Coordinate(),
                                 request->Moves.back().EndBox->Coordinate()};
        std::sort(ends.begin(), ends.end(),
                  [](VecInt a, VecInt b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
        return ends;
    }
};

TEST_F(BoardMarksTest, TheLastMoveStaysMarkedUntilTheNextOne) {
    StartMatch(LocalMatchMode::VsComputer);
    std::vector<MoveRequestPtr> moves;
    for (const Handle<IPlayer>& player : {level->MyPlayer(), level->OpponentPlayer()})
        player->OnPlayerRequestAcceptedToMove().Add(
            [&](Handle<IPlayer>, MoveRequestPtr request) { moves.push_back(request); });
    Seconds(LevelManager::START_DELAY + 0.25);  // the turn comes after the adapter's delay
    EXPECT_TRUE(Marked().empty()) << "nothing before the first move";

    ASSERT_TRUE(TapRandomMove(*Me()));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Marked(), Ends(moves[0]));
    Seconds(4);  // the computer answers
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(Marked(), Ends(moves[1])) << "the computer's move replaces the player's";
    Seconds(5);
    EXPECT_EQ(Marked(), Ends(moves[1])) << "and stays while the player thinks";
}

TEST_F(BoardMarksTest, APlayersHintShowsForAMomentOnTheMatchScreen) {
    StartMatch(LocalMatchMode::VsPlayer);
    Seconds(LevelManager::START_DELAY + 0.05);
    Handle<GamePlayPanel> panel = level->UIManager()->GamePlayPanel();
    EXPECT_EQ(panel->ShownHint(), "");
    Me()->Hint.Invoke(Game::Player::MUST_CAPTURE_HINT);
    EXPECT_EQ(panel->ShownHint(), Game::Player::MUST_CAPTURE_HINT);
    Seconds(GamePlayPanel::HINT_SECONDS + 0.1);
    EXPECT_EQ(panel->ShownHint(), "");
}

TEST_F(BoardMarksTest, TheOfflinePlayerHasOneFaceInTheMenuAndInEveryMatch) {
    for (int match = 0; match < 3; ++match) {
        StartMatch(match == 1 ? LocalMatchMode::VsPlayer : LocalMatchMode::VsComputer);
        Handle<GamePlayPanel> panel = level->UIManager()->GamePlayPanel();
        EXPECT_EQ(panel->PlayerAvatar()->MViewModel().ImageUrl, account->AvatarUrl());
        EXPECT_EQ(account->AvatarUrl(), Auth::AuthManager::OFFLINE_AVATAR_URL);
        EXPECT_NE(panel->OpponentAvatar()->MViewModel().ImageUrl, account->AvatarUrl());
    }
}

}  // namespace
}  // namespace LevelTests
