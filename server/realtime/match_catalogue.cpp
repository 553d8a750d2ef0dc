#include "server/realtime/match_catalogue.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "rules/asset/rules_asset.h"

namespace Server {

MatchReferee::Catalogue LoadMatchCatalogue(const std::filesystem::path& assets) {
    MatchReferee::Catalogue catalogue;
    try {
        for (const Rule& rule : LoadRules(assets / "rules.json")) catalogue.Variants.push_back(rule);
    } catch (const RulesLoadError& e) {
        throw std::runtime_error(e.what());
    }
    const std::filesystem::path groups = assets / "GameRoomGroupsInfoScriptable.json";
    std::ifstream in(groups);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json json = nlohmann::json::parse(text.str(), nullptr, false);
    auto fail = [&](const std::string& what) { return std::runtime_error(groups.string() + ": " + what); };
    if (!in || json.is_discarded() || !json.is_object()) throw fail("cannot be read as JSON");
    auto list = json.find("_gameRoomInfos");
    if (list == json.end() || !list->is_array()) throw fail("has no _gameRoomInfos array");
    for (const nlohmann::json& group : *list) {
        auto id = group.find("_id");
        auto bet = group.find("_betAmount");
        if (!group.is_object() || id == group.end() || !id->is_string() || bet == group.end() ||
            !bet->is_number_integer() || bet->get<std::int64_t>() < 0)
            throw fail("a room group needs a text _id and a _betAmount of 0 or more");
        catalogue.Stakes[id->get<std::string>()] = bet->get<std::int64_t>();
    }
    return catalogue;
}

}  // namespace Server
