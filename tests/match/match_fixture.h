#pragma once
// Shared by the match tests: a headless runtime on a clock whose frame length the test can
// change, test rule variants, and a match (fake board, two scripted players, a Timer and
// the GameHandler) ready to initialise.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../support/clock_backend.h"
#include "fake_board.h"
#include "match/game_handler.h"
#include "match/timer.h"
#include "platform/engine/backend.h"
#include "platform/engine/runtime.h"
#include "platform/services/log.h"
#include "scripted_player.h"

namespace MatchTests {

using ClockBackend = TestSupport::ClockBackend;

// Runs test code inside a frame (during Update), where game code normally runs: a routine
// started there first resumes in the following frame.
class FrameHook : public Engine::Component {
public:
    std::vector<std::function<void()>> calls;

protected:
    void Update() override {
        auto now = std::move(calls);
        calls.clear();
        for (auto& call : now) call();
    }
};

// American-like: 8x8, three rows, pawns capture forward only, short kings, free choice.
inline ::Rule PlainRule() {
    ::Rule::Fields f;
    f.id = "test-plain";
    f.isBlackCorners = true;
    f.boardSize = 8;
    f.pawnInitialRowCount = 3;
    f.continuePawnJumpAtBoardEnd = false;
    f.allowPawnCutLead = true;
    f.cutOrders = {CutOrder::FreeChoice};
    return ::Rule(f);
}

// As PlainRule, but pawns capture backwards too and go on jumping from the last row.
inline ::Rule BackwardRule() {
    ::Rule::Fields f;
    f.id = "test-backward";
    f.isBlackCorners = true;
    f.boardSize = 8;
    f.pawnInitialRowCount = 3;
    f.allowBackwardCutForPawns = true;
    f.continuePawnJumpAtBoardEnd = true;
    f.allowPawnCutLead = true;
    f.cutOrders = {CutOrder::FreeChoice};
    return ::Rule(f);
}

// One piece of an arranged position: "B" / "W" pawn, "BK" / "WK" king.
struct Piece {
    VecInt at;
    std::string kind;
};

class MatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::SetLogToStderr(false);
        auto backend = std::make_unique<ClockBackend>();
        clock = backend.get();
        runtime = std::make_unique<Engine::Runtime>(std::move(backend));
        hook = SceneObject::Create("hook")->AddComponent<FrameHook>();
    }
    void TearDown() override {
        runtime.reset();
        Platform::SetLogToStderr(true);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Step();
    }
    // Runs `call` during the next frame's Update.
    void InFrame(std::function<void()> call) {
        hook->calls.push_back(std::move(call));
        runtime->Step();
    }

    // Builds the match objects (not initialised).
    void BuildMatch(const ::Rule& matchRule) {
        rule = matchRule;
        auto root = SceneObject::Create("match");
        board = SceneObject::Create("board", root)->AddComponent<FakeBoard>(rule.BoardSize());
        board->Build();
        black = SceneObject::Create("black", root)
                    ->AddComponent<ScriptedPlayer>(::UnitType::Black, "Black", log);
        white = SceneObject::Create("white", root)
                    ->AddComponent<ScriptedPlayer>(::UnitType::White, "White", log);
        for (auto& player : {black, white}) {
            player->board = board;
            player->rule = &rule;
        }
        timer = SceneObject::Create("timer", root)->AddComponent<Timer>();
        handler = SceneObject::Create("handler", root)->AddComponent<GameHandler>();
        matchRoot = root;
        handler->TurnStart().Add(
            [this](Handle<IPlayer> p) { log.push_back("TurnStart " + p->Name()); });
        handler->TurnEnd().Add(
            [this](Handle<IPlayer> p) { log.push_back("TurnEnd " + p->Name()); });
        handler->GameOver().Add(
            [this](const GameHandlerGameOverResult& r) { results.push_back(r); });
    }

    GameHandler::InitParams Params() const {
        GameHandler::InitParams params;
        params.Board = board;
        params.WhitePlayer = white;
        params.BlackPlayer = black;
        params.Timer = timer;
        params.TurnTime = 30;
        params.UnitTemplate = board;
        params.Rule = rule;
        return params;
    }

    void StartMatch(const ::Rule& matchRule) {
        BuildMatch(matchRule);
        handler->Init(Params());
        log.clear();
    }

    // Replaces the position on the view, reusing the match's own pieces (so identities
    // stay those the game handler knows); pieces not needed are taken off the board.
    void Arrange(const std::vector<Piece>& pieces) {
        for (const auto& box : board->BoxesEnumerable()) box->SetUnit({});
        std::size_t next = 0;
        for (const Piece& piece : pieces) {
            Handle<FakeUnit> unit = board->units.at(next++);
            unit->SetUnitType(piece.kind[0] == 'B' ? ::UnitType::Black : ::UnitType::White);
            unit->crowned = piece.kind.size() > 1;
            Handle<FakeBox> box = board->BoxAt(piece.at);
            unit->SetBox(box);
            box->SetUnit(unit);
        }
        for (; next < board->units.size(); ++next) board->units[next]->SetBox({});
    }

    // The position on the view as text ("1,1=B 3,3=WK ..."), checking that every piece and
    // its square agree.
    std::string Position() const {
        std::string text;
        for (const auto& box : board->BoxesEnumerable()) {
            Handle<IUnit> unit = box->Unit();
            if (!unit) continue;
            EXPECT_TRUE(unit->Box() == box) << "piece " << unit->Id() << " and its square disagree";
            const VecInt c = box->Coordinate();
            text += std::to_string(c.x) + "," + std::to_string(c.y) + "=" +
                    (unit->UnitType() == ::UnitType::Black ? "B" : "W") +
                    (unit->Crowned() ? "K" : "") + " ";
        }
        return text;
    }

    // The legal alternative of `player` that visits these squares in order, if any.
    std::optional<MoveInfo> Find(const Handle<ScriptedPlayer>& player, VecInt from,
                                 std::vector<VecInt> ends) const {
        for (const MoveInfo& info : player->Legal()) {
            if (info.Moves.size() != ends.size()) continue;
            if (info.Moves.front().StartBox->Coordinate() != from) continue;
            bool same = true;
            for (std::size_t i = 0; i < ends.size(); ++i)
                same = same && info.Moves[i].EndBox->Coordinate() == ends[i];
            if (same) return info;
        }
        return std::nullopt;
    }

    static MoveRequestPtr RequestOf(const MoveInfo& info) {
        auto request = std::make_shared<MoveRequest>();
        request->Unit = info.Unit;
        request->Moves = info.Moves;
        return request;
    }

    // Lines of `log` that start with one of the prefixes, in order.
    std::vector<std::string> LogOf(std::initializer_list<std::string> prefixes) const {
        std::vector<std::string> lines;
        for (const std::string& line : log)
            for (const std::string& prefix : prefixes)
                if (line.rfind(prefix, 0) == 0) {
                    lines.push_back(line);
                    break;
                }
        return lines;
    }

    ClockBackend* clock = nullptr;
    std::unique_ptr<Engine::Runtime> runtime;
    Handle<FrameHook> hook;

    ::Rule rule;
    Handle<SceneObject> matchRoot;
    Handle<FakeBoard> board;
    Handle<ScriptedPlayer> black, white;
    Handle<Timer> timer;
    Handle<GameHandler> handler;
    std::vector<std::string> log;
    std::vector<GameHandlerGameOverResult> results;
};

}  // namespace MatchTests
