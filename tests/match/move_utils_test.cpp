// The squares strictly between a step's start and end, in all four diagonal directions.
#include "match/move_utils.h"
#include "players_fixture.h"

namespace PlayersTests {
namespace {

class MoveUtilsTest : public PlayersTest {};

TEST_F(MoveUtilsTest, GetMiddleBoxesWalksFromTheStartTowardTheEndOnTheStepsDiagonal) {
    trays = SceneObject::Create("board")->AddComponent<TrayBoard>(8);
    board = trays;
    trays->Build();
    struct Case {
        VecInt from, to;
        std::vector<VecInt> middle;
    };
    const std::vector<Case> cases{
        {{2, 2}, {5, 5}, {{3, 3}, {4, 4}}},
        {{5, 5}, {2, 2}, {{4, 4}, {3, 3}}},
        {{2, 5}, {5, 2}, {{3, 4}, {4, 3}}},
        {{5, 2}, {2, 5}, {{4, 3}, {3, 4}}},
        {{0, 0}, {7, 7}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}},
        {{3, 3}, {4, 4}, {}},  // neighbours: nothing between
    };
    for (const Case& c : cases) {
        const Move step{board->BoxAt(c.from), board->BoxAt(c.to), {}};
        std::vector<VecInt> middle;
        for (const auto& box : MoveUtils::GetMiddleBoxes(step, *board)) {
            ASSERT_TRUE(box);
            middle.push_back(box->Coordinate());
        }
        EXPECT_EQ(middle, c.middle)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
    EXPECT_TRUE(MoveUtils::GetMiddleBoxes(Move{}, *board).empty()) << "a step without squares";
}

}  // namespace
}  // namespace PlayersTests
