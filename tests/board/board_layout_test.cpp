// Where the board puts its squares, in which order it stores them, and how Refresh keeps,
// makes and drops squares.
#include <algorithm>
#include <set>

#include "board_fixture.h"

namespace BoardTests {
namespace {

class BoardLayoutTest : public BoardTest {};

TEST_F(BoardLayoutTest, SquaresAreLaidOutAndStoredColumnMajorForEveryBoardSize) {
    for (int n : {8, 10, 12}) {
        SCOPED_TRACE("board " + std::to_string(n));
        Handle<Game::Theme> theme = MakeBoard(n);  // 8 by 8 world units
        Handle<CheckerBoard> board = theme->Board();
        const float side = 8.0f / float(n);

        EXPECT_EQ(board->BoardSize(), VecInt(n, n));
        EXPECT_FLOAT_EQ(board->UnitSize().x, side);
        EXPECT_FLOAT_EQ(board->UnitSize().y, side);

        std::vector<Handle<IBox>> stored = board->BoxesEnumerable();
        ASSERT_EQ(stored.size(), std::size_t(n * n));
        Array2D<Handle<IBox>> grid = board->Boxes();
        std::set<IBox*> distinct;
        for (int x = 0; x < n; ++x) {
            for (int y = 0; y < n; ++y) {
                Handle<IBox> box = stored[std::size_t(x * n + y)];
                ASSERT_TRUE(box);
                distinct.insert(box.Get());
                EXPECT_EQ(grid(x, y), box);  // the same object, not a copy
                EXPECT_EQ(box->Coordinate(), VecInt(x, y));
                EXPECT_EQ(box->BoxType(), (x + y) % 2 == 0 ? BoxType::Black : BoxType::White);
                Vec2 at = box->SceneTransform().Position().xy();
                EXPECT_NEAR(at.x, -4 + side * (x + 0.5f), 1e-4);
                EXPECT_NEAR(at.y, -4 + side * (y + 0.5f), 1e-4);
                EXPECT_FLOAT_EQ(box->Size().x, side);
                EXPECT_FLOAT_EQ(box->Size().y, side);
                EXPECT_FALSE(box->Highlighted());
                EXPECT_FALSE(box->Unit());
            }
        }
        EXPECT_EQ(distinct.size(), std::size_t(n * n));
        SceneObject::Destroy(theme->SceneObjectHandle());
        Frames(1);
    }
}

TEST_F(BoardLayoutTest, BoardPositionsAreTheSquareCentresInTheBoardsOwnPlane) {
    Handle<CheckerBoard> board = MakeBoard(8)->Board();
    // Turning and moving the board on screen changes where the squares are in the world,
    // not their positions in the board's plane.
    board->transform().localRotation = 180;
    board->transform().localPosition = {1, 2, 0};
    Array2D<Vec2> positions = board->BoardPositions();
    ASSERT_EQ(positions.Width(), 8);
    ASSERT_EQ(positions.Height(), 8);
    struct Case {
        int x, y;
        Vec2 centre;
    } cases[] = {
        {0, 0, {-3.5f, -3.5f}}, {7, 7, {3.5f, 3.5f}}, {7, 0, {3.5f, -3.5f}}, {2, 5, {-1.5f, 1.5f}}};
    for (const Case& c : cases) {
        EXPECT_NEAR(positions(c.x, c.y).x, c.centre.x, 1e-5);
        EXPECT_NEAR(positions(c.x, c.y).y, c.centre.y, 1e-5);
        EXPECT_EQ(board->GetPositionForCoordinate(c.x, c.y), positions(c.x, c.y));
    }
}

TEST_F(BoardLayoutTest, RefreshOnATurnedBoardPlacesSquaresThroughTheBoardsTransform) {
    model = std::make_unique<Model::Theme>(MakeThemeData());
    Handle<CheckerBoard> board = model->Instantiate()->Board();
    board->transform().localRotation = 180;
    board->transform().localPosition = {1, 2, 0};
    board->Init();
    Vec2 corner = board->BoxAt({0, 0})->transform().Position().xy();
    EXPECT_NEAR(corner.x, 1 + 3.5f, 1e-4);  // (-3.5, -3.5) turned half round, then moved
    EXPECT_NEAR(corner.y, 2 + 3.5f, 1e-4);
    EXPECT_EQ(board->BoxAt({0, 0})->Coordinate(), VecInt(0, 0));
}

TEST_F(BoardLayoutTest, ABoardThatIsNotSquareStillFindsEverySquareAtItsCoordinate) {
    model = std::make_unique<Model::Theme>(MakeThemeData({6, 10}));
    Handle<CheckerBoard> board = model->Instantiate()->Board();
    board->SetBoardSize({3, 5});
    board->Init();
    Array2D<Handle<IBox>> grid = board->Boxes();
    std::vector<Handle<IBox>> stored = board->BoxesEnumerable();
    ASSERT_EQ(stored.size(), 15u);
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 5; ++y) {
            EXPECT_EQ(grid(x, y)->Coordinate(), VecInt(x, y));
            EXPECT_EQ(stored[std::size_t(x * 5 + y)], grid(x, y));
            Vec2 at = grid(x, y)->SceneTransform().Position().xy();
            EXPECT_NEAR(at.x, -3 + 2 * (x + 0.5f), 1e-4);
            EXPECT_NEAR(at.y, -5 + 2 * (y + 0.5f), 1e-4);
        }
    }
}

TEST_F(BoardLayoutTest, AZeroBoardSizeGivesAFiniteSquareSizeAndNoSquares) {
    model = std::make_unique<Model::Theme>(MakeThemeData({8, 8}));
    Handle<CheckerBoard> board = model->Instantiate()->Board();
    board->SetBoardSize({0, 4});
    board->Init();
    EXPECT_FLOAT_EQ(board->UnitSize().x, 8);  // divided by 1, not 0
    EXPECT_FLOAT_EQ(board->UnitSize().y, 2);
    EXPECT_TRUE(board->BoxesEnumerable().empty());
    EXPECT_EQ(board->Boxes().Width(), 0);
}

TEST_F(BoardLayoutTest, RefreshKeepsTheFirstSquaresAndMakesOrDestroysTheRest) {
    struct Case {
        int existing;
        int destroyed;
    } cases[] = {{100, 36}, {10, 0}, {64, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.existing) + " squares before");
        model = std::make_unique<Model::Theme>(MakeThemeData());
        Handle<Game::Theme> theme = model->Instantiate();
        Handle<CheckerBoard> board = theme->Board();
        board->SetBoardSize({c.existing, 1});
        board->Refresh();
        std::vector<Handle<Game::Box>> before = board->BoxList();
        ASSERT_EQ(before.size(), std::size_t(c.existing));

        board->SetBoardSize({8, 8});
        board->Refresh();
        std::vector<Handle<Game::Box>> after = board->BoxList();
        ASSERT_EQ(after.size(), 64u);
        for (int k = 0; k < std::min(c.existing, 64); ++k) EXPECT_EQ(after[k], before[k]);
        Frames(1);  // destruction happens at the end of the frame
        int gone = 0;
        for (const auto& box : before) gone += box ? 0 : 1;
        EXPECT_EQ(gone, c.destroyed);
        EXPECT_EQ(board->BoxContainer()->Children().size(), 64u);
        for (const auto& box : after) EXPECT_TRUE(box);
        SceneObject::Destroy(theme->SceneObjectHandle());
        Frames(1);
    }
}

TEST_F(BoardLayoutTest, InitLaysTheBoardOutOnlyOnce) {
    Handle<CheckerBoard> board = MakeBoard(8)->Board();
    EXPECT_TRUE(board->Initialized());
    board->SetBoardSize({10, 10});
    board->Init();
    EXPECT_EQ(board->BoxesEnumerable().size(), 64u);
    board->Refresh();  // an explicit refresh does take the new size
    EXPECT_EQ(board->BoxesEnumerable().size(), 100u);
}

}  // namespace
}  // namespace BoardTests
