#include "match_rules/referee/match_wire.h"

#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace MatchReferee {
namespace {

using Json = nlohmann::json;
// The sender writes members in a fixed order; the reader takes any order.
using OrderedJson = nlohmann::ordered_json;

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int ReadInt(const Json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer())
        throw Refused(std::string("the coordinate has no integer ") + name);
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
        throw Refused(std::string("the coordinate's ") + name + " is out of range");
    const auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw Refused(std::string("the coordinate's ") + name + " is out of range");
    return static_cast<int>(value);
}

VecInt ReadSquare(const Json& step, const char* name) {
    auto found = step.find(name);
    if (found == step.end() || !found->is_object()) throw Refused(std::string("a step has no ") + name);
    return {ReadInt(*found, "x"), ReadInt(*found, "y")};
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

MatchRules::WireMove Decode(const std::string& text) {
    if (text.size() > MAX_ENCODED_MOVE_LENGTH)
        throw Refused("the text is " + std::to_string(text.size()) + " bytes long, more than " +
                      std::to_string(MAX_ENCODED_MOVE_LENGTH));
    const Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) throw Refused("the text is not JSON");
    if (!root.is_object()) throw Refused("the text is not a JSON object");
    MatchRules::WireMove move;
    move.UnitId = ReadId(root, "unitId", true);
    auto moves = root.find("moves");
    if (moves == root.end() || moves->is_null()) return move;
    if (!moves->is_array()) throw Refused("moves is not an array");
    if (moves->size() > MAX_ENCODED_STEPS) throw Refused("the move has " + std::to_string(moves->size()) + " steps");
    for (const Json& step : *moves) {
        if (!step.is_object()) throw Refused("a step is not an object");
        move.Steps.push_back({ReadSquare(step, "startCoordinate"), ReadSquare(step, "endCoordinate"),
                              ReadId(step, "destroyUnitId", false)});
    }
    return move;
}

OrderedJson SquareJson(VecInt square) {
    OrderedJson coordinate = OrderedJson::object();
    coordinate["x"] = square.x;
    coordinate["y"] = square.y;
    return coordinate;
}

}  // namespace

std::string EncodeMove(const MatchRules::WireMove& move) {
    OrderedJson root = OrderedJson::object();
    root["unitId"] = move.UnitId;
    OrderedJson steps = OrderedJson::array();
    for (const MatchRules::WireStep& step : move.Steps) {
        OrderedJson entry = OrderedJson::object();
        entry["startCoordinate"] = SquareJson(step.Start);
        entry["endCoordinate"] = SquareJson(step.End);
        entry["destroyUnitId"] = step.Captured;
        steps.push_back(std::move(entry));
    }
    root["moves"] = std::move(steps);
    // Invalid UTF-8 in an id must not throw on the sending side.
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<MatchRules::WireMove> DecodeMove(const std::string& text, std::string* error) {
    try {
        return Decode(text);
    } catch (const Refused& refused) {
        if (error) *error = refused.what();
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = std::string("the text cannot be read: ") + e.what();
    }
    return std::nullopt;
}

std::string EncodeColourDraw(const ColourDraw& draw) {
    OrderedJson json = OrderedJson::object();
    json["_realtimeId"] = draw.RealtimeId;
    json["_unitType"] = draw.UnitType;
    return json.dump();
}

std::optional<ColourDraw> DecodeColourDraw(const std::string& text) {
    const Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    ColourDraw draw;
    auto read = [&json](const char* name, std::int32_t& into) {
        auto found = json.find(name);
        if (found == json.end()) return true;
        if (!found->is_number_integer()) return false;
        if (found->is_number_unsigned() && found->get<std::uint64_t>() > INT32_MAX) return false;
        const auto value = found->get<std::int64_t>();
        if (value < INT32_MIN || value > INT32_MAX) return false;
        into = static_cast<std::int32_t>(value);
        return true;
    };
    if (!read("_realtimeId", draw.RealtimeId) || !read("_unitType", draw.UnitType)) return std::nullopt;
    return draw;
}

}  // namespace MatchReferee
