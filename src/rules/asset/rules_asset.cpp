#include "rules/asset/rules_asset.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>  // JSON reader for the data file
#include <set>
#include <sstream>
#include <vector>

#include "paths/install_paths.h"

namespace {

using nlohmann::json;

// Square boards of 4 to 16 rows, even or odd as the variant has it.
constexpr std::int32_t MIN_BOARD_SIZE = 4;
constexpr std::int32_t MAX_BOARD_SIZE = 16;

std::filesystem::path& AssetsOverride() {
    static std::filesystem::path directory;
    return directory;
}

// Error prefix naming the file and, once known, the variant and the field.
struct Where {
    std::string file;
    std::string variant;

    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const {
        std::string message = file;
        if (!variant.empty()) message += ": variant '" + variant + "'";
        if (!field.empty()) message += ": field '" + field + "'";
        throw RulesLoadError(message + ": " + problem);
    }
};

template <class Enum>
struct EnumNames;

template <>
struct EnumNames<CutOrder> {
    static constexpr const char* type = "CutOrder";
    static constexpr std::pair<const char*, CutOrder> values[] = {
        {"MultipleCut", CutOrder::MultipleCut},
        {"MultipleLeadCut", CutOrder::MultipleLeadCut},
        {"MultipleCutWithLead", CutOrder::MultipleCutWithLead},
        {"CaptureKinFirst", CutOrder::CaptureKinFirst},
        {"FreeChoice", CutOrder::FreeChoice},
        {"CaptureWithLead", CutOrder::CaptureWithLead},
    };
};

template <>
struct EnumNames<SquareNumbering> {
    static constexpr const char* type = "SquareNumbering";
    static constexpr std::pair<const char*, SquareNumbering> values[] = {
        {"FromTopLeft", SquareNumbering::FromTopLeft},
        {"FromBottomRight", SquareNumbering::FromBottomRight},
        {"Algebraic", SquareNumbering::Algebraic},
    };
};

template <>
struct EnumNames<PawnMovementType> {
    static constexpr const char* type = "PawnMovementType";
    static constexpr std::pair<const char*, PawnMovementType> values[] = {
        {"Corner", PawnMovementType::Corner},
    };
};

template <class Enum>
Enum ReadEnum(const json& value, const Where& where, const std::string& field) {
    if (!value.is_string())
        where.Fail(field, std::string("expected a ") + EnumNames<Enum>::type + " name");
    const std::string name = value.get<std::string>();
    for (const auto& [text, e] : EnumNames<Enum>::values) {
        if (name == text) return e;
    }
    where.Fail(field, std::string("unknown ") + EnumNames<Enum>::type + " '" + name + "'");
}

// The strong side of a limited ending: "KKM" is two kings and a man.
Material ReadMaterial(const json& value, const Where& where, const std::string& field) {
    if (!value.is_string()) where.Fail(field, "expected a text of K and M, such as \"KKM\"");
    const std::string text = value.get<std::string>();
    Material material;
    for (const char c : text) {
        if (c == 'K')
            ++material.kings;
        else if (c == 'M')
            ++material.men;
        else
            where.Fail(field, "expected only K (king) and M (man) in \"" + text + "\"");
    }
    if (material.kings == 0 || text.size() > 12)
        where.Fail(field,
                   "expected one to twelve pieces with a king among them, not \"" + text + "\"");
    return material;
}

// A cited limit: the value and, when it is set, the article it comes from.
int ReadLimit(const json& object, const Where& where, const std::string& prefix, const char* name,
              int max, std::string& source, const std::string& sourceName) {
    int limit = 0;
    if (const auto it = object.find(name); it != object.end()) {
        const std::string field = prefix + name;
        if (!it->is_number_integer()) where.Fail(field, "expected a whole number");
        const auto value = it->get<long long>();
        if (value < 0 || value > max)
            where.Fail(field, "expected a number from 0 to " + std::to_string(max));
        limit = static_cast<int>(value);
    }
    if (const auto it = object.find(sourceName); it != object.end()) {
        if (!it->is_string()) where.Fail(prefix + sourceName, "expected a text");
        source = it->get<std::string>();
    }
    // A rule without its article cannot be checked against the rulebook.
    if (limit > 0 && source.empty())
        where.Fail(prefix + sourceName, "expected the rulebook article the limit comes from");
    return limit;
}

DrawRules ReadDrawRules(const json& value, const Where& where) {
    if (!value.is_object()) where.Fail("draw", "expected an object");
    static const std::set<std::string> known = {
        "repetitions", "repetitionsSource", "quietMoves", "quietMovesSource", "endings", "note"};
    for (const auto& [key, item] : value.items()) {
        if (!known.contains(key)) where.Fail("draw." + key, "unknown field");
    }
    if (const auto it = value.find("note"); it != value.end() && !it->is_string())
        where.Fail("draw.note", "expected a text");
    DrawRules rules;
    rules.repetitions = ReadLimit(value, where, "draw.", "repetitions", 10, rules.repetitionsSource,
                                  "repetitionsSource");
    if (rules.repetitions == 1)
        where.Fail("draw.repetitions", "expected 0 (none) or 2 and more: 1 would draw every game");
    rules.quietMoves = ReadLimit(value, where, "draw.", "quietMoves", 1000, rules.quietMovesSource,
                                 "quietMovesSource");
    if (const auto it = value.find("endings"); it != value.end()) {
        if (!it->is_array()) where.Fail("draw.endings", "expected a list of endings");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& entry = (*it)[i];
            const std::string prefix = "draw.endings[" + std::to_string(i) + "].";
            if (!entry.is_object()) where.Fail(prefix, "expected an object");
            for (const auto& [key, item] : entry.items()) {
                if (key != "strong" && key != "moves" && key != "source")
                    where.Fail(prefix + key, "unknown field");
            }
            DrawEnding ending;
            ending.moves = ReadLimit(entry, where, prefix, "moves", 1000, ending.source, "source");
            if (ending.moves == 0)
                where.Fail(prefix + "moves", "expected a number of moves above 0");
            const auto strong = entry.find("strong");
            if (strong == entry.end() || !strong->is_array() || strong->empty())
                where.Fail(prefix + "strong", "expected a list of the stronger side's pieces");
            for (const json& material : *strong)
                ending.strong.push_back(ReadMaterial(material, where, prefix + "strong"));
            rules.endings.push_back(std::move(ending));
        }
    }
    return rules;
}

NotationRules ReadNotation(const json& value, const Where& where) {
    if (!value.is_object()) where.Fail("notation", "expected an object");
    NotationRules notation;
    for (const auto& [key, item] : value.items()) {
        const std::string field = "notation." + key;
        if (key == "squares") {
            notation.squares = ReadEnum<SquareNumbering>(item, where, field);
        } else if (key == "step" || key == "capture") {
            if (!item.is_string() || item.get<std::string>().size() != 1)
                where.Fail(field, "expected one character");
            (key == "step" ? notation.step : notation.capture) = item.get<std::string>()[0];
        } else if (key == "fullCapturePath") {
            if (!item.is_boolean()) where.Fail(field, "expected true or false");
            notation.fullCapturePath = item.get<bool>();
        } else if (key == "source") {
            if (!item.is_string()) where.Fail(field, "expected a text");
            notation.source = item.get<std::string>();
        } else {
            where.Fail(field, "unknown field");
        }
    }
    return notation;
}

// Reads the optional fields of one variant's entry, each checked for its type; a field
// that is absent keeps its default.
struct FieldReader {
    const json& entry;
    const Where& where;

    void Text(const char* name, std::string& out) const {
        if (const auto it = entry.find(name); it != entry.end()) {
            if (!it->is_string()) where.Fail(name, "expected a text");
            out = it->get<std::string>();
        }
    }
    void Flag(const char* name, bool& out) const {
        if (const auto it = entry.find(name); it != entry.end()) {
            if (!it->is_boolean()) where.Fail(name, "expected true or false");
            out = it->get<bool>();
        }
    }
    void Integer(const char* name, std::int32_t& out) const {
        if (const auto it = entry.find(name); it != entry.end()) {
            if (!it->is_number_integer()) where.Fail(name, "expected a whole number");
            const auto value = it->get<long long>();
            if (value < 0 || value > 1000) where.Fail(name, "expected a number from 0 to 1000");
            out = static_cast<std::int32_t>(value);
        }
    }
    template <class Enum>
    void Name(const char* name, Enum& out) const {
        if (const auto it = entry.find(name); it != entry.end())
            out = ReadEnum<Enum>(*it, where, name);
    }
    template <class Enum>
    void Names(const char* name, std::vector<Enum>& out) const {
        if (const auto it = entry.find(name); it != entry.end()) {
            if (!it->is_array())
                where.Fail(name,
                           std::string("expected a list of ") + EnumNames<Enum>::type + " names");
            for (const json& each : *it) out.push_back(ReadEnum<Enum>(each, where, name));
        }
    }
};

// A misspelt field would otherwise be ignored and its default played.
void RejectUnknownFields(const json& entry, const Where& where) {
    static const std::set<std::string> known = {"id",
                                                "name",
                                                "flagOnActive",
                                                "flagOnDeactive",
                                                "pawnMovementType",
                                                "isBlackCorners",
                                                "boardSize",
                                                "pawnInitialRowCount",
                                                "allowBackwardCutForPawns",
                                                "continuePawnJumpAtBoardEnd",
                                                "allowPawnCutLead",
                                                "isQueen",
                                                "canLeadMoveMultiBox",
                                                "isLeadCutEndPositionFixed",
                                                "cutOrders",
                                                "draw",
                                                "notation"};
    for (const auto& [key, value] : entry.items()) {
        if (!known.contains(key)) where.Fail(key, "unknown field");
    }
}

void CheckBoard(const Rule::Fields& f, const Where& where) {
    // What the board view and the move generator serve: a bigger board loads but cannot be
    // played (seconds a frame, gigabytes of pieces).
    if (f.boardSize < MIN_BOARD_SIZE || f.boardSize > MAX_BOARD_SIZE) {
        where.Fail("boardSize", "expected a board size from " + std::to_string(MIN_BOARD_SIZE) +
                                    " to " + std::to_string(MAX_BOARD_SIZE) + ", not " +
                                    std::to_string(f.boardSize));
    }
    // The two sides' start rows must not overlap.
    if (2 * f.pawnInitialRowCount > f.boardSize) {
        where.Fail("pawnInitialRowCount", "2 * " + std::to_string(f.pawnInitialRowCount) +
                                              " rows do not fit a board of " +
                                              std::to_string(f.boardSize));
    }
}

Rule::Fields ReadRule(const json& entry, const Where& file, std::size_t index) {
    Where where = file;
    where.variant = "number " + std::to_string(index + 1);
    if (!entry.is_object()) where.Fail("", "expected an object");

    Rule::Fields f;
    const auto id = entry.find("id");
    if (id == entry.end() || !id->is_string() || id->get<std::string>().empty()) {
        where.Fail("id", "expected a non-empty text");
    }
    f.id = id->get<std::string>();
    where.variant = f.id;
    RejectUnknownFields(entry, where);

    const FieldReader read{entry, where};
    read.Text("name", f.name);
    read.Text("flagOnActive", f.flagOnActive);
    read.Text("flagOnDeactive", f.flagOnDeactive);
    read.Name("pawnMovementType", f.pawnMovementType);
    read.Flag("isBlackCorners", f.isBlackCorners);
    read.Integer("boardSize", f.boardSize);
    read.Integer("pawnInitialRowCount", f.pawnInitialRowCount);
    read.Flag("allowBackwardCutForPawns", f.allowBackwardCutForPawns);
    read.Flag("continuePawnJumpAtBoardEnd", f.continuePawnJumpAtBoardEnd);
    read.Flag("allowPawnCutLead", f.allowPawnCutLead);
    read.Flag("isQueen", f.isQueen);
    read.Flag("canLeadMoveMultiBox", f.canLeadMoveMultiBox);
    read.Flag("isLeadCutEndPositionFixed", f.isLeadCutEndPositionFixed);
    read.Names("cutOrders", f.cutOrders);
    if (const auto it = entry.find("draw"); it != entry.end()) f.draw = ReadDrawRules(*it, where);
    if (const auto it = entry.find("notation"); it != entry.end())
        f.notation = ReadNotation(*it, where);
    CheckBoard(f, where);
    return f;
}

}  // namespace

std::filesystem::path AssetsDirectory() {
    if (!AssetsOverride().empty()) return AssetsOverride();
    return Paths::AssetsDirectory();
}

void SetAssetsDirectory(std::filesystem::path directory) {
    AssetsOverride() = std::move(directory);
}

std::filesystem::path DefaultRulesFile() {
    return AssetsDirectory() / "rules.json";
}

Rules ParseRules(std::string_view text, std::string_view fileName) {
    const Where where{std::string(fileName), ""};
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
        where.Fail("", std::string("malformed JSON: ") + e.what());
    }
    if (!document.is_object() || !document.contains("rules") || !document["rules"].is_array()) {
        where.Fail("rules", "expected an object with a list \"rules\"");
    }
    const json& entries = document["rules"];
    if (entries.empty()) where.Fail("rules", "expected at least one variant");

    std::vector<Rule> rules;
    std::set<std::string> ids;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Rule::Fields fields = ReadRule(entries[i], where, i);
        if (!ids.insert(fields.id).second) {
            Where{where.file, fields.id}.Fail("id", "duplicate id");
        }
        rules.emplace_back(std::move(fields));
    }
    return Rules(std::move(rules));
}

Rules LoadRules(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw RulesLoadError(file.string() + ": cannot open the rules file");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw RulesLoadError(file.string() + ": cannot read the rules file");
    return ParseRules(text.str(), file.string());
}

const Rules& Rules::Default() {
    // Loaded once; a failed load throws and is tried again by the next call.
    static const Rules rules = LoadRules(DefaultRulesFile());
    return rules;
}
