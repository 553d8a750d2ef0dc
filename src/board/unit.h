#pragma once
// A piece of the board view.
#include <array>
#include <functional>
#include <string>

#include "board/board_look.h"
#include "match/i_checker_board.h"
#include "match/i_unit.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"
#include "shell/inilizable.h"

namespace Game {

struct UnitInitParams {
    std::string UnitId;
};

// One piece. Its side and its crown are not stored: they are read back from which of its
// child looks are shown (a Black and a White disc, a Black and a White crown). It listens to
// the square it stands on, so a tap on that square is also a tap on the piece. Pieces are
// made by UnitTemplate and live for the whole match; captured ones are parked in a tray.
class Unit : public Engine::Component, public IUnit, public IInilizable<UnitInitParams> {
public:
    using InitParams = UnitInitParams;

    // The piece template: a Black pawn under `parent`, not yet initialised.
    static Handle<Unit> Create(Handle<Engine::SceneObject> parent, const BoardLook& look);

    // ISceneObject.
    Engine::Transform& SceneTransform() override { return transform(); }
    Handle<Engine::SceneObject> SceneNode() override { return SceneObjectHandle(); }

    // IUnit.
    const std::string& Id() const override { return _id; }
    Event<Handle<IUnit>>& Clicked() override { return _clicked; }
    Engine::Vec2 Size() const override;
    void SetSize(Engine::Vec2 size) override;
    Handle<IBox> Box() const override { return _box; }
    // Moves the tap listener from the old square to the new one; does not move the piece.
    void SetBox(Handle<IBox> box) override;
    Handle<ICheckerBoard> CheckerBoard() const override { return _checkerBoard; }
    void SetCheckerBoard(Handle<ICheckerBoard> board) override { _checkerBoard = board; }
    // Whether the crown of the piece's colour is shown.
    bool Crowned() const override;
    void SetCrowned(bool crowned) override;
    // White when the Black look ([0]) is hidden. Changing the side keeps a king a king.
    ::UnitType UnitType() const override;
    void SetUnitType(::UnitType type) override;
    // Crowns at once (there is no crowning animation), then calls onComplete.
    void SetCrown(std::function<void()> onComplete) override;

    // IInilizable.
    bool Initialized() const override { return _initialized; }
    void Init(const InitParams& item) override;

    // Set up by the template: [0] Black, [1] White.
    void SetModels(const std::array<Handle<Engine::SceneObject>, 2>& blackAndWhiteModels,
                   const std::array<Handle<Engine::SceneObject>, 2>& blackAndWhiteCrownModels);

protected:
    void OnDestroy() override;

private:
    void StopListeningToBox();

    Event<Handle<IUnit>> _clicked;
    std::array<Handle<Engine::SceneObject>, 2> _blackAndWhiteModels{};
    std::array<Handle<Engine::SceneObject>, 2> _blackAndWhiteCrownModels{};
    Handle<IBox> _box;
    EventToken _boxListener = 0;
    Handle<ICheckerBoard> _checkerBoard;
    bool _initialized = false;
    std::string _id;
};

}  // namespace Game
