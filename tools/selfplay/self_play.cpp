#include "self_play.h"

#include <functional>
#include <memory>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "board/theme.h"
#include "game_data/bundle/content_data.h"
#include "match/ai_player.h"
#include "match/engine_player.h"
#include "match/game_handler.h"
#include "match/simple_delay_turn_adapter.h"
#include "match/timer.h"
#include "platform/engine/backend.h"
#include "platform/engine/runtime.h"
#include "platform/engine/scene_object.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/random.h"
#include "play/level_manager.h"
#include "random_player.h"
#include "rules/rules.h"
#include "shell/flow/game_manager.h"

namespace SelfPlay {
namespace {

using Engine::Handle;
using Engine::SceneObject;

constexpr const char* SCENE = "SelfPlayMatch";

// No window, no drawing, no input: only the virtual clock.
class ClockOnlyBackend : public Engine::Backend {
public:
    explicit ClockOnlyBackend(float step) : _step(step) {}
    std::vector<Engine::InputEvent> PollEvents() override { return TakeInjected(); }
    float NextDeltaTime() override { return _step; }
    Engine::Painter* BeginFrame() override { return nullptr; }
    void EndFrame() override {}
    void RequestScreenshot(const std::string&) override {}
    bool IsHeadless() const override { return true; }

private:
    float _step;
};

// What one game leaves behind for the loop that watches it.
struct GameState {
    bool over = false;
    bool stopped = false;  // the move limit was reached
    Handle<Game::IPlayer> winner;
    Game::GameOverReason reason = Game::GameOverReason::End;
    int moves = 0;
    Handle<Game::IPlayer> computer;
    Handle<Game::EnginePlayer> searchers[2];  // [0] the player, [1] the opponent, if they search
};

// Starts the match on the scene's first frame, once every object is in place.
class Starter : public Engine::Component {
public:
    explicit Starter(Handle<Game::GameHandler> handler) : _handler(std::move(handler)) {}

protected:
    void Start() override {
        if (_handler) _handler->StartTheGame();
    }

private:
    Handle<Game::GameHandler> _handler;
};

std::shared_ptr<Game::ITurnAdapter> LocalAdapter() {
    const Game::DelayLimits limits{Game::LevelManager::TURN_ADAPTER_DELAY,
                                   Game::LevelManager::TURN_ADAPTER_DELAY};
    return std::make_shared<Game::SimpleDelayTurnAdapter>(limits, limits);
}

template <class T>
Handle<Game::BasePlayer> MakePlayer(Handle<SceneObject> parent, const std::string& name,
                                    ::UnitType side, Handle<Game::CheckerBoard> board) {
    Handle<T> player = SceneObject::Create(name, parent)->template AddComponent<T>();
    Game::BasePlayer::InitParams params;
    params.UnitType = side;
    params.CheckerBoard = board;
    params.TurnAdapter = LocalAdapter();
    params.Name = name;
    player->Init(params);
    if constexpr (std::is_base_of_v<Game::AIPlayer, T> || std::is_base_of_v<Game::EnginePlayer, T>)
        player->SetDelayMoveTimeBound(
            {Game::LevelManager::AI_MIN_THINK, Game::LevelManager::AI_MAX_THINK});
    return player;
}

// The computer of a level, as the level manager makes it, moving at random while `opening`
// says so.
Handle<Game::BasePlayer> MakeComputer(Handle<SceneObject> parent, const std::string& name,
                                      ::UnitType side, Handle<Game::CheckerBoard> board,
                                      ComputerLevel level, Handle<Game::EnginePlayer>& searcher,
                                      const std::function<bool()>& opening) {
    if (level == ComputerLevel::Easy) {
        Handle<Game::BasePlayer> player =
            MakePlayer<OpeningPlayer<Game::AIPlayer>>(parent, name, side, board);
        Engine::HandleCast<OpeningPlayer<Game::AIPlayer>>(player)->SetOpening(opening);
        return player;
    }
    Handle<Game::BasePlayer> player =
        MakePlayer<OpeningPlayer<Game::EnginePlayer>>(parent, name, side, board);
    Engine::HandleCast<OpeningPlayer<Game::EnginePlayer>>(player)->SetOpening(opening);
    searcher = Engine::HandleCast<Game::EnginePlayer>(player);
    searcher->SetLevel(level);
    return player;
}

// One match in the current scene: the first room group's board, the referee, the timer and
// the two players as the level manager sets them up against the computer.
void BuildMatch(const std::shared_ptr<const Model::ThemeData>& theme, const ::Rule& rule,
                ::UnitType computerSide, const Options& options,
                const std::shared_ptr<GameState>& state) {
    const Opponent opponent = options.opponent;
    const int moveLimit = options.moveLimit;
    Handle<SceneObject> root = SceneObject::Create("SelfPlay");
    Handle<Game::GameHandler> handler =
        SceneObject::Create("GameHandler", root)->AddComponent<Game::GameHandler>();
    Handle<Game::Timer> timer = SceneObject::Create("Timer", root)->AddComponent<Game::Timer>();
    Handle<Game::Theme> view = Model::Theme(theme).Instantiate(root);
    Handle<Game::CheckerBoard> board = view->Board();
    board->SetBoardSize({rule.BoardSize(), rule.BoardSize()});
    board->Init();

    const ::UnitType otherSide =
        computerSide == ::UnitType::Black ? ::UnitType::White : ::UnitType::Black;
    const int openingMoves = options.openingMoves;
    const std::function<bool()> opening = [state, openingMoves] {
        return state->moves < openingMoves;
    };
    Handle<Game::BasePlayer> computer = MakeComputer(root, "computer", computerSide, board,
                                                     options.player, state->searchers[0], opening);
    Handle<Game::BasePlayer> other =
        opponent == Opponent::Random
            ? MakePlayer<RandomPlayer>(root, "random", otherSide, board)
            : MakeComputer(root, "opponent", otherSide, board, options.opponentLevel,
                           state->searchers[1], opening);
    state->computer = computer;

    Game::GameHandler::InitParams params;
    params.Board = board;
    params.BlackPlayer = computerSide == ::UnitType::Black ? computer : other;
    params.WhitePlayer = computerSide == ::UnitType::Black ? other : computer;
    params.Timer = timer;
    params.TurnTime = Game::LevelManager::TURN_TIME;
    params.UnitTemplate = view->Unit();
    params.Rule = rule;
    handler->Init(params);

    handler->GameOver().Add([state](const Game::GameHandlerGameOverResult& result) {
        state->over = true;
        state->winner = result.Winner;
        state->reason = result.GameOverReason;
    });
    for (const Handle<Game::BasePlayer>& player : {computer, other})
        player->OnPlayerRequestAcceptedToMove().Add(
            [state](Handle<Game::IPlayer>, Game::MoveRequestPtr) { ++state->moves; });
    // A turn begins only after the last move was applied and did not end the game.
    handler->TurnStart().Add([state, handler, moveLimit](Handle<Game::IPlayer>) {
        if (state->moves < moveLimit || !handler) return;
        handler->StopTheGame();
        state->stopped = true;
    });
    root->AddComponent<Starter>(handler);
}

bool Thinking(const GameState& state) {
    for (const Handle<Game::EnginePlayer>& searcher : state.searchers) {
        if (const Game::EnginePlayer* player = searcher.Get(); player && player->Thinking()) return true;
    }
    return false;
}

// Runs the loaded game's frames until it ends, is stopped at the move limit or runs too long.
void PlayOut(Engine::Runtime& runtime, const GameState& state, double maxSeconds) {
    runtime.Step();  // the scene is built at the end of this frame
    const double started = Engine::Time::time();
    while (!state.over && !state.stopped && Engine::Time::time() - started < maxSeconds) {
        // The virtual clock must not run on while a search thinks in real time: the turn
        // clock would run out under it.
        while (Thinking(state) && Platform::MainThread().Empty())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        runtime.Step();
    }
}

GameRecord RecordOf(int number, ::UnitType computerSide, const GameState& state) {
    GameRecord game;
    game.number = number;
    game.computerSide = computerSide;
    game.moves = state.moves;
    game.reason = state.reason;
    if (state.over) {
        game.outcome = Game::IsDraw(state.reason)       ? GameRecord::Outcome::Drawn
                       : state.winner == state.computer ? GameRecord::Outcome::ComputerWon
                                                        : GameRecord::Outcome::OpponentWon;
    }
    return game;
}

void Count(Summary& summary, GameRecord::Outcome outcome) {
    switch (outcome) {
        case GameRecord::Outcome::ComputerWon:
            ++summary.wins;
            break;
        case GameRecord::Outcome::OpponentWon:
            ++summary.losses;
            break;
        case GameRecord::Outcome::Drawn:
            ++summary.draws;
            break;
        case GameRecord::Outcome::Unfinished:
            ++summary.unfinished;
            break;
    }
}

const char* SideName(::UnitType side) {
    return side == ::UnitType::Black ? "black" : "white";
}

const char* ReasonName(Game::GameOverReason reason) {
    switch (reason) {
        case Game::GameOverReason::End:
            return "End";
        case Game::GameOverReason::PlayerLeft:
            return "PlayerLeft";
        case Game::GameOverReason::TimeUp:
            return "TimeUp";
        case Game::GameOverReason::Resigned:
            return "Resigned";
        case Game::GameOverReason::DrawRepetition:
            return "DrawRepetition";
        case Game::GameOverReason::DrawMoveRule:
            return "DrawMoveRule";
        case Game::GameOverReason::DrawAgreed:
            return "DrawAgreed";
    }
    return "?";
}

}  // namespace

std::string FormatGame(const GameRecord& game, Opponent opponent) {
    const std::string prefix = "game " + std::to_string(game.number) + ": ";
    if (game.outcome == GameRecord::Outcome::Unfinished)
        return prefix + "unfinished, move limit reached after " + std::to_string(game.moves) +
               " moves";
    if (game.outcome == GameRecord::Outcome::Drawn)
        return prefix + "draw, reason " + ReasonName(game.reason) + ", " +
               std::to_string(game.moves) + " moves";
    const bool computerWon = game.outcome == GameRecord::Outcome::ComputerWon;
    const ::UnitType otherSide =
        game.computerSide == ::UnitType::Black ? ::UnitType::White : ::UnitType::Black;
    const std::string winner =
        computerWon ? "computer" : (opponent == Opponent::Random ? "random" : "opponent");
    return prefix + "winner " + winner + " (" +
           SideName(computerWon ? game.computerSide : otherSide) + "), reason " +
           ReasonName(game.reason) + ", " + std::to_string(game.moves) + " moves";
}

std::string FormatSummary(const Summary& summary) {
    return "wins " + std::to_string(summary.wins) + " losses " + std::to_string(summary.losses) +
           " draws " + std::to_string(summary.draws) + " unfinished " +
           std::to_string(summary.unfinished);
}

Summary Run(const Options& options, std::ostream& out) {
    if (options.games < 1) throw std::invalid_argument("the number of games must be at least 1");
    const ::Rule* rule = ::Rules::Default().Find(options.ruleId);
    if (!rule) throw std::invalid_argument("unknown rule \"" + options.ruleId + "\"");
    const Content::ContentData content = Content::ContentData::Load();
    if (!content.RoomGroups || content.RoomGroups->size() == 0)
        throw std::runtime_error("there is no room group to take the board from");
    const std::shared_ptr<const Model::ThemeData> theme = content.RoomGroups->begin()->ThemePtr();

    if (options.seed) Platform::SeedRandom(*options.seed);
    Engine::RuntimeOptions runtimeOptions;
    runtimeOptions.fixedDeltaTime = options.frameStep;
    Engine::Runtime runtime(std::make_unique<ClockOnlyBackend>(options.frameStep), runtimeOptions);
    GameManager::SetSelectedRule(*rule);

    Summary summary;
    std::shared_ptr<GameState> state;
    ::UnitType computerSide = ::UnitType::Black;
    Engine::SceneManager::Register(SCENE, [&] {
        BuildMatch(theme, *rule, computerSide, options, state);
    });
    // Every turn ends in a move or in time-up after 30 s, so a game cannot outlast this.
    const double maxSeconds = (options.moveLimit + 2) * (Game::LevelManager::TURN_TIME + 5.0);

    double thinking[2] = {0, 0};
    int searches[2] = {0, 0};
    for (int number = 1; number <= options.games; ++number) {
        computerSide = number % 2 == 1 ? ::UnitType::Black : ::UnitType::White;
        state = std::make_shared<GameState>();
        Engine::SceneManager::LoadScene(SCENE);
        PlayOut(runtime, *state, maxSeconds);
        for (int i = 0; i < 2; ++i) {
            if (const Game::EnginePlayer* searcher = state->searchers[i].Get()) {
                thinking[i] += searcher->ThinkingSeconds();
                searches[i] += searcher->Searches();
            }
        }

        const GameRecord game = RecordOf(number, computerSide, *state);
        Count(summary, game.outcome);
        summary.games.push_back(game);
        out << FormatGame(game, options.opponent) << std::endl;
        if (options.progress && (searches[0] > 0 || searches[1] > 0)) {
            *options.progress << "after game " << number << ": seconds per move: player "
                              << (searches[0] > 0 ? thinking[0] / searches[0] : 0) << " opponent "
                              << (searches[1] > 0 ? thinking[1] / searches[1] : 0) << std::endl;
        }
    }
    Engine::SceneManager::Register(SCENE, nullptr);
    if (searches[0] > 0) summary.playerSecondsPerMove = thinking[0] / searches[0];
    if (searches[1] > 0) summary.opponentSecondsPerMove = thinking[1] / searches[1];
    return summary;
}

}  // namespace SelfPlay
