// The Games screen on a headless runtime, driven by taps as a player would: the saved games
// newest first a page at a time, a damaged one refused with its line while the others still
// open, a game stepped through with the board and the move list following, the export to the
// clipboard, and the way back (to the list, then to the main menu).
#include "board/move_list_view.h"
#include "games_fixture.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/render/headless_backend.h"
#include "platform/services/log.h"
#include "platform/services/preference_store.h"
#include "platform/widgets/button.h"
#include "platform/widgets/text.h"
#include "rules/rules.h"
#include "screens/games/games_scene.h"
#include "shell/flow/game_manager.h"
#include "shell/flow/scene.h"

namespace GamesTests {
namespace {

using namespace Games;

class GamesScreenTest : public GamesFolderTest {
protected:
    static constexpr float kStep = 1.0f / 32;

    void SetUp() override {
        GamesFolderTest::SetUp();
        Platform::SetLogToStderr(false);
        Platform::SetPreferences(std::make_shared<Platform::MemoryPreferenceStore>());
        auto owned = std::make_unique<Engine::HeadlessBackend>(kStep);
        backend = owned.get();
        Engine::RuntimeOptions options;
        options.fixedDeltaTime = kStep;
        runtime = std::make_unique<Engine::Runtime>(std::move(owned), options);
        Engine::SceneManager::Register(ToString(Scene::MainMenu), [this] { ++menuLoads; });
        Engine::SceneManager::Register(GAMES_SCENE, [this] { screen = BuildGamesScene(); });
    }
    void TearDown() override {
        screen = {};
        runtime.reset();
        GameManager::SetGameProgress(nullptr);
        Platform::SetPreferences(nullptr);
        Platform::SetLogToStderr(true);
        GamesFolderTest::TearDown();
    }
    void Open() {
        Engine::SceneManager::LoadScene(GAMES_SCENE);
        Frames(3);
        ASSERT_TRUE(screen);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    void Tap(float x, float y) {
        backend->InjectTap({x, y});
        Frames(2);
    }
    // The centre of list entry `i` of the page, and of the replay's buttons.
    void TapEntry(int i) { Tap(360, 160 + 132.0f * i + 59); }
    void TapNext() { Tap(40 + 164 * 2 + 74, 860); }
    void TapPrevious() { Tap(40 + 164 + 74, 860); }
    void TapOlder() { Tap(605, 1144); }
    void TapExport() { Tap(630, 84); }

    Engine::HeadlessBackend* backend = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    Engine::Handle<GamesScreen> screen;
    int menuLoads = 0;
};

TEST_F(GamesScreenTest, PagesOfSavedGamesNewestFirstAndADamagedOneSaysItsLine) {
    for (int i = 1; i <= 9; ++i) {
        PdnGame game = SampleGame("Anna", "AI", i % 2 ? "2-0" : "0-2");
        game.SetTag("Round", std::to_string(i));
        ASSERT_TRUE(Game::SaveFinishedGame(game));
    }
    Write("game-00000010.pdn", "[GameType \"20\"]\n\n1. 32-28 19-23\n2. 28-19? *\n");
    Open();
    ASSERT_EQ(screen->Entries().size(), 10u);
    EXPECT_EQ(screen->Entries()[0].file.filename(), "game-00000010.pdn");
    EXPECT_EQ(screen->Entries()[1].file.filename(), "game-00000009.pdn");
    EXPECT_EQ(screen->Page(), 0u);

    TapEntry(0);
    EXPECT_FALSE(screen->ReplayShown());
    EXPECT_NE(screen->ListError().find("game-00000010.pdn: line 4"), std::string::npos)
        << screen->ListError();

    TapOlder();
    EXPECT_EQ(screen->Page(), 1u);
    TapOlder();
    EXPECT_EQ(screen->Page(), 1u) << "there is no third page";
    TapEntry(2);  // the tenth entry: the oldest game
    ASSERT_TRUE(screen->ReplayShown());
    EXPECT_EQ(screen->Replay()->Game().Tag("Round"), "1");
    EXPECT_TRUE(screen->ListError().empty());
}

TEST_F(GamesScreenTest, TheReplayStepsTheBoardAndTheMovesAndExportsThePdn) {
    const PdnGame game = SampleGame();
    ASSERT_TRUE(Game::SaveFinishedGame(game));
    const auto positions = ReplayPdn(*::Rules::Default().Find("international"), game);
    Open();
    TapEntry(0);
    ASSERT_TRUE(screen->ReplayShown());
    const auto board = screen->sceneObject()
                           .FindChild("Replay")
                           ->FindChild("Board")
                           ->GetComponent<ReplayBoardDrawable>();
    ASSERT_TRUE(board && board->board);
    EXPECT_EQ(Layout(*board->board), Layout(positions[0].board));
    for (int i = 0; i < 3; ++i) TapNext();
    EXPECT_EQ(screen->Replay()->Index(), 3u);
    EXPECT_EQ(Layout(*board->board), Layout(positions[3].board));
    const auto moveList = screen->sceneObject()
                              .FindChild("Replay")
                              ->FindChild("MoveList")
                              ->GetComponent<Game::MoveListView>();
    ASSERT_TRUE(moveList);
    // The whole game is listed; the line of the last move played stands out.
    EXPECT_EQ(moveList->ShownLines(), Game::MoveListView::Lines(game.moves));
    ASSERT_GT(moveList->ShownLines().size(), 2u);
    EXPECT_EQ(moveList->MarkedLine(), std::optional<std::size_t>(1));
    TapPrevious();
    EXPECT_EQ(Layout(*board->board), Layout(positions[2].board));
    EXPECT_EQ(moveList->MarkedLine(), std::optional<std::size_t>(0));
    EXPECT_EQ(moveList->ShownLines(), Game::MoveListView::Lines(game.moves));

    TapExport();
    EXPECT_EQ(ReadPdn(backend->ClipboardText()), game);
    EXPECT_EQ(screen->sceneObject()
                  .FindChild("Replay")
                  ->FindChild("Status")
                  ->GetComponent<Engine::Text>()
                  ->text,
              GamesScreen::COPIED);

    backend->InjectBack();
    Frames(2);
    EXPECT_FALSE(screen->ReplayShown());
    EXPECT_EQ(menuLoads, 0);
    backend->InjectBack();
    Frames(3);
    EXPECT_EQ(menuLoads, 1);
}

TEST_F(GamesScreenTest, AnImportedGameOpensInTheReplayWithNoSavedGames) {
    GamesScreen::OpenOnStart(
        std::make_shared<GameReplay>(SampleGame("Kees", "Piet"), ::Rules::Default()));
    Open();
    ASSERT_TRUE(screen->ReplayShown());
    EXPECT_EQ(screen->Replay()->Game().Tag("White"), "Kees");
    EXPECT_TRUE(screen->Entries().empty());
    backend->InjectBack();
    Frames(2);
    EXPECT_FALSE(screen->ReplayShown());
    EXPECT_TRUE(screen->sceneObject().FindChild("List")->FindChild("Empty")->ActiveSelf());
}

}  // namespace
}  // namespace GamesTests
