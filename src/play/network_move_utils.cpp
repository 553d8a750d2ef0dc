#include "play/network_move_utils.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace Game::MoveUtils {
namespace {

using Json = nlohmann::json;
// The sender writes members in a fixed order; the reader takes any order.
using OrderedJson = nlohmann::ordered_json;

// Any refusal of the text ends up here, with its reason.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

OrderedJson EncodeCoordinate(const Handle<IBox>& box) {
    const VecInt c = box ? box->Coordinate() : VecInt{};
    OrderedJson coordinate = OrderedJson::object();
    coordinate["x"] = c.x;
    coordinate["y"] = c.y;
    return coordinate;
}

int ReadInt(const Json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer())
        throw Refused(std::string("the coordinate has no integer ") + name);
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw Refused(std::string("the coordinate's ") + name + " is out of range");
    return static_cast<int>(value);
}

Handle<IBox> ReadBox(const Json& step, const char* name, const Array2D<Handle<IBox>>& boxes) {
    auto found = step.find(name);
    if (found == step.end() || !found->is_object())
        throw Refused(std::string("a step has no ") + name);
    const int x = ReadInt(*found, "x");
    const int y = ReadInt(*found, "y");
    if (!boxes.Contains(x, y))
        throw Refused(std::string("the ") + name + " (" + std::to_string(x) + ", " +
                      std::to_string(y) + ") is off the board");
    Handle<IBox> box = boxes(x, y);
    if (!box) throw Refused("the board has no square at that coordinate");
    return box;
}

Handle<IUnit> ReadUnit(const std::string& id, const IGameHandler& gameHandler) {
    Handle<IUnit> unit = gameHandler.GetUnitById(id);
    if (!unit) throw Refused("no piece of this match has the id \"" + id + "\"");
    return unit;
}

std::string ReadId(const Json& object, const char* name, bool required) {
    auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        if (required) throw Refused(std::string("the text has no ") + name);
        return {};
    }
    if (!found->is_string()) throw Refused(std::string(name) + " is not a text");
    return found->get<std::string>();
}

MoveRequestPtr Decode(const std::string& text, const IGameHandler& gameHandler,
                      const ICheckerBoard& checkerBoard) {
    if (text.size() > MAX_ENCODED_MOVE_LENGTH)
        throw Refused("the text is " + std::to_string(text.size()) + " bytes long, more than " +
                      std::to_string(MAX_ENCODED_MOVE_LENGTH));
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) throw Refused("the text is not JSON");
    if (!root.is_object()) throw Refused("the text is not a JSON object");

    auto request = std::make_shared<MoveRequest>();
    request->Unit = ReadUnit(ReadId(root, "unitId", true), gameHandler);

    auto moves = root.find("moves");
    if (moves == root.end() || moves->is_null()) return request;
    if (!moves->is_array()) throw Refused("moves is not an array");
    if (moves->size() > MAX_ENCODED_STEPS)
        throw Refused("the move has " + std::to_string(moves->size()) + " steps");

    const Array2D<Handle<IBox>> boxes = checkerBoard.Boxes();
    for (const Json& step : *moves) {
        if (!step.is_object()) throw Refused("a step is not an object");
        Move move;
        move.StartBox = ReadBox(step, "startCoordinate", boxes);
        move.EndBox = ReadBox(step, "endCoordinate", boxes);
        const std::string destroyed = ReadId(step, "destroyUnitId", false);
        if (!destroyed.empty()) move.DestroyableUnit = ReadUnit(destroyed, gameHandler);
        request->Moves.push_back(move);
    }
    return request;
}

}  // namespace

std::string GetEncodedMoveRequest(const MoveRequest& request) {
    OrderedJson root = OrderedJson::object();
    root["unitId"] = request.Unit ? request.Unit->Id() : std::string();
    OrderedJson moves = OrderedJson::array();
    for (const Move& move : request.Moves) {
        OrderedJson step = OrderedJson::object();
        step["startCoordinate"] = EncodeCoordinate(move.StartBox);
        step["endCoordinate"] = EncodeCoordinate(move.EndBox);
        step["destroyUnitId"] = move.DestroyableUnit ? move.DestroyableUnit->Id() : std::string();
        moves.push_back(std::move(step));
    }
    root["moves"] = std::move(moves);
    // Invalid UTF-8 in an id must not throw on the sending side.
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

MoveRequestPtr GetMoveRequestFromEncodedString(const std::string& text,
                                               const IGameHandler& gameHandler,
                                               const ICheckerBoard& checkerBoard,
                                               std::string* error) {
    try {
        return Decode(text, gameHandler, checkerBoard);
    } catch (const Refused& refused) {
        if (error) *error = refused.what();
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = std::string("the text cannot be read: ") + e.what();
    } catch (const std::out_of_range& e) {
        if (error) *error = std::string("the text names a square off the board: ") + e.what();
    }
    return nullptr;
}

}  // namespace Game::MoveUtils
