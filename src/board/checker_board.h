#pragma once
// The board view: the grid of squares and the two trays of captured pieces.
#include <functional>
#include <vector>

#include "board/box.h"
#include "match/i_checker_board.h"
#include "platform/engine/component.h"
#include "platform/engine/scene_object.h"
#include "shell/inilizable.h"

namespace Game {

// Lays out W by H squares over a board of a fixed physical size centred on its object, square
// (0, 0) dark in the lower-left corner of the board's own plane, and hands out tray slots for
// captured pieces, each slot once per match. The level manager sets BoardSize for the
// variant and calls Init; a board turned on screen keeps its own coordinates.
//
// The trays keep the area the theme gives them (its slots' grid), and Refresh lays their
// slots out again for the board size: as many rows and columns as it takes for TrayCapacity
// pieces, the rows filled from the one nearest the board, each slot a cell of its own, so
// a parked piece (shrunk to TrayUnitSize) never overlaps another.
//
// Squares are stored column-major, (x, y) at x * H + y, the order of the board model.
class CheckerBoard : public Engine::Component,
                     public IInilizable<>,
                     public IRefreshable,
                     public ICheckerBoard {
public:
    // Makes one square under the given container (the square template).
    using BoxTemplate = std::function<Handle<Game::Box>(Handle<Engine::SceneObject>)>;

    // Theme data, set when the theme is built.
    Engine::Vec2 BoardPhysicalSize() const { return _boardPhysicalSize; }
    void SetBoardPhysicalSize(Engine::Vec2 size) { _boardPhysicalSize = size; }
    void SetBoxContainer(Handle<Engine::SceneObject> container) { _boxContainer = container; }
    Handle<Engine::SceneObject> BoxContainer() const { return _boxContainer; }
    void SetBoxTemplate(BoxTemplate boxTemplate) { _boxTemplate = std::move(boxTemplate); }
    // The tray slots, in the order they are handed out; their positions now mark out each
    // tray's area.
    void SetFreeHoldBoxes(std::vector<Handle<Engine::SceneObject>> black,
                          std::vector<Handle<Engine::SceneObject>> white);
    // The pieces a tray must hold without overlap: each side's pieces at the start. Until
    // set, W / 2 * (H / 2 - 1), the men of the standard variants (12, 20, 30).
    int TrayCapacity() const;
    void SetTrayCapacity(int pieces) { _trayCapacity = pieces; }
    // The size a parked piece takes (a square's size at most).
    Engine::Vec2 TrayUnitSize() const { return _trayUnitSize; }
    const std::vector<Handle<Engine::SceneObject>>& BlackFreeHoldBoxes() const {
        return _blackFreeHoldBoxes;
    }
    const std::vector<Handle<Engine::SceneObject>>& WhiteFreeHoldBoxes() const {
        return _whiteFreeHoldBoxes;
    }

    // (W, H); takes effect at the next Refresh (Init). Negative counts read as 0.
    VecInt BoardSize() const override { return _boardSize; }
    void SetBoardSize(VecInt size);

    // IInilizable: the first call lays the board out.
    bool Initialized() const override { return _initialized; }
    void Init() override;
    // Makes, keeps or destroys squares until there are W * H, then places, sizes and colours
    // each one and gives it its coordinate.
    void Refresh() override;

    // The centre of square (i, j) in the board's own plane (its centre is the origin).
    Engine::Vec2 GetPositionForCoordinate(int i, int j) const;

    // ICheckerBoard.
    Array2D<Engine::Vec2> BoardPositions() const override;
    Array2D<Handle<IBox>> Boxes() const override;
    Engine::Vec2 UnitSize() const override;
    // Moves the piece to the slot (its parent stays), gives it TrayUnitSize and takes the
    // slot out of the free list of the piece's colour.
    void HoldTheUnitTo(Handle<IUnit> unit, Handle<Engine::SceneObject> holder) override;
    // The first free slot for pieces of side `type`; InvalidOperationError when none is left.
    void ReturnFromTray(Handle<IUnit> unit) override;
    Handle<Engine::SceneObject> GetFreeHolder(::UnitType type) override;
    std::vector<Handle<IBox>> BoxesEnumerable() const override;

    // The squares as the view's own type, in storage order.
    const std::vector<Handle<Game::Box>>& BoxList() const { return _boxList; }
    // The square at (x, y), or empty outside the board.
    Handle<Game::Box> BoxAt(VecInt coordinate) const;

private:
    // A tray's area in the board's plane and which way its rows run from the board.
    struct TrayArea {
        Engine::Vec2 low, high;
        float away = 1;  // +1: rows grow in y away from the board; -1: in -y
        bool valid = false;
    };
    static TrayArea AreaOf(const std::vector<Handle<Engine::SceneObject>>& slots);
    void LayOutTrays();

    int Width() const { return _boardSize.x; }
    int Height() const { return _boardSize.y; }

    Engine::Vec2 _boardPhysicalSize{8, 8};
    VecInt _boardSize{8, 8};
    Handle<Engine::SceneObject> _boxContainer;
    BoxTemplate _boxTemplate;
    std::vector<Handle<Engine::SceneObject>> _blackFreeHoldBoxes;
    std::vector<Handle<Engine::SceneObject>> _whiteFreeHoldBoxes;
    // Every slot of each tray, in order, with the tray's area.
    std::vector<Handle<Engine::SceneObject>> _blackTraySlots, _whiteTraySlots;
    TrayArea _blackTrayArea, _whiteTrayArea;
    // Which slot each parked piece sits in, so a takeback can free it again.
    std::vector<std::pair<Handle<IUnit>, Handle<Engine::SceneObject>>> _parked;
    int _trayCapacity = 0;  // 0: from the board size
    Engine::Vec2 _trayUnitSize{0.9f, 0.9f};
    bool _initialized = false;
    std::vector<Handle<Game::Box>> _boxList;
};

}  // namespace Game
