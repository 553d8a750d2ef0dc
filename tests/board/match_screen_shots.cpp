// Writes pictures of the match screen around a real 8x8 board (the local player's turn, the
// opponent's turn with the dimming, the exit dialog) and of the local game-over panel (a win
// and a loss by the clock), drawn headless: match_screen_shots OUTPUT_PREFIX.
#include <iostream>
#include <memory>
#include <string>

#include "board/auto_camera_sizer.h"
#include "board/multi_player_game_over_panel.h"
#include "match_screen_fixture.h"
#include "platform/render/camera.h"

namespace {

using namespace MatchScreenTests;

constexpr float kStep = 0.05f;

struct Shot {
    ::UnitType myType = ::UnitType::Black;
    float seconds = 5;        // of match time before the picture
    bool exitDialog = false;  // tap the exit button first
    int gameOver = -1;        // 1: a win reported, 0: a loss
    std::string rule;         // the variant (its board size); empty: the selected one
    bool fullTrays = false;   // every piece of both sides parked in its tray
    bool vsPlayer = false;    // two players on this device
    bool onlineRematch = false;  // the online panel, won, the opponent asking for a rematch
};

bool Shoot(const Shot& shot, const std::string& file) {
    auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
    Engine::HeadlessBackend& backend = *owned;
    Engine::RuntimeOptions options;
    options.fixedDeltaTime = kStep;
    Engine::Runtime runtime(std::move(owned), options);
    auto frames = [&](float seconds) {
        for (int i = 0; i < int(seconds / kStep + 0.5f); ++i) runtime.Step();
    };
    Engine::SceneManager::Register("MainScene", [] {});
    Engine::SceneManager::LoadScene("MainScene");
    runtime.Step();
    Shared::UI::CreatePersistentManagers();
    ResourceManager::Create();

    Handle<SceneObject> cameraObject = SceneObject::Create("Main Camera");
    cameraObject->AddComponent<Engine::Camera>();
    cameraObject->AddComponent<AutoCameraSizer>(AutoCameraSizer::Mode::HorizontalFit);

    if (!shot.rule.empty())
        if (const ::Rule* rule = ::Rules::Default().Find(shot.rule)) GameManager::SetSelectedRule(*rule);
    MatchScreen screen = BuildMatchScreen();
    {
        const bool white = shot.myType == ::UnitType::White;
        RealMatch match(shot.myType, white ? "Computer" : "Ann", white ? "Ann" : "Computer");
        // The local player's pieces start at the bottom of the screen.
        if (shot.myType == ::UnitType::White) match.theme->transform().localRotation = 180;
        match.levelManager->data.GameRoomGroupInfo = MakeGroup(500);
        match.levelManager->data.VsPlayer = shot.vsPlayer;
        screen.uiManager->Init();
        match.handler->StartTheGame();
        frames(shot.seconds);
        if (shot.exitDialog) {
            const Engine::Rect r = screen.exitButton->sceneObject()
                                       .GetComponent<Engine::RectTransform>()
                                       ->ScreenRect();
            backend.InjectTap({r.x + r.w / 2, r.y + r.h / 2});
            frames(0.5f);
        }
        if (shot.fullTrays) {
            Handle<CheckerBoard> board = match.theme->Board();
            for (const auto& box : board->BoxList())
                if (Handle<IUnit> unit = box ? box->Unit() : Handle<IUnit>())
                    board->HoldTheUnitTo(unit, board->GetFreeHolder(unit->UnitType()));
            frames(0.1f);
        }
        if (shot.onlineRematch) {
            match.handler->StopTheGame();
            Handle<MultiPlayer::GameOverPanel> online =
                MultiPlayer::BuildMultiPlayerGameOverPanel(screen.canvas, nullptr);
            online->SetMViewModel({true, false, ""});
            online->OnOpponentWantsRematch();
            online->Show(true, nullptr);
            frames(0.5f);
        }
        if (shot.gameOver >= 0) {
            match.handler->StopTheGame();
            ILevelManager::GameOver.Invoke(shot.gameOver == 1);
            frames(0.5f);
        }
        runtime.backend().RequestScreenshot(file);
        runtime.Step();
    }
    const bool ok =
        backend.Screenshots().Failed().empty() && !backend.Screenshots().Written().empty();
    std::cout << (ok ? "wrote " : "FAILED ") << file << "\n";
    ILevelManager::SetInstance({});
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: match_screen_shots OUTPUT_PREFIX\n";
        return 2;
    }
    Platform::SetLogToStderr(false);
    const std::string prefix = argv[1];
    bool ok = Shoot({::UnitType::Black, 6.3f, false, -1, "", false, false, false}, prefix + "match.png");
    ok = Shoot({::UnitType::White, 3.3f, false, -1, "", false, false, false}, prefix + "opponent-turn.png") && ok;
    ok = Shoot({::UnitType::Black, 8.0f, true, -1, "", false, false, false}, prefix + "exit-dialog.png") && ok;
    ok = Shoot({::UnitType::Black, 4.0f, false, 1, "", false, false, false}, prefix + "game-over-win.png") && ok;
    ok = Shoot({::UnitType::Black, 31.0f, false, -1, "", false, false, false}, prefix + "game-over-loss.png") && ok;
    // Two players on this device: the second one won.
    ok = Shoot({::UnitType::Black, 4.0f, false, -1, "", false, false, true},
               prefix + "online-game-over-rematch-asked.png") &&
         ok;
    ok = Shoot({::UnitType::Black, 4.0f, false, 0, "", false, true, false},
               prefix + "game-over-one-device.png") &&
         ok;
    // Every piece of both sides captured, on each board size.
    for (const char* rule : {"american", "international", "canadian"})
        ok = Shoot({::UnitType::Black, 0.5f, false, -1, rule, true, false, false},
                   prefix + "full-trays-" + rule + ".png") &&
             ok;
    return ok ? 0 : 1;
}
