// Taps through the back end reaching the right square and piece, the camera's fit modes,
// the size-dependent background and the full-size picture helper.
#include <SDL.h>

#include "board/board_extension_functions.h"
#include "board/board_size_depend_sprite.h"
#include "board_fixture.h"
#include "platform/render/sprite_renderer.h"

namespace BoardTests {
namespace {

class BoardTapsTest : public BoardTest {};

TEST_F(BoardTapsTest, ATapOnASquareOrAPieceReachesClickedWithThatObject) {
    MakeCamera();
    for (int n : {8, 10, 12}) {
        for (float turn : {0.0f, 180.0f}) {
            SCOPED_TRACE("board " + std::to_string(n) + " turned " + std::to_string(int(turn)));
            Handle<Game::Theme> theme = MakeBoard(n, RepositoryTheme("walnut"));
            Handle<CheckerBoard> board = theme->Board();
            board->transform().localRotation = turn;
            PlaceStartPosition(theme);

            std::vector<IBox*> boxes;
            std::vector<IUnit*> units;
            for (const auto& box : board->BoxesEnumerable()) {
                box->Clicked().Add([&](Handle<IBox> b) { boxes.push_back(b.Get()); });
                if (Handle<IUnit> unit = box->Unit())
                    unit->Clicked().Add([&](Handle<IUnit> u) { units.push_back(u.Get()); });
            }

            // An empty square in the middle, the corner piece, and the far corner square.
            for (VecInt c : {VecInt(n / 2, n / 2 - 1), VecInt(0, 0), VecInt(n - 1, n - 1)}) {
                boxes.clear();
                units.clear();
                Handle<IBox> box = board->Boxes()(c.x, c.y);
                Tap(ScreenPointOf(box));
                EXPECT_EQ(boxes, std::vector<IBox*>{box.Get()}) << c.x << "," << c.y;
                std::vector<IUnit*> expected;
                if (box->Unit()) expected.push_back(box->Unit().Get());
                EXPECT_EQ(units, expected) << c.x << "," << c.y;
            }

            // Near the edge of a square, the tap still lands on that square only.
            boxes.clear();
            Handle<IBox> edge = board->Boxes()(3, 4);
            Vec2 inside = ScreenPointOf(edge);
            float px = board->UnitSize().x * Engine::Camera::Main()->PixelsPerUnit();
            Tap({inside.x + px * 0.45f, inside.y - px * 0.45f});
            EXPECT_EQ(boxes, std::vector<IBox*>{edge.Get()});

            // Beside the board (the bar of the match screen): nothing.
            boxes.clear();
            units.clear();
            Tap({360, 30});
            Tap({5, 640});
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(units.empty());

            SceneObject::Destroy(theme->SceneObjectHandle());
            Frames(1);
        }
    }
}

class CameraFitTest : public BoardTest {};

TEST_F(CameraFitTest, TheFitModesSetTheOrthographicSize) {
    Handle<Engine::Camera> vertical = MakeCamera(AutoCameraSizer::Mode::VerticalFit);
    EXPECT_FLOAT_EQ(vertical->orthographicSize, 3.943f);
    Handle<Engine::Camera> horizontal = MakeCamera(AutoCameraSizer::Mode::HorizontalFit);
    EXPECT_FLOAT_EQ(horizontal->orthographicSize, 1280.0f / 720.0f * 7.886f * 0.5f);
    EXPECT_NEAR(horizontal->VisibleWorldRect().w, 7.886f, 1e-4);
    EXPECT_FLOAT_EQ(AutoCameraSizer::WORLD_SIZE, Constants::WORLD_SIZE);
    EXPECT_FLOAT_EQ(Constants::WORLD_SIZE, 7.886f);
}

TEST_F(CameraFitTest, ASizerAddedBeforeItsCameraFitsItOnTheFirstFrame) {
    Handle<SceneObject> object = SceneObject::Create("camera");
    Handle<AutoCameraSizer> sizer = object->AddComponent<AutoCameraSizer>();
    EXPECT_FALSE(sizer->Initialized());
    Handle<Engine::Camera> camera = object->AddComponent<Engine::Camera>();
    Frames(1);
    EXPECT_TRUE(sizer->Initialized());
    EXPECT_NEAR(camera->VisibleWorldRect().w, 7.886f, 1e-4);
    camera->orthographicSize = 1;
    sizer->Init();  // once only
    EXPECT_FLOAT_EQ(camera->orthographicSize, 1);
}

TEST_F(CameraFitTest, EveryRepositoryThemeFitsThePortraitScreenAtEveryBoardSize) {
    Handle<Engine::Camera> camera = MakeCamera();
    for (const auto& data : Content::LoadThemes()) {
        for (int n : {8, 10, 12}) {
            SCOPED_TRACE(data->Id + " board " + std::to_string(n));
            Handle<Game::Theme> theme = MakeBoard(n, data);
            Handle<CheckerBoard> board = theme->Board();
            float half = board->UnitSize().x * 0.5f;
            // The squares, and a full-size piece in every tray slot.
            std::vector<Vec2> corners;
            for (const auto& box : board->BoxesEnumerable()) {
                Vec2 c = box->SceneTransform().Position().xy();
                corners.push_back({c.x - half, c.y - half});
                corners.push_back({c.x + half, c.y + half});
            }
            for (const auto* tray : {&board->BlackFreeHoldBoxes(), &board->WhiteFreeHoldBoxes()})
                for (const auto& slot : *tray) {
                    Vec2 c = slot->transform().Position().xy();
                    corners.push_back({c.x - half, c.y - half});
                    corners.push_back({c.x + half, c.y + half});
                }
            float top = 1280, bottom = 0;
            for (Vec2 corner : corners) {
                Vec2 s = camera->WorldToScreen(corner);
                EXPECT_GE(s.x, 0);
                EXPECT_LE(s.x, 720);
                top = std::min(top, s.y);
                bottom = std::max(bottom, s.y);
            }
            // Room is left above and below for the avatar tiles and countdowns.
            EXPECT_GE(top, 120) << "too little room above the trays";
            EXPECT_LE(bottom, 1280 - 120) << "too little room below the trays";
            SceneObject::Destroy(theme->SceneObjectHandle());
            Frames(1);
        }
    }
}

class BoardSizeDependSpriteTest : public BoardTest {};

TEST_F(BoardSizeDependSpriteTest, ThePictureFollowsTheBoardSizeOnceTheBoardIsLaidOut) {
    Engine::SpritePtr eight = Engine::Sprite::Create(4, 4), ten = Engine::Sprite::Create(4, 4);
    Engine::SpritePtr before = Engine::Sprite::Create(2, 2);
    for (int n : {8, 10, 12}) {
        SCOPED_TRACE("board " + std::to_string(n));
        model = std::make_unique<Model::Theme>(MakeThemeData());
        Handle<CheckerBoard> board = model->Instantiate()->Board();
        board->SetBoardSize({n, n});
        Handle<SceneObject> background = SceneObject::Create("background");
        Handle<Engine::SpriteRenderer> renderer =
            background->AddComponent<Engine::SpriteRenderer>();
        renderer->sprite = before;
        background->AddComponent<BoardSizeDependSprite>()->Setup(
            board, {{8, eight}, {10, ten}, {10, before}});
        Frames(3);
        EXPECT_EQ(renderer->sprite, before);  // waits for the board
        board->Init();
        Frames(2);
        EXPECT_EQ(renderer->sprite, n == 8 ? eight : n == 10 ? ten : nullptr);
    }
}

TEST(BoardExtensionFunctionsTest, AFullSizeSpriteCoversTheWholeTextureAroundItsCentre) {
    EXPECT_EQ(ExtensionFunctions::ToFullSizeSprite(nullptr), nullptr);
    SDL_Surface* texture = SDL_CreateRGBSurfaceWithFormat(0, 6, 3, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(texture, nullptr);
    SDL_FillRect(texture, nullptr, SDL_MapRGBA(texture->format, 10, 20, 30, 255));
    Engine::SpritePtr sprite = ExtensionFunctions::ToFullSizeSprite(texture);
    SDL_FreeSurface(texture);  // the sprite has its own copy
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->Width(), 6);
    EXPECT_EQ(sprite->Height(), 3);
    EXPECT_EQ(sprite->pivot, Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->GetPixel(5, 2), (Engine::Color{10, 20, 30, 255}));
}

}  // namespace
}  // namespace BoardTests
