// The drawn board: square colours, pieces with their rim, the highlight and the king's crown,
// read back from frames of the headless back end. With BOARD_SCREENSHOT_DIR set, the frames
// of the start positions are also written there as board-8.png, board-10.png, board-12.png.
#include <cmath>
#include <cstdlib>

#include "board_fixture.h"
#include "platform/render/palette.h"

namespace BoardTests {
namespace {

class BoardDrawingTest : public BoardTest {
protected:
    // A point of the square at (dx, dy) of its size from the centre (y up), on screen.
    Vec2 OnSquare(Handle<IBox> box, float dx, float dy) {
        Vec2 centre = ScreenPointOf(box);
        float px = box->Size().x * Engine::Camera::Main()->PixelsPerUnit();
        return {centre.x + dx * px, centre.y - dy * px};
    }
};

TEST_F(BoardDrawingTest, TheStartPositionIsDrawnWithHighlightAndKingAtEveryBoardSize) {
    MakeCamera();
    auto data = RepositoryTheme("walnut");
    const char* shots = std::getenv("BOARD_SCREENSHOT_DIR");
    for (int n : {8, 10, 12}) {
        SCOPED_TRACE("board " + std::to_string(n));
        Handle<Game::Theme> theme = MakeBoard(n, data);
        Handle<CheckerBoard> board = theme->Board();
        PlaceStartPosition(theme);
        Array2D<Handle<IBox>> boxes = board->Boxes();

        // A selected Black pawn's two targets, a White king, and a capture of each colour
        // already parked in the trays.
        // The first empty row: its dark squares are those with x of the row's parity.
        const int row = n / 2 - 1, first = row % 2;
        Handle<IBox> target = boxes(first + 2, row);
        Handle<IBox> otherTarget = boxes(first + 4, row);
        target->SetHighlighted(true);
        otherTarget->SetHighlighted(true);
        Handle<IBox> kingSquare = boxes(n - 1, n - 1);
        Handle<IUnit> king = kingSquare->Unit();
        ASSERT_TRUE(king);
        ASSERT_EQ(king->UnitType(), UnitType::White);
        bool crowned = false;
        king->SetCrown([&] { crowned = true; });
        ASSERT_TRUE(crowned);
        for (UnitType side : {UnitType::Black, UnitType::White}) {
            for (int k = 0; k < 3; ++k) {
                Handle<Game::Unit> captured = theme->Unit()->CreatePiece("captured");
                captured->SetUnitType(side);
                captured->SetSize(board->UnitSize());
                board->HoldTheUnitTo(captured, board->GetFreeHolder(side));
            }
        }

        if (shots)
            backend->RequestScreenshot(std::string(shots) + "/board-" + std::to_string(n) + ".png");
        DrawOneFrame();

        const Engine::Color dark = data->Squares[0].Colour, light = data->Squares[1].Colour;
        // Empty squares show their own colour right to their corners.
        Handle<IBox> emptyDark = boxes(first + 6, row);
        Handle<IBox> emptyLight = boxes(first + 1, row);
        ASSERT_FALSE(emptyDark->Unit());
        ASSERT_EQ(emptyDark->BoxType(), BoxType::Black);
        ASSERT_EQ(target->BoxType(), BoxType::Black);
        EXPECT_TRUE(Near(Pixel(OnSquare(emptyDark, 0, 0)), dark));
        EXPECT_TRUE(Near(Pixel(OnSquare(emptyDark, 0.45f, 0.45f)), dark));
        EXPECT_TRUE(Near(Pixel(OnSquare(emptyLight, -0.45f, -0.45f)), light));

        // A pawn: its fill inside, its rim near the edge, the square's colour in the corners.
        Handle<IBox> blackPawn = boxes(0, 0);
        Handle<IBox> whitePawn = boxes(n - 2, n - 2);
        float r = data->PieceScale * 0.5f;
        EXPECT_TRUE(
            Near(Pixel(OnSquare(blackPawn, 0.2f * r, -0.2f * r)), data->Pieces[0].Fill, 12));
        EXPECT_TRUE(
            Near(Pixel(OnSquare(whitePawn, 0.2f * r, -0.2f * r)), data->Pieces[1].Fill, 12));
        EXPECT_TRUE(Near(Pixel(OnSquare(whitePawn, 0.95f * r, 0)), data->Pieces[1].Rim, 20));
        EXPECT_TRUE(Near(Pixel(OnSquare(whitePawn, -0.47f, 0.47f)), dark));

        // The highlighted target: the green overlay on the dark square, the dot at its centre.
        Engine::Color overlaid = Blend(dark, data->Highlight);
        EXPECT_TRUE(Near(Pixel(OnSquare(target, -0.4f, 0.4f)), overlaid));
        Engine::Color dot = Pixel(OnSquare(target, 0, 0));
        EXPECT_GT(dot.g, overlaid.g + 10) << "no dot on the tap target";
        EXPECT_GT(dot.g, dot.r + 40);

        // The king wears a gold crown: gold in its middle where the pawn shows its fill.
        Engine::Color crown = Pixel(OnSquare(kingSquare, 0, 0.1f * r));
        EXPECT_GT(crown.r, 180);
        EXPECT_GT(crown.r, crown.b + 80) << "no gold crown on the king";

        SceneObject::Destroy(theme->SceneObjectHandle());
        Frames(1);
    }
    if (shots) {
        for (const std::string& failed : backend->Screenshots().Failed())
            ADD_FAILURE() << "screenshot not written: " << failed;
    }
}

TEST_F(BoardDrawingTest, EveryRepositoryThemeDrawsItsSquaresAndPieces) {
    MakeCamera();
    const char* shots = std::getenv("BOARD_SCREENSHOT_DIR");
    for (const auto& data : Content::LoadThemes()) {
        SCOPED_TRACE(data->Id);
        Handle<Game::Theme> theme = MakeBoard(8, data);
        PlaceStartPosition(theme);
        if (shots)
            backend->RequestScreenshot(std::string(shots) + "/board-theme-" + data->Id + ".png");
        DrawOneFrame();
        Array2D<Handle<IBox>> boxes = theme->Board()->Boxes();
        // A square with a picture shows the picture, not the bare colour behind it.
        Engine::Color light = Pixel(OnSquare(boxes(1, 4), 0.3f, 0.3f));
        if (data->Squares[1].Picture.empty())
            EXPECT_TRUE(Near(light, data->Squares[1].Colour));
        else
            EXPECT_TRUE(Near(light, data->Squares[1].Colour, 40));
        float r = data->PieceScale * 0.5f;
        EXPECT_TRUE(
            Near(Pixel(OnSquare(boxes(2, 0), 0.2f * r, -0.2f * r)), data->Pieces[0].Fill, 12));
        EXPECT_TRUE(
            Near(Pixel(OnSquare(boxes(3, 7), 0.2f * r, -0.2f * r)), data->Pieces[1].Fill, 12));
        SceneObject::Destroy(theme->SceneObjectHandle());
        Frames(1);
    }
}

TEST_F(BoardDrawingTest, ATurnedBoardDrawsItsPiecesAndCrownsUpright) {
    MakeCamera();
    auto data = RepositoryTheme("walnut");
    Handle<Game::Theme> theme = MakeBoard(8, data);
    PlaceStartPosition(theme);
    Handle<IBox> kingSquare = theme->Board()->Boxes()(7, 7);
    kingSquare->Unit()->SetCrown(nullptr);
    float r = data->PieceScale * 0.5f;

    DrawOneFrame();
    Engine::Color upright = Pixel(OnSquare(kingSquare, 0, 0.25f * r));
    theme->Board()->transform().localRotation = 180;
    DrawOneFrame();
    // The same point of the crown, now that the square is at the other end of the screen.
    Engine::Color turned = Pixel(OnSquare(kingSquare, 0, 0.25f * r));
    EXPECT_TRUE(Near(turned, upright, 12));
}

}  // namespace
}  // namespace BoardTests
