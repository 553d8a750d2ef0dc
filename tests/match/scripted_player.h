#pragma once
// A player driven by the test: it takes and gives up turns at once or when told, records
// what the game handler asked of it, and (given a chooser) plays on its turn in its Update,
// completing the move's task at once or a few frames later.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/board_conversions.h"
#include "match/match_interfaces.h"
#include "platform/engine/component.h"
#include "rules/corner_move_calculator.h"

namespace MatchTests {

using namespace Game;

class ScriptedPlayer : public Engine::Component, public IPlayer {
public:
    using Chooser = std::function<std::optional<MoveInfo>(const std::vector<MoveInfo>&)>;

    ScriptedPlayer(::UnitType type, std::string name, std::vector<std::string>& log)
        : _type(type), _name(std::move(name)), _log(log) {}

    // IPlayer.
    Event<Handle<IPlayer>, MoveRequestPtr>& OnPlayerRequestAcceptedToMove() override {
        return _accepted;
    }
    const std::string& Name() const override { return _name; }
    const std::string& AvatarUrl() const override { return _avatar; }
    ::UnitType Type() const override { return _type; }
    UnitFinder ActiveUnits() const override { return _finder; }
    void SetActiveUnits(UnitFinder finder) override { _finder = std::move(finder); }
    Handle<IGameHandler> GameHandler() const override { return _handler; }
    void SetGameHandler(Handle<IGameHandler> handler) override { _handler = handler; }
    std::shared_ptr<ITurnAdapter> TurnAdapter() const override { return _adapter; }
    void SetTurnAdapter(std::shared_ptr<ITurnAdapter> adapter) override { _adapter = adapter; }
    bool IsMyTurn() const override { return _isMyTurn; }
    void SetTurn(bool isMine, std::function<void()> completed) override {
        _isMyTurn = isMine;
        _movedThisTurn = false;
        _log.push_back(_name + (isMine ? ".SetTurn(true)" : ".SetTurn(false)"));
        if (completeTurnAtOnce) {
            if (completed) completed();
        } else {
            pendingTurn = std::move(completed);
        }
    }
    bool RequestToMove(MoveRequestPtr moveRequest) override {
        MoveTaskPtr task = Request(std::move(moveRequest));
        if (task) task->MarkAsComplete();
        return task != nullptr;
    }

    // Asks the game handler, as a real player does; fires the accepted event.
    MoveTaskPtr Request(MoveRequestPtr request) {
        if (!_handler) return nullptr;
        MoveTaskPtr task = _handler->RequestForMove(SelfAs<IPlayer>(), request);
        if (task) _accepted.Invoke(SelfAs<IPlayer>(), request);
        return task;
    }

    // The side's legal alternatives on the board as it stands, through the conversions.
    std::vector<MoveInfo> Legal() const {
        BoardData model = ExtensionFunctions::ToBoardData(*board);
        CornerMoveCalculator calculator(*rule);
        calculator.SetBoard(model);
        std::vector<MoveInfo> legal;
        for (auto& alternatives :
             ExtensionFunctions::FromMoveInfoData(*board, calculator.GetMoves(_type)))
            for (auto& info : alternatives) legal.push_back(info);
        return legal;
    }

    Handle<ICheckerBoard> board;
    const ::Rule* rule = nullptr;
    bool completeTurnAtOnce = true;
    std::function<void()> pendingTurn;              // the held SetTurn completion
    Chooser chooser;                                // plays on its turn when set
    int animationFrames = 0;                        // frames between acceptance and MarkAsComplete
    std::function<void(const MoveInfo&)> onPlayed;  // after a move has been completed

protected:
    void Update() override {
        if (_task) {
            if (--_framesLeft <= 0) Complete();
            return;
        }
        if (!chooser || !_isMyTurn || _movedThisTurn || !_handler) return;
        if (_handler->CurrentPlayer() != SelfAs<IPlayer>()) return;
        std::optional<MoveInfo> choice = chooser(Legal());
        if (!choice) return;
        auto request = std::make_shared<MoveRequest>();
        request->Unit = choice->Unit;
        request->Moves = choice->Moves;
        _movedThisTurn = true;
        _task = Request(request);
        _played = *choice;
        _framesLeft = animationFrames;
        if (_task && _framesLeft <= 0) Complete();
    }

private:
    void Complete() {
        MoveTaskPtr task = std::move(_task);
        task->MarkAsComplete();
        if (onPlayed) onPlayed(_played);
    }

    Event<Handle<IPlayer>, MoveRequestPtr> _accepted;
    ::UnitType _type;
    std::string _name;
    std::string _avatar;
    std::vector<std::string>& _log;
    UnitFinder _finder;
    Handle<IGameHandler> _handler;
    std::shared_ptr<ITurnAdapter> _adapter;
    bool _isMyTurn = false;
    bool _movedThisTurn = false;
    MoveTaskPtr _task;
    MoveInfo _played;
    int _framesLeft = 0;
};

}  // namespace MatchTests
