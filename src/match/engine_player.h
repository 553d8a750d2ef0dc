#pragma once
// The computer opponent of the Medium, Hard and Expert levels: the search engine.
#include <memory>
#include <utility>

#include "match/base_player.h"
#include "rules/board_data.h"
#include "search/engine.h"
#include "shell/flow/computer_level.h"

namespace Game {

// The search budget of a level (Easy has none: it is AIPlayer). Node budgets keep a level
// deterministic for a seed; the time caps only guard a slow machine.
Search::Limits LevelLimits(ComputerLevel level);

// Plays like AIPlayer (a request to the game handler, the move animation, the task's
// completion) but chooses its move with the engine on a worker thread, so the frame loop
// keeps drawing while it thinks. The answer comes back through the main-thread queue; it is
// played once the thinking delay (a lower bound, so a quick answer still looks like thought)
// has passed too. Destroying the player (leaving the match) stops the search at once.
class EnginePlayer : public BasePlayer {
public:
    using DelayBound = std::pair<float, float>;

    ~EnginePlayer() override;

    void SetLevel(ComputerLevel level) { _level = level; }
    ComputerLevel Level() const { return _level; }
    DelayBound DelayMoveTimeBound() const { return _delayMoveTimeBound; }
    void SetDelayMoveTimeBound(DelayBound bound) { _delayMoveTimeBound = bound; }
    // The computer's moves come only from itself.
    bool RequestToMove(MoveRequestPtr) override { return false; }
    // Whether a search is running now (or its answer is on its way to the main thread).
    bool Thinking() const;
    // Wall-clock seconds of all searches so far, and their number.
    double ThinkingSeconds() const { return _thinkingSeconds; }
    int Searches() const { return _searches; }
    // The positions since the last capture or man move that it scores repetitions against,
    // its own answer's included.
    const Search::GameHistory& PositionsSeen() const { return _history; }

protected:
    void TurnStarted() override;
    void OnDestroy() override;

private:
    struct Worker;
    void Answered(std::uint64_t turn, const Search::Result& result);
    void PlayWhenReady();
    void StopThinking();

    ComputerLevel _level = ComputerLevel::Medium;
    DelayBound _delayMoveTimeBound{0.7f, 1.3f};
    std::unique_ptr<Search::Variant> _variant;
    std::shared_ptr<Worker> _worker;
    BoardData _board;  // the position of the current turn, for turning the answer into steps
    Search::Position _position;
    std::uint64_t _turn = 0;
    bool _delayOver = false;
    bool _answered = false;
    Search::Result _answer;
    // The game so far, so the search sees repetitions.
    Search::GameHistory _history;
    std::size_t _movesSeen = 0;  // the match's moves at the last turn, to notice a takeback
    double _thinkingSeconds = 0;
    int _searches = 0;
};

}  // namespace Game
