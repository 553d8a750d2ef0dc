#include "match/engine_player.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "match/board_conversions.h"
#include "platform/services/errors.h"
#include "platform/services/log.h"
#include "platform/services/main_thread_queue.h"
#include "platform/services/random.h"
#include "search/board_conversion.h"
#include "search/endgame/database.h"

namespace Game {

namespace {

// A missing or damaged weights file is said in the game's log, once.
void LogWeightsWarnings() {
    static const bool routed = [] {
        Search::SetWeightsWarning([](const std::string& text) { Platform::LogWarning(text); });
        return true;
    }();
    (void)routed;
}

}  // namespace

Search::Limits LevelLimits(ComputerLevel level) {
    Search::Limits limits;
    switch (level) {
        case ComputerLevel::Easy:
        case ComputerLevel::Medium:
            // Shallow, and blurred enough that a beginner can win.
            limits.maxDepth = 3;
            limits.maxNodes = 20000;
            limits.noise = 60;
            limits.maxSeconds = 0.3;
            break;
        case ComputerLevel::Hard:
            limits.maxDepth = 8;
            limits.endingPieces = 6;
            limits.maxNodes = 150000;
            limits.maxSeconds = 0.5;
            break;
        case ComputerLevel::Expert:
            limits.maxNodes = 1200000;
            limits.maxSeconds = 1.0;
            break;
    }
    return limits;
}

namespace {

// The endgame tables of a variant's family, read on a search thread (a large set takes a
// moment); a damaged one is left out with a warning.
std::shared_ptr<const Endgame::Database> SharedTables(const Search::Variant& variant) {
    return Endgame::SharedDatabase(variant, [](const std::string& problem) {
        Platform::LogWarning("Endgame table left out: " + problem);
    });
}

}  // namespace

// The search thread and its engine; shared with the thread so either may end first.
struct EnginePlayer::Worker {
    // Expert keeps its table from move to move (measured stronger); the other levels start
    // each search afresh, so a seed and a node budget decide their answer.
    Worker(const Search::Variant& v, bool keepTable)
        : variant(v), engine(v, 19, Search::Features{.keepTable = keepTable}) {}
    const Search::Variant& variant;
    Search::Engine engine;
    std::shared_ptr<const Endgame::Database> tables;  // the levels that convert and hold endings
    std::thread thread;
};

EnginePlayer::~EnginePlayer() {
    StopThinking();
}

void EnginePlayer::OnDestroy() {
    StopThinking();
}

bool EnginePlayer::Thinking() const {
    return _worker && _worker->thread.joinable() && !_answered;
}

void EnginePlayer::StopThinking() {
    if (!_worker) return;
    _worker->engine.Stop();
    if (_worker->thread.joinable()) _worker->thread.join();
}

void EnginePlayer::TurnStarted() {
    const Handle<ICheckerBoard> view = CheckBoard();
    ::MoveCalculator* calculator = MoveCalculator();
    if (!view || !calculator) return;
    Search::Position position;
    try {
        if (!_variant) {
            _variant = std::make_unique<Search::Variant>(calculator->Rule());
            _history = Search::GameHistory(*_variant);
        }
        _board = ExtensionFunctions::ToBoardData(*view);
        position = Search::FromBoard(*_variant, _board, Type());
    } catch (const std::exception& e) {
        Platform::LogWarning(std::string("The computer cannot read the board: ") + e.what());
        return;
    }
    StopThinking();
    _position = position;
    // Fewer moves than last time: some were taken back, and the positions it kept of them
    // never happened; it starts over from here.
    const std::size_t played = GameHandler() ? GameHandler()->MoveTexts().size() : 0;
    if (played < _movesSeen) _history = Search::GameHistory(*_variant);
    _movesSeen = played;
    _history.Add(position);
    if (!_worker) {
        LogWeightsWarnings();
        _worker = std::make_shared<Worker>(*_variant, _level == ComputerLevel::Expert);
    }
    _worker->engine.Allow();

    const std::uint64_t turn = ++_turn;
    _delayOver = false;
    _answered = false;
    const auto [low, high] = std::minmax({_delayMoveTimeBound.first, _delayMoveTimeBound.second});
    Invoke(
        "ThinkingDelay",
        [this, turn] {
            if (turn != _turn) return;
            _delayOver = true;
            PlayWhenReady();
        },
        Platform::RandomRange(low, high));

    Search::Limits limits = LevelLimits(_level);
    limits.seed = static_cast<std::uint64_t>(Platform::RandomRange(0, 2147483647));
    Handle<EnginePlayer> self = SelfAs<EnginePlayer>();
    std::shared_ptr<Worker> worker = _worker;
    // The worker touches only its own engine and the position copy; the answer goes to the
    // main thread, where a player that is gone by then simply drops it.
    // The game before this position, with the draw rules' counts.
    // The tables play only where a match showed them stronger: on 10x10 (SPRT H1, +24 Elo);
    // on 8x8 the search alone did better (H0), scoring a held draw as 0 too early.
    const bool useTables = (_level == ComputerLevel::Hard || _level == ComputerLevel::Expert) &&
                           worker->variant.BoardSize() == 10;
    worker->thread = std::thread([worker, position, limits, self, turn, history = _history,
                                  useTables] {
        if (useTables && !worker->tables) {
            worker->tables = SharedTables(worker->variant);
            worker->engine.SetEndgame(worker->tables.get());
        }
        Search::Result result = worker->engine.Think(position, limits, history);
        Platform::MainThread().Post([self, turn, result] {
            if (EnginePlayer* player = self.Get()) player->Answered(turn, result);
        });
    });
}

void EnginePlayer::Answered(std::uint64_t turn, const Search::Result& result) {
    if (turn != _turn) return;
    if (_worker && _worker->thread.joinable()) _worker->thread.join();
    _answered = true;
    _answer = result;
    // The position the answer leaves, as the opponent will see it.
    if (result.hasMove && _variant) _history.Add(Search::Play(*_variant, _position, result.best));
    _thinkingSeconds += result.seconds;
    ++_searches;
    PlayWhenReady();
}

void EnginePlayer::PlayWhenReady() {
    if (!_delayOver || !_answered) return;
    _answered = false;
    _delayOver = false;
    if (!_answer.hasMove || !_variant) return;
    const Handle<ICheckerBoard> view = CheckBoard();
    if (!view) return;
    MoveInfo info;
    try {
        info = ExtensionFunctions::FromMoveInfoData(*view, Search::ToMoveInfo(*_variant, _answer.best, _board));
    } catch (const std::exception& e) {
        Platform::LogWarning(std::string("The computer's move no longer fits the board: ") + e.what());
        return;
    }
    ApplyMove(info);
}

}  // namespace Game
