#include "demo/demo_scene.h"

#include <array>
#include <cmath>
#include <string>

#include "game_data/board_palette.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/box_collider.h"
#include "platform/render/camera.h"
#include "platform/render/palette.h"
#include "platform/render/sprite_renderer.h"
#include "platform/widgets/animator.h"
#include "platform/widgets/button.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/slider.h"
#include "platform/widgets/text.h"
#include "platform/widgets/ui_builders.h"

namespace Program {
namespace {

using namespace Engine;

constexpr float kSquare = 0.58f;  // world units; the camera shows 100 px per unit
constexpr Vec2 kBoardCentre{0, -1.15f};
constexpr float kCycleSeconds = 3.0f;  // the panel hides and shows again at this pace

// Keeps the demo moving: the tap counter, the progress bar, the panel's Show and Hide.
class DemoController : public Component {
public:
    Handle<Text> counterLabel;
    Handle<Slider> progress;
    Handle<Text> progressLabel;
    Handle<Animator> panel;
    int taps = 0;

    void OnButtonTapped() {
        ++taps;
        if (counterLabel)
            counterLabel->text =
                "Tapped " + std::to_string(taps) + (taps == 1 ? " time" : " times");
    }

protected:
    void Start() override {
        if (panel) panel->Play("Show");
        InvokeRepeating(
            "cycle", [this] { Cycle(); }, kCycleSeconds, kCycleSeconds);
    }
    void Update() override {
        float t = std::fmod(float(Time::time()) / 4.0f, 1.0f);
        if (progress) progress->SetValue(t);
        if (progressLabel) progressLabel->text = "Loading " + std::to_string(int(t * 100)) + "%";
    }

private:
    void Cycle() {
        if (!panel) return;
        _shown = !_shown;
        panel->Play(_shown ? "Show" : "Hide");
    }
    bool _shown = true;
};

void BuildBoard() {
    Handle<SceneObject> camera = SceneObject::Create("Main Camera");
    camera->AddComponent<Camera>()->orthographicSize = 6.4f;

    Handle<SceneObject> board = SceneObject::Create("Board");
    board->transform().localPosition = {kBoardCentre.x, kBoardCentre.y, 1.0f};
    Handle<SpriteRenderer> frame = board->AddComponent<SpriteRenderer>();
    frame->shape = SpriteShape::RoundedRect;
    frame->size = {8 * kSquare + 0.3f, 8 * kSquare + 0.3f};
    frame->cornerRadius = 0.12f;
    frame->color = Color::Hex(0x5C3A1E);
    frame->shadow = true;

    for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
            Handle<SceneObject> square =
                SceneObject::Create("Square " + std::to_string(x) + "," + std::to_string(y), board);
            square->transform().localPosition = {(x - 3.5f) * kSquare, (y - 3.5f) * kSquare, -0.1f};
            Handle<SpriteRenderer> look = square->AddComponent<SpriteRenderer>();
            look->shape = SpriteShape::Rect;
            look->size = {kSquare, kSquare};
            look->color = (x + y) % 2 == 0 ? Model::Palette::WoodDark : Model::Palette::WoodLight;

            Handle<SceneObject> highlight = SceneObject::Create("Highlight", square);
            highlight->transform().localPosition = {0, 0, -0.05f};
            Handle<SpriteRenderer> glow = highlight->AddComponent<SpriteRenderer>();
            glow->shape = SpriteShape::Rect;
            glow->size = {kSquare, kSquare};
            glow->color = Model::Palette::Highlight;
            highlight->SetActive(false);

            Handle<BoxCollider> collider = square->AddComponent<BoxCollider>();
            collider->size = {kSquare, kSquare};
            collider->onTap.AddListener([highlight] {
                if (highlight) highlight->SetActive(!highlight->ActiveSelf());
            });
        }
    }

    struct Piece {
        int x, y;
        bool dark, king;
    };
    constexpr std::array<Piece, 9> pieces{{{0, 0, true, false},
                                           {2, 0, true, false},
                                           {4, 0, true, false},
                                           {1, 1, true, false},
                                           {3, 3, true, true},
                                           {5, 5, false, false},
                                           {7, 7, false, false},
                                           {3, 7, false, false},
                                           {6, 6, false, false}}};
    SpritePtr crown = MakeCrownSprite(64);
    for (const Piece& p : pieces) {
        Handle<SceneObject> piece = SceneObject::Create(p.king ? "King" : "Piece", board);
        piece->transform().localPosition = {(p.x - 3.5f) * kSquare, (p.y - 3.5f) * kSquare, -0.3f};
        Handle<SpriteRenderer> disc = piece->AddComponent<SpriteRenderer>();
        disc->shape = SpriteShape::Disc;
        disc->size = {kSquare * 0.8f, kSquare * 0.8f};
        disc->color = p.dark ? Model::Palette::PieceDark : Model::Palette::PieceLight;
        disc->rimColor = p.dark ? Model::Palette::PieceDarkRim : Model::Palette::PieceLightRim;
        disc->rimWidth = 0.045f;
        disc->shadow = true;
        if (p.king) {
            Handle<SceneObject> top = SceneObject::Create("Crown", piece);
            top->transform().localPosition = {0, 0.01f, -0.01f};
            Handle<SpriteRenderer> look = top->AddComponent<SpriteRenderer>();
            look->sprite = crown;
            look->size = {kSquare * 0.56f, kSquare * 0.56f};
        }
    }
}

void BuildInterface() {
    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    Handle<DemoController> controller = canvas->AddComponent<DemoController>();

    Handle<SceneObject> card = AddCard(canvas, "Card", {40, 64, 640, 408});
    AddLabel(card, "Title", {0, 28, 640, 60}, "Draughts", FontSize::Title, true, Palette::Ink);
    Handle<Text> body = AddLabel(card, "Body", {60, 96, 520, 72},
                                 "Engine demonstration: tap the button or a square of the board.",
                                 FontSize::Small, false, Color::Hex(0x6B5A48));
    (void)body;

    Handle<SceneObject> buttonObject = CreateUiObject("Button", card, {120, 184, 400, 88});
    Handle<Image> face = buttonObject->AddComponent<Image>();
    face->color = Palette::Accent;
    face->cornerRadius = 44;
    Handle<Button> button = buttonObject->AddComponent<Button>();
    controller->counterLabel = AddLabel(buttonObject, "Label", {0, 0, 400, 88}, "Tapped 0 times",
                                        FontSize::Body, true, Palette::White);
    button->onClick.AddListener([controller] {
        if (controller) controller->OnButtonTapped();
    });

    Handle<SceneObject> barObject = CreateUiObject("Progress", card, {60, 318, 520, 20});
    Handle<Slider> bar = barObject->AddComponent<Slider>();
    bar->backgroundColor = Color::Hex(0x2B2118, 36);
    bar->fillColor = Palette::Gold;
    controller->progress = bar;
    controller->progressLabel = AddLabel(card, "Progress Label", {60, 346, 520, 36}, "Loading 0%",
                                         FontSize::Small, false, Color::Hex(0x6B5A48));

    AddLabel(canvas, "Hint", {40, 1014, 640, 36}, "Squares light up when tapped", FontSize::Small,
             false, Palette::Card);

    Handle<SceneObject> panel = AddCard(canvas, "Panel", {60, 1064, 600, 168});
    AddLabel(panel, "Panel Title", {0, 26, 600, 44}, "A panel", FontSize::Body, true, Palette::Ink);
    AddLabel(panel, "Panel Text", {40, 78, 520, 64},
             "It comes in with the \"Show\" animation and leaves with \"Hide\".", FontSize::Small,
             false, Color::Hex(0x6B5A48));
    Handle<SceneObject> coin = CreateUiObject("Coin", panel, {528, 20, 48, 48});
    Handle<Image> coinFace = coin->AddComponent<Image>();
    coinFace->color = Palette::Gold;
    coinFace->cornerRadius = 24;
    controller->panel = panel->AddComponent<Animator>();
}

}  // namespace

SpritePtr MakeCrownSprite(int size) {
    SpritePtr sprite = Sprite::Create(size, size);
    if (!sprite) return nullptr;
    // The outline in 0..1 units: a band with three points, each tipped with a ball.
    constexpr std::array<Vec2, 7> outline{{{0.10f, 0.80f},
                                           {0.10f, 0.36f},
                                           {0.32f, 0.56f},
                                           {0.50f, 0.22f},
                                           {0.68f, 0.56f},
                                           {0.90f, 0.36f},
                                           {0.90f, 0.80f}}};
    constexpr std::array<Vec2, 3> balls{{{0.10f, 0.30f}, {0.50f, 0.16f}, {0.90f, 0.30f}}};
    auto inside = [&](Vec2 p) {
        bool in = false;
        for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
            Vec2 a = outline[i], b = outline[j];
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                in = !in;
        }
        for (Vec2 c : balls)
            if (std::hypot(p.x - c.x, p.y - c.y) < 0.075f) in = true;
        return in;
    };
    constexpr int kSamples = 4;  // per axis: smooth edges without an outside library
    const Color gold = Palette::Gold, band = Color::Hex(0xC48A1C);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    hits += inside(
                        {(x + (sx + 0.5f) / kSamples) / size, (y + (sy + 0.5f) / kSamples) / size});
            if (hits == 0) continue;
            Color c = float(y) / size > 0.66f ? band : gold;
            c.a = std::uint8_t(255 * hits / (kSamples * kSamples));
            sprite->SetPixel(x, y, c);
        }
    return sprite;
}

void BuildDemoScene() {
    BuildBoard();
    BuildInterface();
}

}  // namespace Program
