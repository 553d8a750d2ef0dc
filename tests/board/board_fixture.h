#pragma once
// Shared by the board view tests: a headless runtime that can draw, a camera sized the way
// the match scene sizes it, themes made in code or read from the repository's assets, and
// helpers to tap a square and read pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "board/auto_camera_sizer.h"
#include "board/checker_board.h"
#include "board/theme.h"
#include "board/unit.h"
#include "game_data/theme_data.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "rules/start_position.h"

namespace BoardTests {

using Engine::Handle;
using Engine::SceneObject;
using Engine::Vec2;
using namespace Game;

// A plain theme: flat colours, no pictures, `slots` tray slots per side in one row each.
inline std::shared_ptr<const Model::ThemeData> MakeThemeData(Vec2 physicalSize = {8, 8},
                                                             int slots = 30) {
    auto data = std::make_shared<Model::ThemeData>();
    data->Id = "test";
    data->Name = "Test";
    data->BoardPhysicalSize = physicalSize;
    data->Squares = {Model::SquareLook{Engine::Color::Hex(0x8B5A2B), ""},
                     Model::SquareLook{Engine::Color::Hex(0xE9C99A), ""}};
    data->Highlight = Engine::Color::Hex(0x3FAE5A, 0x73);
    data->Pieces = {
        Model::PieceLook{Engine::Color::Hex(0x1E1A17), Engine::Color::Hex(0x4A3F36), ""},
        Model::PieceLook{Engine::Color::Hex(0xF4ECDC), Engine::Color::Hex(0xC2AE8A), ""}};
    data->PieceShadow = Engine::Color::Hex(0, 0x59);
    data->PieceScale = 0.82f;
    data->Crowns = {Model::CrownLook{Engine::Color::Hex(0xE8B339), ""},
                    Model::CrownLook{Engine::Color::Hex(0xE8B339), ""}};
    for (int k = 0; k < slots; ++k) {
        data->BlackFreeHoldBoxes.push_back({-3.0f + 0.2f * float(k), 5.0f});
        data->WhiteFreeHoldBoxes.push_back({-3.0f + 0.2f * float(k), -5.0f});
    }
    return data;
}

// The repository's theme with this id.
inline std::shared_ptr<const Model::ThemeData> RepositoryTheme(const std::string& id) {
    auto theme = Model::FindTheme(Content::LoadThemes(), id);
    if (!theme) throw std::runtime_error("no theme " + id);
    return theme;
}

class BoardTest : public ::testing::Test {
protected:
    BoardTest() {
        Platform::SetLogToStderr(false);
        auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
        backend = owned.get();
        Engine::RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Engine::Runtime>(std::move(owned), options);
    }
    ~BoardTest() override {
        runtime.reset();
        Platform::SetLogToStderr(true);
    }

    static constexpr float kStep = 0.05f;

    // The match scene's camera: at the origin, fitted across the 720 px width.
    Handle<Engine::Camera> MakeCamera(
        AutoCameraSizer::Mode mode = AutoCameraSizer::Mode::HorizontalFit) {
        Handle<SceneObject> object = SceneObject::Create("Main Camera");
        Handle<Engine::Camera> camera = object->AddComponent<Engine::Camera>();
        object->AddComponent<AutoCameraSizer>(mode);
        return camera;
    }

    // A theme built and laid out for an n by n board, kept alive by the test.
    Handle<Game::Theme> MakeBoard(int n, std::shared_ptr<const Model::ThemeData> data = nullptr) {
        model = std::make_unique<Model::Theme>(data ? data : MakeThemeData());
        Handle<Game::Theme> theme = model->Instantiate();
        theme->Board()->SetBoardSize({n, n});
        theme->Board()->Init();
        return theme;
    }

    // The pieces of the start position, placed the way the game handler places them.
    void PlaceStartPosition(Handle<Game::Theme> theme) {
        Handle<CheckerBoard> board = theme->Board();
        int n = board->BoardSize().x;
        for (const StartPiece& piece : StartPosition(n, n / 2 - 1, true)) {
            Handle<IBox> box = board->Boxes()(piece.Coordinate.x, piece.Coordinate.y);
            Handle<IUnit> unit = theme->Unit()->CreateUnit(piece.Id);
            unit->SceneTransform().SetPosition(box->SceneTransform().Position());
            unit->SetUnitType(piece.UnitType);
            unit->SetBox(box);
            box->SetUnit(unit);
        }
    }

    // The screen point at the centre of a square, through the main camera.
    Vec2 ScreenPointOf(Handle<IBox> box) {
        return Engine::Camera::Main()->WorldToScreen(box->SceneTransform().Position().xy());
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    void Tap(Vec2 at) {
        backend->InjectTap(at);
        runtime->Step();
    }
    void DrawOneFrame() {
        backend->SetDrawEveryFrame(true);
        runtime->Step();
        backend->SetDrawEveryFrame(false);
    }
    Engine::Color Pixel(Vec2 at) const {
        SDL_Surface* s = backend->Frame();
        int x = int(at.x), y = int(at.y);
        if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {0, 0, 0, 0};
        SDL_Surface* rgba = s->format->format == SDL_PIXELFORMAT_RGBA32
                                ? s
                                : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        const auto* p = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
        Engine::Color c{p[0], p[1], p[2], p[3]};
        if (rgba != s) SDL_FreeSurface(rgba);
        return c;
    }

    Engine::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    std::unique_ptr<Model::Theme> model;
};

// Colours within a tolerance (blending rounds a little differently between renderers).
inline ::testing::AssertionResult Near(Engine::Color actual, Engine::Color expected,
                                       int tolerance = 6) {
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b))
        return ::testing::AssertionFailure()
               << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
               << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
               << int(expected.b) << ")";
    return ::testing::AssertionSuccess();
}

// `over` with its alpha, on an opaque `under`.
inline Engine::Color Blend(Engine::Color under, Engine::Color over) {
    float a = over.a / 255.0f;
    auto mix = [&](int u, int o) { return std::uint8_t(u + (o - u) * a + 0.5f); };
    return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b), 255};
}

}  // namespace BoardTests
