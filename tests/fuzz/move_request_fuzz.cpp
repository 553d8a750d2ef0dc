// The move a device receives from the other device of an online match (event 20): the text
// is the other side's, so any bytes must be either refused with a reason or turned into a
// request on this match's own pieces and squares, and a request read back must encode to a
// text that reads back the same. The match here is a bare 8x8 board with 24 pieces named by
// their start squares, as a real match names them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "play/network_move_utils.h"

namespace {

using namespace Game;

[[noreturn]] void NotInAScene() { throw std::logic_error("the fuzz board has no scene"); }

class Box : public IBox {
public:
    explicit Box(VecInt at) : _at(at) {}
    Engine::Transform& SceneTransform() override { NotInAScene(); }
    Handle<Engine::SceneObject> SceneNode() override { return {}; }
    Event<Handle<IBox>>& Clicked() override { return _clicked; }
    ::BoxType BoxType() const override { return ::BoxType::Black; }
    void SetBoxType(::BoxType) override {}
    Engine::Vec2 Size() const override { return {}; }
    void SetSize(Engine::Vec2) override {}
    Handle<IUnit> Unit() const override { return {}; }
    void SetUnit(Handle<IUnit>) override {}
    VecInt Coordinate() const override { return _at; }
    void SetCoordinate(VecInt at) override { _at = at; }
    bool Highlighted() const override { return false; }
    void SetHighlighted(bool) override {}

private:
    VecInt _at;
    Event<Handle<IBox>> _clicked;
};

class Unit : public IUnit {
public:
    explicit Unit(std::string id) : _id(std::move(id)) {}
    Engine::Transform& SceneTransform() override { NotInAScene(); }
    Handle<Engine::SceneObject> SceneNode() override { return {}; }
    const std::string& Id() const override { return _id; }
    Event<Handle<IUnit>>& Clicked() override { return _clicked; }
    Engine::Vec2 Size() const override { return {}; }
    void SetSize(Engine::Vec2) override {}
    Handle<IBox> Box() const override { return {}; }
    void SetBox(Handle<IBox>) override {}
    Handle<ICheckerBoard> CheckerBoard() const override { return {}; }
    void SetCheckerBoard(Handle<ICheckerBoard>) override {}
    bool Crowned() const override { return false; }
    ::UnitType UnitType() const override { return ::UnitType::Black; }
    void SetUnitType(::UnitType) override {}
    void SetCrown(std::function<void()> onComplete) override {
        if (onComplete) onComplete();
    }
    void SetCrowned(bool) override {}

private:
    std::string _id;
    Event<Handle<IUnit>> _clicked;
};

class Board : public ICheckerBoard {
public:
    Board() {
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y) _boxes.push_back(std::make_shared<Box>(VecInt{x, y}));
    }
    VecInt BoardSize() const override { return {8, 8}; }
    Array2D<Engine::Vec2> BoardPositions() const override { return Array2D<Engine::Vec2>(8, 8); }
    Array2D<Handle<IBox>> Boxes() const override {
        Array2D<Handle<IBox>> boxes(8, 8);
        for (const auto& box : _boxes)
            boxes(box->Coordinate().x, box->Coordinate().y) = Handle<IBox>(std::weak_ptr<IBox>(box));
        return boxes;
    }
    Engine::Vec2 UnitSize() const override { return {}; }
    void HoldTheUnitTo(Handle<IUnit>, Handle<Engine::SceneObject>) override {}
    void ReturnFromTray(Handle<IUnit>) override {}
    Handle<Engine::SceneObject> GetFreeHolder(::UnitType) override { return {}; }
    std::vector<Handle<IBox>> BoxesEnumerable() const override {
        std::vector<Handle<IBox>> all;
        for (const auto& box : _boxes) all.push_back(Handle<IBox>(std::weak_ptr<IBox>(box)));
        return all;
    }

private:
    std::vector<std::shared_ptr<Box>> _boxes;
};

class Referee : public IGameHandler {
public:
    Referee() {
        for (int y : {0, 1, 2, 5, 6, 7})
            for (int x = (y % 2); x < 8; x += 2) {
                const std::string id = std::to_string(x) + "," + std::to_string(y);
                _units[id] = std::make_shared<Unit>(id);
            }
    }
    Event<Handle<IPlayer>>& TurnStart() override { return _turn; }
    Event<Handle<IPlayer>>& TurnEnd() override { return _turn; }
    Event<const GameHandlerGameOverResult&>& GameOver() override { return _over; }
    Handle<IPlayer> BlackPlayer() const override { return {}; }
    Handle<IPlayer> CurrentPlayer() const override { return {}; }
    TurnState CurrentTurnState() const override { return {}; }
    GameHandlerState CurrentState() const override { return {}; }
    Handle<IPlayer> WhitePlayer() const override { return {}; }
    float TurnElapsedTime() const override { return -1; }
    float TurnTime() const override { return 30; }
    void StartTheGame() override {}
    MoveTaskPtr RequestForMove(Handle<IPlayer>, MoveRequestPtr) override { return nullptr; }
    Handle<IUnit> GetUnitById(const std::string& id) const override {
        auto found = _units.find(id);
        return found == _units.end() ? Handle<IUnit>() : Handle<IUnit>(std::weak_ptr<IUnit>(found->second));
    }

private:
    std::map<std::string, std::shared_ptr<Unit>> _units;
    Event<Handle<IPlayer>> _turn;
    Event<const GameHandlerGameOverResult&> _over;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Board board;
    static Referee referee;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    MoveRequestPtr request = MoveUtils::GetMoveRequestFromEncodedString(text, referee, board, &error);
    if (!request) {
        if (error.empty()) std::abort();  // a refusal always says why
        return 0;
    }
    const std::string encoded = MoveUtils::GetEncodedMoveRequest(*request);
    MoveRequestPtr again = MoveUtils::GetMoveRequestFromEncodedString(encoded, referee, board, &error);
    if (!again || again->Unit != request->Unit || !(again->Moves == request->Moves)) std::abort();
    if (MoveUtils::GetEncodedMoveRequest(*again) != encoded) std::abort();
    return 0;
}
