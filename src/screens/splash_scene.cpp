#include "screens/splash_scene.h"

#include "game_data/board_palette.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "shell/flow/scene_loader_async.h"
#include "screens/disc_image.h"
#include "screens/game_scenes.h"
#include "screens/ui_style.h"

namespace Shared::UI {

using namespace Engine;

namespace {

constexpr float kEmblemSquare = 64;

// A 4 x 4 corner of a wooden board with a dark piece and a light king on it.
void AddEmblem(Handle<SceneObject> canvas) {
    const float side = 4 * kEmblemSquare;
    Handle<SceneObject> frame =
        CreateUiObject("Emblem", canvas, {(720 - side - 24) / 2, 300, side + 24, side + 24});
    Handle<Image> wood = frame->AddComponent<Image>();
    wood->color = Color::Hex(0x5C3A1E);
    wood->cornerRadius = 18;
    wood->shadow = true;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y) {
            Handle<SceneObject> square = CreateUiObject(
                "Square", frame,
                {12 + x * kEmblemSquare, 12 + y * kEmblemSquare, kEmblemSquare, kEmblemSquare});
            square->AddComponent<Image>()->color =
                (x + y) % 2 == 1 ? Model::Palette::WoodDark : Model::Palette::WoodLight;
        }
    const float piece = kEmblemSquare * 0.82f;
    const float inset = (kEmblemSquare - piece) / 2;
    Handle<SceneObject> dark = CreateUiObject(
        "Dark piece", frame,
        {12 + 1 * kEmblemSquare + inset, 12 + 2 * kEmblemSquare + inset, piece, piece});
    dark->AddComponent<DiscImage>();
    Handle<SceneObject> light = CreateUiObject(
        "Light king", frame,
        {12 + 2 * kEmblemSquare + inset, 12 + 1 * kEmblemSquare + inset, piece, piece});
    Handle<DiscImage> lightDisc = light->AddComponent<DiscImage>();
    lightDisc->fill = Model::Palette::PieceLight;
    lightDisc->rim = Model::Palette::PieceLightRim;
    Handle<SceneObject> crown =
        CreateUiObject("Crown", light, {piece * 0.3f, piece * 0.3f, piece * 0.4f, piece * 0.4f});
    Handle<DiscImage> crownDisc = crown->AddComponent<DiscImage>();
    crownDisc->fill = Palette::Gold;
    crownDisc->rim = Color::Hex(0xB9851F);
    crownDisc->rimFraction = 0.25f;
    crownDisc->shadow = false;
}

}  // namespace

void BuildSplashScene() {
    CreatePersistentManagers();

    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    canvas->AddComponent<Image>()->color = Palette::Table;

    AddEmblem(canvas);
    Style::AddLabel(canvas, "Title", {60, 640, 600, 120}, "Draughts", 96, true, Palette::Card);
    Style::AddLabel(canvas, "Subtitle", {60, 760, 600, 44}, "Checkers from around the world",
                    FontSize::Body, false, Palette::Gold);

    Handle<SceneObject> barObject = CreateUiObject("Progress", canvas, {160, 1040, 400, 18});
    Handle<Slider> bar = barObject->AddComponent<Slider>();
    bar->backgroundColor = Color{0, 0, 0, 70};
    bar->fillColor = Palette::Gold;
    Style::AddLabel(canvas, "Loading", {160, 1072, 400, 36}, "Loading...", FontSize::Small, false,
                    Color{0xFB, 0xF4, 0xE6, 190});

    Handle<SceneObject> loader = SceneObject::Create("SceneLoader");
    loader->AddComponent<SceneLoaderAsync>(bar, SPLASH_NEXT_SCENE, SPLASH_MIN_LOAD_TIME);
}

}  // namespace Shared::UI
