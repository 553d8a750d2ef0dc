#pragma once
// Plain board view objects for the match tests: squares, pieces and a board that also makes
// the pieces. They are real components, so destroying their scene objects empties every
// handle to them, just as the real board view does.
#include <functional>
#include <string>
#include <vector>

#include "match/match_interfaces.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"

namespace MatchTests {

using namespace Game;
using Engine::SceneObject;

class FakeBox : public Engine::Component, public IBox {
public:
    Engine::Transform& SceneTransform() override { return transform(); }
    Handle<SceneObject> SceneNode() override { return SceneObjectHandle(); }
    Event<Handle<IBox>>& Clicked() override { return _clicked; }
    ::BoxType BoxType() const override { return _boxType; }
    void SetBoxType(::BoxType type) override { _boxType = type; }
    Engine::Vec2 Size() const override { return _size; }
    void SetSize(Engine::Vec2 size) override { _size = size; }
    Handle<IUnit> Unit() const override { return _unit; }
    void SetUnit(Handle<IUnit> unit) override { _unit = unit; }
    VecInt Coordinate() const override { return _coordinate; }
    void SetCoordinate(VecInt c) override { _coordinate = c; }
    bool Highlighted() const override { return _highlighted; }
    void SetHighlighted(bool h) override { _highlighted = h; }
    void SetHighlightStyle(HighlightStyle style) override { _style = style; }
    HighlightStyle GetHighlightStyle() const { return _style; }

private:
    Event<Handle<IBox>> _clicked;
    ::BoxType _boxType = ::BoxType::Black;
    Engine::Vec2 _size{1, 1};
    Handle<IUnit> _unit;
    VecInt _coordinate;
    bool _highlighted = false;
    HighlightStyle _style = HighlightStyle::Target;
};

class FakeUnit : public Engine::Component, public IUnit {
public:
    explicit FakeUnit(std::string id) : _id(std::move(id)) {}

    Engine::Transform& SceneTransform() override { return transform(); }
    Handle<SceneObject> SceneNode() override { return SceneObjectHandle(); }
    const std::string& Id() const override { return _id; }
    Event<Handle<IUnit>>& Clicked() override { return _clicked; }
    Engine::Vec2 Size() const override { return _size; }
    void SetSize(Engine::Vec2 size) override { _size = size; }
    Handle<IBox> Box() const override { return _box; }
    void SetBox(Handle<IBox> box) override { _box = box; }
    Handle<ICheckerBoard> CheckerBoard() const override { return _board; }
    void SetCheckerBoard(Handle<ICheckerBoard> board) override { _board = board; }
    bool Crowned() const override { return crowned; }
    ::UnitType UnitType() const override { return _type; }
    void SetUnitType(::UnitType type) override { _type = type; }
    // Crowns at once, or (deferCrown) keeps the callback as a crowning animation would.
    void SetCrown(std::function<void()> onComplete) override {
        crowned = true;
        ++crownCalls;
        if (deferCrown)
            pendingCrown = std::move(onComplete);
        else if (onComplete)
            onComplete();
    }

    void SetCrowned(bool value) override { crowned = value; }

    bool crowned = false;
    bool deferCrown = false;
    int crownCalls = 0;
    std::function<void()> pendingCrown;

private:
    std::string _id;
    Event<Handle<IUnit>> _clicked;
    Engine::Vec2 _size{1, 1};
    Handle<IBox> _box;
    Handle<ICheckerBoard> _board;
    ::UnitType _type = ::UnitType::Black;
};

// An N by N board of one-unit squares, square (x, y) centred at (x, y); pieces are created
// as its children.
class FakeBoard : public Engine::Component, public ICheckerBoard, public IUnitFactory {
public:
    explicit FakeBoard(int size) : _size(size) {}

    // Makes the squares (in column-major order, as the real board does).
    void Build() {
        for (int x = 0; x < _size; ++x)
            for (int y = 0; y < _size; ++y) {
                auto object = SceneObject::Create("box", SceneObjectHandle());
                object->transform().localPosition = {float(x), float(y), 0};
                auto box = object->AddComponent<FakeBox>();
                box->SetCoordinate({x, y});
                box->SetBoxType(BoxTypeAt({x, y}));
                _boxes.push_back(box);
            }
    }

    VecInt BoardSize() const override { return {_size, _size}; }
    Array2D<Engine::Vec2> BoardPositions() const override {
        Array2D<Engine::Vec2> positions(_size, _size);
        for (int x = 0; x < _size; ++x)
            for (int y = 0; y < _size; ++y) positions(x, y) = {float(x), float(y)};
        return positions;
    }
    Array2D<Handle<IBox>> Boxes() const override {
        Array2D<Handle<IBox>> boxes(_size, _size);
        for (int x = 0; x < _size; ++x)
            for (int y = 0; y < _size; ++y) boxes(x, y) = _boxes[x * _size + y];
        return boxes;
    }
    Engine::Vec2 UnitSize() const override { return {1, 1}; }
    void HoldTheUnitTo(Handle<IUnit> unit, Handle<SceneObject> holder) override {
        if (unit && holder) unit->SceneTransform().SetPosition(holder->transform().Position());
        if (unit) parked.push_back(unit);
    }
    void ReturnFromTray(Handle<IUnit> unit) override { std::erase(parked, unit); }
    Handle<SceneObject> GetFreeHolder(::UnitType) override { return SceneObjectHandle(); }
    std::vector<Handle<IBox>> BoxesEnumerable() const override {
        return {_boxes.begin(), _boxes.end()};
    }

    Handle<IUnit> CreateUnit(const std::string& unitId) override {
        auto object = SceneObject::Create("unit " + unitId, SceneObjectHandle());
        auto unit = object->AddComponent<FakeUnit>(unitId);
        units.push_back(unit);
        return unit;
    }

    Handle<FakeBox> BoxAt(VecInt c) const { return _boxes.at(c.x * _size + c.y); }
    Handle<FakeUnit> UnitAt(VecInt c) const {
        return Engine::HandleCast<FakeUnit>(Handle<IUnit>(BoxAt(c)->Unit()));
    }

    std::vector<Handle<FakeUnit>> units;  // every piece made, in order of making
    std::vector<Handle<IUnit>> parked;    // pieces in a tray slot, in the order parked

private:
    int _size;
    std::vector<Handle<FakeBox>> _boxes;
};

}  // namespace MatchTests
