#include "demo/dialog_demo_scene.h"

#include "game_data/board_palette.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"
#include "platform/render/fonts.h"
#include "platform/render/palette.h"
#include "platform/services/log.h"
#include "platform/widgets/image.h"
#include "platform/widgets/rect_transform.h"
#include "platform/widgets/text.h"
#include "screens/alert_dialog.h"
#include "screens/disc_image.h"
#include "screens/game_scenes.h"
#include "screens/shared_ui_manager.h"
#include "screens/ui_style.h"

namespace Shared::UI {

using namespace Engine;

namespace {

constexpr float kSquare = 80;

// Opens the dialog once the scene is up, and again a moment after it was answered.
class DialogDemoOpener : public Component {
protected:
    void Start() override { Open(); }

private:
    void Open() {
        Handle<AlertDialog> dialog = UIManager::AlertDialog();
        if (!dialog) {
            Platform::LogWarning("DialogDemo: no shared UI manager, so no dialog to show");
            return;
        }
        if (dialog->Showing()) return;
        auto reopen = [self = SelfAs<DialogDemoOpener>()](const char* answer) {
            Platform::Log(std::string("DialogDemo: answered ") + answer);
            if (self)
                self->Invoke(
                    "reopen",
                    [self] {
                        if (self) self->Open();
                    },
                    1.0f);
        };
        dialog->SetMViewModel(
            {"Are you sure?",
             "Your stake is lost when you quit the game",
             {{"No", [reopen] { reopen("No"); }}, {"Yes", [reopen] { reopen("Yes"); }}}});
        dialog->Show(true, nullptr);
    }
};

void AddBoard(Handle<SceneObject> canvas) {
    const float side = 8 * kSquare;
    Handle<SceneObject> frame =
        CreateUiObject("Board", canvas, {(720 - side - 24) / 2, 300, side + 24, side + 24});
    Handle<Image> wood = frame->AddComponent<Image>();
    wood->color = Color::Hex(0x5C3A1E);
    wood->cornerRadius = 18;
    wood->shadow = true;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            Handle<SceneObject> square = CreateUiObject(
                "Square", frame, {12 + x * kSquare, 12 + y * kSquare, kSquare, kSquare});
            const bool dark = (x + y) % 2 == 1;
            square->AddComponent<Image>()->color = dark ? Model::Palette::WoodDark : Model::Palette::WoodLight;
            // Three rows of pieces on each side, on the dark squares.
            if (!dark || (y > 2 && y < 5)) continue;
            const float piece = kSquare * 0.8f;
            Handle<SceneObject> disc = CreateUiObject(
                "Piece", square, {(kSquare - piece) / 2, (kSquare - piece) / 2, piece, piece});
            Handle<DiscImage> look = disc->AddComponent<DiscImage>();
            if (y < 3) {
                look->fill = Model::Palette::PieceLight;
                look->rim = Model::Palette::PieceLightRim;
            }
        }
}

}  // namespace

void BuildDialogDemoScene() {
    CreatePersistentManagers();

    Handle<SceneObject> canvas = CreateCanvas("Canvas");
    canvas->AddComponent<Image>()->color = Palette::Table;
    Style::AddLabel(canvas, "Title", {60, 120, 600, 80}, "Draughts", FontSize::Title, true,
                    Palette::Card);
    Style::AddLabel(canvas, "Subtitle", {60, 196, 600, 40}, "Room: Beginner  -  Stake 100",
                    FontSize::Small, false, Palette::Gold);
    AddBoard(canvas);
    SceneObject::Create("DialogDemo")->AddComponent<DialogDemoOpener>();
}

}  // namespace Shared::UI
