#include "search/endgame/database.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

#include "paths/install_paths.h"

namespace Endgame {

namespace {
constexpr int kSlotSide = 8;  // counts per side and kind stay below this
}

Database::Database(const Search::Variant& variant)
    : _index(variant),
      _family(Family(variant)),
      _tables(kSlotSide * kSlotSide * kSlotSide * kSlotSide),
      _held(_tables.size(), false) {}

std::size_t Database::Slot(const Material& m) {
    return static_cast<std::size_t>(
        ((m.ownMen * kSlotSide + m.ownKings) * kSlotSide + m.otherMen) * kSlotSide + m.otherKings);
}

void Database::Add(const Material& material, std::vector<Value> values) {
    const std::size_t slot = Slot(material);
    if (!_held[slot]) ++_count;
    _tables[slot] = std::move(values);
    _held[slot] = true;
    if (material.Pieces() > _maxPieces) _maxPieces = material.Pieces();
}

const std::vector<Value>* Database::Find(const Material& m) const {
    if (m.ownMen >= kSlotSide || m.ownKings >= kSlotSide || m.otherMen >= kSlotSide ||
        m.otherKings >= kSlotSide) {
        return nullptr;
    }
    const std::size_t slot = Slot(m);
    return _held[slot] ? &_tables[slot] : nullptr;
}

std::string Database::LoadOne(const std::filesystem::path& folder, const Material& m) {
    const std::filesystem::path file = TablePath(folder, _family, m);
    try {
        Table table = ReadTable(file);
        if (table.family != _family || table.boardSize != _index.Variant().BoardSize() ||
            !(table.material == m) || table.values.size() != _index.Size(m)) {
            return file.string() + ": made for another variant or material";
        }
        Add(m, std::move(table.values));
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::vector<std::string> Database::Load(const std::filesystem::path& folder, int maxPieces) {
    std::vector<std::string> problems;
    for (const Material& m : MaterialsUpTo(maxPieces)) {
        std::error_code error;
        if (!std::filesystem::exists(TablePath(folder, _family, m), error)) continue;
        std::string problem = LoadOne(folder, m);
        if (!problem.empty()) problems.push_back(std::move(problem));
    }
    return problems;
}

std::optional<Value> Database::Lookup(const Search::Position& position) const {
    const Search::Position p = position.toMove == Search::Black ? position : _index.Flip(position);
    const Material m = _index.MaterialOf(p);
    if (m.ownMen + m.ownKings == 0) return Loss(0);
    const std::vector<Value>* table = Find(m);
    if (table == nullptr) return std::nullopt;
    return (*table)[_index.Index(m, p)];
}

std::filesystem::path DefaultFolder() {
    const char* set = std::getenv("DRAUGHTS_EGDB_DIR");
    if (set != nullptr && *set != '\0') return set;
    return Paths::ExecutableDirectory() / ".." / "share" / "draughts-egdb";
}

int Score(Value value, int pieces) {
    if (value == kDraw) return 0;
    const int score = kKnownWin - 100 * pieces - Distance(value);
    return IsWin(value) ? score : -score;
}

bool Database::Probe(const Search::Position& position, int& score, int pliesLeft) const {
    const std::optional<Value> value = Lookup(position);
    if (!value) return false;
    const bool kingsOnly = position.kings == position.Occupied();
    score = kingsOnly && *value != kDraw && Distance(*value) > pliesLeft
                ? 0
                : Score(*value, Search::Count(position.Occupied()));
    return true;
}

std::shared_ptr<const Database> SharedDatabase(const Search::Variant& variant,
                                               const std::function<void(const std::string&)>& warn) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Database>> loaded;
    const std::lock_guard<std::mutex> lock(mutex);
    auto& tables = loaded[Family(variant)];
    if (!tables) {
        auto db = std::make_shared<Database>(variant);
        for (const std::string& problem : db->Load(DefaultFolder(), 7)) warn(problem);
        tables = std::move(db);
    }
    return tables;
}

}  // namespace Endgame
