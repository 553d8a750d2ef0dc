#include "board/theme.h"

#include <algorithm>
#include <limits>
#include <string>

#include "board/board_drawables.h"
#include "platform/services/errors.h"

namespace Game {

void Theme::Setup(Handle<CheckerBoard> board, Handle<UnitTemplate> unit,
                  Handle<IProgressBar> myProgressBar, Handle<IProgressBar> opponentProgressBar) {
    _board = board;
    _unit = unit;
    _myProgressBar = myProgressBar;
    _opponentProgressBar = opponentProgressBar;
}

namespace {

using Engine::Handle;
using Engine::SceneObject;

// Depths in the board's plane: the frame and the trays lie behind the squares (larger z is
// farther), a slot filled later lies a little in front of the earlier ones, so overlapping
// rows of captured pieces stack in the order they were parked.
constexpr float FRAME_DEPTH = 0.002f;
constexpr float TRAY_DEPTH = 0.003f;
constexpr float SLOT_DEPTH_STEP = -0.001f;
// The frame's width around the squares and the trays' margin around their slots, in world
// units (the board is 7.2 wide in the built-in themes).
constexpr float FRAME_WIDTH = 0.1f;
constexpr float TRAY_MARGIN = 0.3f;

Engine::Color Scaled(Engine::Color c, float k, std::uint8_t alpha = 255) {
    return {std::uint8_t(std::min(255.0f, c.r * k)), std::uint8_t(std::min(255.0f, c.g * k)),
            std::uint8_t(std::min(255.0f, c.b * k)), alpha};
}

void AddFrame(Handle<SceneObject> board, const Model::ThemeData& data) {
    Handle<SceneObject> frame = SceneObject::Create("Frame", board);
    frame->transform().localPosition = {0, 0, FRAME_DEPTH};
    frame->transform().localScale = {data.BoardPhysicalSize.x + 2 * FRAME_WIDTH,
                                     data.BoardPhysicalSize.y + 2 * FRAME_WIDTH};
    Handle<PanelDrawable> panel = frame->AddComponent<PanelDrawable>();
    panel->fill = Scaled(data.Squares[0].Colour, 0.55f);
    panel->edge = Scaled(data.Squares[1].Colour, 1.0f, 70);
    panel->edgeWidth = 0.025f;
    panel->cornerRadius = FRAME_WIDTH;
    panel->shadow = true;
}

// A tray: a sunken panel around its slots, and one child object per slot.
std::vector<Handle<SceneObject>> AddTray(Handle<SceneObject> board, const std::string& name,
                                         const std::vector<Engine::Vec2>& slots) {
    Handle<SceneObject> tray = SceneObject::Create(name, board);
    std::vector<Handle<SceneObject>> holders;
    if (slots.empty()) return holders;

    Engine::Vec2 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Engine::Vec2 high{-low.x, -low.y};
    for (Engine::Vec2 p : slots) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    Handle<SceneObject> felt = SceneObject::Create("Felt", tray);
    felt->transform().localPosition = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f,
                                       TRAY_DEPTH};
    felt->transform().localScale = {high.x - low.x + 2 * TRAY_MARGIN,
                                    high.y - low.y + 2 * TRAY_MARGIN};
    Handle<PanelDrawable> panel = felt->AddComponent<PanelDrawable>();
    panel->fill = {0, 0, 0, 46};
    panel->edge = {255, 255, 255, 22};
    panel->edgeWidth = 0.02f;
    panel->cornerRadius = 0.18f;

    for (std::size_t k = 0; k < slots.size(); ++k) {
        Handle<SceneObject> slot = SceneObject::Create("Slot " + std::to_string(k), tray);
        slot->transform().localPosition = {slots[k].x, slots[k].y, SLOT_DEPTH_STEP * float(k)};
        holders.push_back(slot);
    }
    return holders;
}

Handle<Game::Theme> Build(const Model::ThemeData& data, std::shared_ptr<const BoardLook> look,
                          Handle<SceneObject> parent) {
    Handle<SceneObject> root = SceneObject::Create("Theme " + data.Id, parent);
    Handle<SceneObject> boardObject = SceneObject::Create("Board", root);
    AddFrame(boardObject, data);
    auto black = AddTray(boardObject, "BlackTray", data.BlackFreeHoldBoxes);
    auto white = AddTray(boardObject, "WhiteTray", data.WhiteFreeHoldBoxes);
    Handle<SceneObject> boxes = SceneObject::Create("Boxes", boardObject);
    // Pieces come after the squares in the tree, so at equal depth they draw on top.
    Handle<SceneObject> units = SceneObject::Create("Units", boardObject);

    Handle<CheckerBoard> board = boardObject->AddComponent<CheckerBoard>();
    board->SetBoardPhysicalSize(data.BoardPhysicalSize);
    board->SetBoxContainer(boxes);
    board->SetBoxTemplate(
        [look](Handle<SceneObject> container) { return Box::Create(container, *look); });
    board->SetFreeHoldBoxes(std::move(black), std::move(white));

    Handle<UnitTemplate> unit = root->AddComponent<UnitTemplate>();
    unit->Setup(look, units);

    Handle<Game::Theme> theme = root->AddComponent<Game::Theme>();
    theme->Setup(board, unit);
    return theme;
}

}  // namespace
}  // namespace Game

namespace Model {

Theme::Theme(std::shared_ptr<const ThemeData> data)
    : _data(std::move(data)), _look(std::make_shared<std::shared_ptr<const Game::BoardLook>>()) {
    if (!_data) throw NullReferenceError("Value cannot be null: data");
    // The template holds the data and the picture cache, not this Theme, so copies of the
    // Theme (and of its template) stay valid on their own.
    themeTemplate = [data = _data, look = _look](Engine::Handle<Engine::SceneObject> parent) {
        if (!*look) *look = Game::BoardLook::From(*data);
        return Game::Build(*data, *look, parent);
    };
}

}  // namespace Model
