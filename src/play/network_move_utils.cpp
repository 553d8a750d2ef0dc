#include "play/network_move_utils.h"

#include <optional>
#include <stdexcept>

#include "match_rules/referee/match_wire.h"

namespace Game::MoveUtils {
namespace {

// Any refusal of the text ends up here, with its reason.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Handle<IBox> BoxAt(VecInt c, const char* name, const Array2D<Handle<IBox>>& boxes) {
    if (!boxes.Contains(c.x, c.y))
        throw Refused(std::string("the ") + name + " (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                      ") is off the board");
    Handle<IBox> box = boxes(c.x, c.y);
    if (!box) throw Refused("the board has no square at that coordinate");
    return box;
}

Handle<IUnit> ReadUnit(const std::string& id, const IGameHandler& gameHandler) {
    Handle<IUnit> unit = gameHandler.GetUnitById(id);
    if (!unit) throw Refused("no piece of this match has the id \"" + id + "\"");
    return unit;
}

MoveRequestPtr Decode(const std::string& text, const IGameHandler& gameHandler,
                      const ICheckerBoard& checkerBoard) {
    std::string error;
    const std::optional<MatchRules::WireMove> wire = MatchReferee::DecodeMove(text, &error);
    if (!wire) throw Refused(error);
    auto request = std::make_shared<MoveRequest>();
    request->Unit = ReadUnit(wire->UnitId, gameHandler);
    if (wire->Steps.empty()) return request;
    const Array2D<Handle<IBox>> boxes = checkerBoard.Boxes();
    for (const MatchRules::WireStep& step : wire->Steps) {
        Move move;
        move.StartBox = BoxAt(step.Start, "startCoordinate", boxes);
        move.EndBox = BoxAt(step.End, "endCoordinate", boxes);
        if (!step.Captured.empty()) move.DestroyableUnit = ReadUnit(step.Captured, gameHandler);
        request->Moves.push_back(move);
    }
    return request;
}

}  // namespace

std::string GetEncodedMoveRequest(const MoveRequest& request) {
    MatchRules::WireMove wire;
    wire.UnitId = request.Unit ? request.Unit->Id() : std::string();
    for (const Move& move : request.Moves) {
        wire.Steps.push_back({move.StartBox ? move.StartBox->Coordinate() : VecInt{},
                              move.EndBox ? move.EndBox->Coordinate() : VecInt{},
                              move.DestroyableUnit ? move.DestroyableUnit->Id() : std::string()});
    }
    return MatchReferee::EncodeMove(wire);
}

MoveRequestPtr GetMoveRequestFromEncodedString(const std::string& text,
                                               const IGameHandler& gameHandler,
                                               const ICheckerBoard& checkerBoard,
                                               std::string* error) {
    try {
        return Decode(text, gameHandler, checkerBoard);
    } catch (const Refused& refused) {
        if (error) *error = refused.what();
    } catch (const std::out_of_range& e) {
        if (error) *error = std::string("the text names a square off the board: ") + e.what();
    }
    return nullptr;
}

}  // namespace Game::MoveUtils
