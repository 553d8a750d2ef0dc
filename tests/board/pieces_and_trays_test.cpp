// Pieces (side, crown, size, the square they listen to) and the trays of captured pieces,
// which a takeback empties again.
#include <algorithm>
#include <cmath>
#include <set>

#include "board_fixture.h"
#include "platform/services/errors.h"

namespace BoardTests {
namespace {

class PiecesTest : public BoardTest {
protected:
    void SetUp() override {
        theme = MakeBoard(8);
        board = theme->Board();
    }
    Handle<Game::Unit> NewPiece(const std::string& id) { return theme->Unit()->CreatePiece(id); }

    Handle<Game::Theme> theme;
    Handle<CheckerBoard> board;
};

TEST_F(PiecesTest, TheTemplateMakesInitialisedBlackPawnsUnderTheBoard) {
    Handle<IUnit> made = theme->Unit()->CreateUnit("2,3");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Id(), "2,3");
    auto unit = Engine::HandleCast<Game::Unit>(made);
    ASSERT_TRUE(unit);
    EXPECT_TRUE(unit->Initialized());
    unit->Init({"9,9"});  // a second Init changes nothing
    EXPECT_EQ(made->Id(), "2,3");
    EXPECT_EQ(made->UnitType(), UnitType::Black);
    EXPECT_FALSE(made->Crowned());
    // Under the board, so pieces turn with it.
    EXPECT_EQ(made->SceneNode()->Parent()->Parent(), board->SceneObjectHandle());
    EXPECT_NE(theme->Unit()->CreateUnit("2,3").Get(), made.Get());  // a new object each time
}

TEST_F(PiecesTest, SideAndCrownAreReadBackFromTheShownLooks) {
    Handle<Game::Unit> unit = NewPiece("0,0");
    auto shown = [&](const char* name) {
        return unit->sceneObject().FindChild(name, false)->ActiveSelf();
    };
    unit->SetUnitType(UnitType::White);
    EXPECT_EQ(unit->UnitType(), UnitType::White);
    EXPECT_FALSE(shown("Black"));
    EXPECT_TRUE(shown("White"));

    int calls = 0;
    unit->SetCrown([&] { ++calls; });
    EXPECT_EQ(calls, 1);  // at once: there is no crowning animation
    EXPECT_TRUE(unit->Crowned());
    EXPECT_TRUE(shown("WhiteCrown"));
    EXPECT_FALSE(shown("BlackCrown"));
    unit->SetCrown(nullptr);  // an empty callback is allowed
    EXPECT_TRUE(unit->Crowned());

    // A king whose side is set again stays a king and wears its own side's crown.
    unit->SetUnitType(UnitType::Black);
    EXPECT_TRUE(unit->Crowned());
    EXPECT_TRUE(shown("BlackCrown"));
    EXPECT_FALSE(shown("WhiteCrown"));
    unit->SetCrowned(false);
    EXPECT_FALSE(unit->Crowned());
}

TEST_F(PiecesTest, ASquareGivesItsSizeToThePieceSetOnIt) {
    Handle<Game::Box> box = board->BoxAt({3, 3});
    Handle<Game::Unit> unit = NewPiece("3,3");
    EXPECT_EQ(unit->Size(), Vec2(1, 1));
    box->SetUnit(unit);
    EXPECT_EQ(unit->Size(), board->UnitSize());
    EXPECT_EQ(box->Unit(), Handle<IUnit>(unit));
    box->SetUnit({});
    EXPECT_FALSE(box->Unit());
}

TEST_F(PiecesTest, APieceListensToTheSquareItStandsOnOnlyOnce) {
    Handle<Game::Box> first = board->BoxAt({1, 1});
    Handle<Game::Box> second = board->BoxAt({2, 2});
    Handle<Game::Unit> unit = NewPiece("1,1");
    std::vector<IUnit*> tapped;
    unit->Clicked().Add([&](Handle<IUnit> u) { tapped.push_back(u.Get()); });

    unit->SetBox(first);
    unit->SetBox(first);  // the same square again adds no second listener
    EXPECT_EQ(first->Clicked().Count(), 1u);
    first->OnPointerDown();
    EXPECT_EQ(tapped, std::vector<IUnit*>{unit.Get()});

    unit->SetBox(second);  // moving on stops listening to the old square
    EXPECT_EQ(first->Clicked().Count(), 0u);
    first->OnPointerDown();
    EXPECT_EQ(tapped.size(), 1u);
    second->OnPointerDown();
    EXPECT_EQ(tapped.size(), 2u);
    EXPECT_EQ(unit->Box(), Handle<IBox>(second));

    SceneObject::Destroy(unit->SceneObjectHandle());
    Frames(1);
    EXPECT_EQ(second->Clicked().Count(), 0u);  // a destroyed piece leaves no listener behind
}

TEST_F(PiecesTest, HighlightIsShownAndHiddenOnTheSquare) {
    Handle<Game::Box> box = board->BoxAt({4, 2});
    Handle<SceneObject> highlight = box->sceneObject().FindChild("Highlight", false);
    ASSERT_TRUE(highlight);
    box->SetHighlighted(true);
    EXPECT_TRUE(box->Highlighted());
    EXPECT_TRUE(highlight->ActiveSelf());
    box->SetHighlighted(false);
    EXPECT_FALSE(box->Highlighted());
    EXPECT_FALSE(highlight->ActiveSelf());
    // A square's colour can be set either way and is read back.
    box->SetBoxType(BoxType::Black);
    EXPECT_EQ(box->BoxType(), BoxType::Black);
    box->SetBoxType(BoxType::White);
    EXPECT_EQ(box->BoxType(), BoxType::White);
}

TEST_F(PiecesTest, TraySlotsAreHandedOutInOrderEachOnceAndThenRunOut) {
    for (UnitType side : {UnitType::Black, UnitType::White}) {
        SCOPED_TRACE(side == UnitType::Black ? "Black" : "White");
        std::set<SceneObject*> used;
        std::size_t total = side == UnitType::Black ? board->BlackFreeHoldBoxes().size()
                                                    : board->WhiteFreeHoldBoxes().size();
        ASSERT_EQ(total, 30u);
        for (std::size_t k = 0; k < total; ++k) {
            Handle<SceneObject> holder = board->GetFreeHolder(side);
            ASSERT_TRUE(holder);
            EXPECT_EQ(board->GetFreeHolder(side), holder);  // asking again gives the same slot
            EXPECT_TRUE(used.insert(holder.Get()).second) << "slot handed out twice";
            EXPECT_EQ(holder->Name(), "Slot " + std::to_string(k));

            Handle<Game::Unit> unit = NewPiece("captured " + std::to_string(k));
            unit->SetUnitType(side);
            board->BoxAt({0, 0})->SetUnit(unit);  // a captured piece has the square size
            Handle<SceneObject> parent = unit->sceneObject().Parent();
            board->HoldTheUnitTo(unit, holder);
            EXPECT_EQ(unit->transform().Position(), holder->transform().Position());
            EXPECT_EQ(unit->sceneObject().Parent(), parent);  // the parent stays
            EXPECT_EQ(unit->Size(), board->TrayUnitSize());
        }
        EXPECT_THROW(board->GetFreeHolder(side), InvalidOperationError);
    }
}

TEST_F(PiecesTest, ParkingAPieceUsesUpASlotOfItsOwnColourOnly) {
    Handle<SceneObject> whiteSlot = board->GetFreeHolder(UnitType::White);
    Handle<SceneObject> blackSlot = board->GetFreeHolder(UnitType::Black);
    Handle<Game::Unit> white = NewPiece("5,7");
    white->SetUnitType(UnitType::White);
    board->HoldTheUnitTo(white, whiteSlot);
    EXPECT_NE(board->GetFreeHolder(UnitType::White), whiteSlot);
    EXPECT_EQ(board->GetFreeHolder(UnitType::Black), blackSlot);
    EXPECT_EQ(board->WhiteFreeHoldBoxes().size(), 29u);
    EXPECT_EQ(board->BlackFreeHoldBoxes().size(), 30u);
    // Nothing happens (and nothing throws) for a piece or slot that is gone.
    board->HoldTheUnitTo({}, blackSlot);
    EXPECT_EQ(board->BlackFreeHoldBoxes().size(), 30u);
}

// A takeback returns the last captures: their slots are free again in the tray's order, so
// the next capture fills the first free one, and a piece comes back at a square's size.
TEST_F(PiecesTest, APieceTakenOutOfItsTrayFreesItsSlotInOrder) {
    std::vector<Handle<Game::Unit>> parked;
    std::vector<Handle<SceneObject>> slots;
    for (int k = 0; k < 3; ++k) {
        Handle<Game::Unit> unit = NewPiece("captured " + std::to_string(k));
        unit->SetUnitType(UnitType::White);
        slots.push_back(board->GetFreeHolder(UnitType::White));
        board->HoldTheUnitTo(unit, slots.back());
        parked.push_back(unit);
    }
    ASSERT_EQ(board->WhiteFreeHoldBoxes().size(), 27u);
    board->ReturnFromTray(parked[1]);
    EXPECT_EQ(board->WhiteFreeHoldBoxes().size(), 28u);
    EXPECT_EQ(board->GetFreeHolder(UnitType::White), slots[1]);
    EXPECT_EQ(parked[1]->Size(), board->UnitSize());
    board->ReturnFromTray(parked[1]);  // not parked any more: nothing changes
    board->ReturnFromTray(NewPiece("never parked"));
    EXPECT_EQ(board->WhiteFreeHoldBoxes().size(), 28u);
    EXPECT_EQ(board->BlackFreeHoldBoxes().size(), 30u);
    board->ReturnFromTray(parked[0]);
    EXPECT_EQ(board->GetFreeHolder(UnitType::White), slots[0]);
    EXPECT_NE(std::find(board->WhiteFreeHoldBoxes().begin(), board->WhiteFreeHoldBoxes().end(),
                        slots[1]),
              board->WhiteFreeHoldBoxes().end());
}

// Every captured piece shows: on each board size a side's whole army fits its tray with no
// two pieces over each other, and none over the board.
TEST_F(PiecesTest, EveryCapturedPieceHasACellOfItsOwnOnEveryBoardSize) {
    const auto themes = Content::LoadThemes();
    ASSERT_FALSE(themes.empty());
    for (int n : {8, 10, 12}) {
        SCOPED_TRACE(std::to_string(n) + "x" + std::to_string(n));
        Model::Theme repositoryTheme(themes.front());
        Handle<Game::Theme> built = repositoryTheme.Instantiate();
        Handle<Game::CheckerBoard> b = built->Board();
        b->SetBoardSize({n, n});
        b->Init();
        const int perSide = n / 2 * (n / 2 - 1);
        EXPECT_EQ(b->TrayCapacity(), perSide);
        const float size = b->TrayUnitSize().x;
        EXPECT_LE(size, b->UnitSize().x) << "never larger than on the board";
        EXPECT_GT(size, b->UnitSize().x * 0.5f) << "still big enough to tell apart";
        for (UnitType side : {UnitType::Black, UnitType::White}) {
            std::vector<Engine::Vec2> parked;
            for (int k = 0; k < perSide; ++k) {
                Handle<Game::Unit> unit = built->Unit()->CreatePiece("p");
                unit->SetUnitType(side);
                b->HoldTheUnitTo(unit, b->GetFreeHolder(side));
                EXPECT_EQ(unit->Size(), b->TrayUnitSize());
                const Engine::Vec3 world = unit->transform().Position();
                const Engine::Vec2 p = b->transform().WorldToLocal({world.x, world.y});
                EXPECT_GT(std::abs(p.y) - size / 2, b->BoardPhysicalSize().y / 2 - 1e-4f)
                    << "piece " << k << " lies over the board";
                for (std::size_t other = 0; other < parked.size(); ++other) {
                    const float dx = std::abs(p.x - parked[other].x);
                    const float dy = std::abs(p.y - parked[other].y);
                    EXPECT_TRUE(dx >= size - 1e-4f || dy >= size - 1e-4f)
                        << "piece " << k << " overlaps piece " << other;
                }
                parked.push_back(p);
            }
        }
        SceneObject::Destroy(built->SceneObjectHandle());
        Frames(1);
    }
}

TEST_F(PiecesTest, TheRepositoryThemesGiveEveryTrayEnoughSlotsForTheLargestBoard) {
    for (const auto& data : Content::LoadThemes()) {
        SCOPED_TRACE(data->Id);
        Model::Theme repositoryTheme(data);
        Handle<Game::Theme> built = repositoryTheme.Instantiate();
        built->Board()->SetBoardSize({12, 12});
        built->Board()->Init();
        int perSide = 12 / 2 * (12 / 2 - 1);  // 30 pieces a side
        for (UnitType side : {UnitType::Black, UnitType::White}) {
            for (int k = 0; k < perSide; ++k) {
                Handle<Game::Unit> unit = built->Unit()->CreatePiece("p");
                unit->SetUnitType(side);
                EXPECT_NO_THROW(
                    built->Board()->HoldTheUnitTo(unit, built->Board()->GetFreeHolder(side)));
            }
        }
        SceneObject::Destroy(built->SceneObjectHandle());
        Frames(1);
    }
}

}  // namespace
}  // namespace BoardTests
