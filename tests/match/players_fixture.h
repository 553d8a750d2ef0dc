#pragma once
// Shared by the player tests: the match tests' headless runtime on a 1/64 s clock (a binary
// fraction, so no pause or delay ends exactly on a frame boundary), a fake board with
// trays that behave like the real board's, a turn-time display that records what it is
// shown, and a match of real players, timer and game handler for a real rule variant.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/audio_manager.h"
#include "match/base_player.h"
#include "match/board_conversions.h"
#include "match/game_player.h"
#include "match/local_player.h"
#include "match/simple_delay_turn_adapter.h"
#include "match_fixture.h"
#include "platform/services/audio_device.h"
#include "platform/services/errors.h"
#include "platform/services/preference_store.h"
#include "rules/corner_move_calculator.h"
#include "rules/rules.h"
#include "shell/flow/game_manager.h"

namespace PlayersTests {

using namespace MatchTests;
using namespace Game;
using Engine::Vec3;

constexpr float DT = 1.0f / 64.0f;
constexpr int TRAY_SLOTS = 12;

// Frames a tween at `speed` units a second needs to deliver progress 1 over `distance`.
inline int TweenFrames(double distance, double speed) {
    return int(std::ceil(distance / speed / DT - 1e-6));
}
// Frames a wait of `seconds` lasts (it resumes in the first frame at or after its end).
inline int PauseFrames(double seconds) {
    return int(std::ceil(seconds / DT - 1e-6));
}

inline float Distance(Vec3 a, Vec3 b) {
    const Vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The board hands out the first free tray slot and counts a slot as used only once a piece
// is parked in it, as the real board does. White pieces go to a tray right of the board,
// Black ones to a tray on its left.
class TrayBoard : public FakeBoard {
public:
    explicit TrayBoard(int size) : FakeBoard(size), _size(size) {}

    void BuildTrays() {
        for (int k = 0; k < TRAY_SLOTS; ++k) {
            auto white = SceneObject::Create("white slot", SceneObjectHandle());
            white->transform().localPosition = {float(_size + 2), 0.5f * float(k), 0};
            whiteSlots.push_back(white);
            auto black = SceneObject::Create("black slot", SceneObjectHandle());
            black->transform().localPosition = {-3.0f, 0.5f * float(k), 0};
            blackSlots.push_back(black);
        }
    }

    Handle<SceneObject> GetFreeHolder(::UnitType type) override {
        ++holderRequests;
        for (const auto& slot : type == ::UnitType::White ? whiteSlots : blackSlots)
            if (std::find(used.begin(), used.end(), slot) == used.end()) return slot;
        throw InvalidOperationError("Sequence contains no elements");
    }
    void HoldTheUnitTo(Handle<IUnit> unit, Handle<SceneObject> holder) override {
        FakeBoard::HoldTheUnitTo(unit, holder);
        parked.push_back({unit, holder});
        used.push_back(holder);
    }

    std::vector<Handle<SceneObject>> whiteSlots, blackSlots, used;
    std::vector<std::pair<Handle<IUnit>, Handle<SceneObject>>> parked;
    int holderRequests = 0;

private:
    int _size;
};

class FakeProgressBar : public Engine::Component, public IProgressBar {
public:
    bool Active() const override { return active; }
    void SetActive(bool a) override { active = a; }
    float Value() const override { return value; }
    void SetValue(float v) override { value = v; }
    void SetKill(std::int32_t k) override { kills.push_back(k); }
    ::UnitType UnitType() const override { return type; }
    void SetUnitType(::UnitType t) override { type = t; }

    bool active = false;
    float value = -100;
    std::vector<std::int32_t> kills;
    ::UnitType type = ::UnitType::Black;
};

// A player that never moves by itself and lets the test reach the protected operations.
class ProbePlayer : public BasePlayer {
public:
    bool RequestToMove(MoveRequestPtr) override { return false; }
    using BasePlayer::MakeMoves;
    using BasePlayer::RequestForMove;

    std::vector<std::string> reactions;
    int inits = 0;

protected:
    void OnInit() override { ++inits; }
    void TurnStarted() override { reactions.push_back("TurnStarted"); }
    void TurnEnded() override { reactions.push_back("TurnEnded"); }
};

inline std::shared_ptr<ITurnAdapter> LocalAdapter() {
    return std::make_shared<SimpleDelayTurnAdapter>(DelayLimits{0.1f, 0.1f},
                                                    DelayLimits{0.1f, 0.1f});
}

class PlayersTest : public MatchTest {
protected:
    void SetUp() override {
        MatchTest::SetUp();
        clock->frameTime = DT;
        Platform::SetPreferences(nullptr);
        audio = std::make_shared<Platform::HeadlessAudioDevice>();
        Platform::SetAudio(audio);
        AudioManager::Create();
    }
    void TearDown() override {
        MatchTest::TearDown();
        Platform::SetAudio(nullptr);
        Platform::SetPreferences(nullptr);
    }

    // Makes `ruleId` the selected variant (players build their move generator from it).
    void SelectRule(const std::string& ruleId) {
        const ::Rule* found = ::Rules::Default().Find(ruleId);
        ASSERT_NE(found, nullptr) << ruleId;
        GameManager::SetSelectedRule(*found);
        rule = *found;
    }

    template <class T>
    Handle<T> MakePlayer(::UnitType type, const std::string& name,
                         std::shared_ptr<ITurnAdapter> adapter = LocalAdapter()) {
        auto player = SceneObject::Create(name, matchRoot)->AddComponent<T>();
        BasePlayer::InitParams params;
        params.UnitType = type;
        params.CheckerBoard = board;
        params.TurnAdapter = std::move(adapter);
        params.Name = name;
        player->Init(params);
        return player;
    }

    // A match of the selected variant with the two given players, initialised (pieces on
    // the start squares) but not started.
    void BuildPlayersMatch(const std::string& ruleId,
                           std::function<Handle<BasePlayer>(::UnitType)> makePlayer) {
        SelectRule(ruleId);
        matchRoot = SceneObject::Create("match");
        trays = SceneObject::Create("board", matchRoot)->AddComponent<TrayBoard>(rule.BoardSize());
        board = trays;
        trays->Build();
        trays->BuildTrays();
        blackPlayer = makePlayer(::UnitType::Black);
        whitePlayer = makePlayer(::UnitType::White);
        timer = SceneObject::Create("timer", matchRoot)->AddComponent<Timer>();
        handler = SceneObject::Create("handler", matchRoot)->AddComponent<GameHandler>();
        handler->TurnStart().Add(
            [this](Handle<IPlayer> p) { log.push_back("TurnStart " + p->Name()); });
        handler->TurnEnd().Add(
            [this](Handle<IPlayer> p) { log.push_back("TurnEnd " + p->Name()); });
        GameHandler::InitParams params;
        params.Board = board;
        params.WhitePlayer = whitePlayer;
        params.BlackPlayer = blackPlayer;
        params.Timer = timer;
        params.TurnTime = 30;
        params.UnitTemplate = board;
        params.Rule = rule;
        handler->Init(params);
    }

    // Arrange() links pieces and squares; this also puts every piece on screen where its
    // square is, as the game handler does at the start.
    void ArrangeOnScreen(const std::vector<Piece>& pieces) {
        Arrange(pieces);
        for (const auto& box : board->BoxesEnumerable())
            if (Handle<IUnit> unit = box->Unit())
                unit->SceneTransform().SetPosition(box->SceneTransform().Position());
    }

    // Starts the match and runs frames until Black's turn has begun (its clock runs).
    void StartAndWaitForBlack() {
        InFrame([this] { handler->StartTheGame(); });
        RunUntil([this] { return handler->CurrentPlayer() == blackPlayer && timer->Running(); });
    }

    // Runs frames until `done` holds; returns the number of frames run.
    int RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return i;
            runtime->Step();
        }
        ADD_FAILURE() << "condition not reached in " << maxFrames << " frames";
        return maxFrames;
    }

    // The side's legal alternatives on the board as it stands, in the generator's order.
    std::vector<MoveInfo> Legal(::UnitType side) const {
        BoardData model = ExtensionFunctions::ToBoardData(*board);
        CornerMoveCalculator calculator(rule);
        calculator.SetBoard(model);
        std::vector<MoveInfo> legal;
        for (auto& alternatives :
             ExtensionFunctions::FromMoveInfoData(*board, calculator.GetMoves(side)))
            for (auto& info : alternatives) legal.push_back(info);
        return legal;
    }

    // The alternative of the piece on `from` that lands on these squares in order.
    MoveInfo Alternative(::UnitType side, VecInt from, const std::vector<VecInt>& ends) const {
        for (const MoveInfo& info : Legal(side)) {
            if (info.Moves.size() != ends.size() ||
                info.Moves.front().StartBox->Coordinate() != from)
                continue;
            bool same = true;
            for (std::size_t i = 0; i < ends.size(); ++i)
                same = same && info.Moves[i].EndBox->Coordinate() == ends[i];
            if (same) return info;
        }
        ADD_FAILURE() << "no such alternative";
        return {};
    }

    Handle<IUnit> UnitOn(VecInt c) const { return board->BoxAt(c)->Unit(); }
    Vec3 SquarePosition(VecInt c) const { return board->BoxAt(c)->transform().Position(); }

    int SelectionSounds() const {
        int n = 0;
        for (const auto& played : audio->PlayedSounds())
            if (played.clip == AudioManager::SELECT_PIECE_CLIP) ++n;
        return n;
    }

    std::shared_ptr<Platform::HeadlessAudioDevice> audio;
    Handle<TrayBoard> trays;
    Handle<BasePlayer> blackPlayer, whitePlayer;
};

}  // namespace PlayersTests
