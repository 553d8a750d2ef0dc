#pragma once
// The tables of one variant in memory, and the probe the search asks.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "search/endgame/material.h"
#include "search/endgame/table_file.h"
#include "search/endgame_oracle.h"

namespace Endgame {

// A known win scores this, less 100 a piece on the board (so a capture that keeps the win
// is taken) and less the plies to its conversion.
constexpr int kKnownWin = 50000;

class Database : public Search::EndgameOracle {
public:
    explicit Database(const Search::Variant& variant);

    const Indexer& Index() const { return _index; }
    const std::string& FamilyName() const { return _family; }

    // Reads the family's tables of up to maxPieces pieces found under folder. A damaged or
    // foreign file is left out; the returned lines say which and why.
    std::vector<std::string> Load(const std::filesystem::path& folder, int maxPieces);
    // One table; what is wrong with its file, or empty once it is held.
    std::string LoadOne(const std::filesystem::path& folder, const Material& material);
    void Add(const Material& material, std::vector<Value> values);
    const std::vector<Value>* Find(const Material& material) const;
    std::size_t TableCount() const { return _count; }

    // The value for the side to move, when its material is held (a side without pieces
    // has lost).
    std::optional<Value> Lookup(const Search::Position& position) const;

    int MaxPieces() const override { return _maxPieces; }
    // Among kings alone every move up to the conversion counts toward the draw counts, so a
    // win or loss further away than pliesLeft is a draw by rule. (Where men stand, a man's
    // step restarts the quiet count: the tables' value stands.)
    bool Probe(const Search::Position& position, int& score, int pliesLeft) const override;
    bool Probe(const Search::Position& position, int& score) const {
        return Probe(position, score, kNoCount);
    }
    static constexpr int kNoCount = 1 << 20;

private:
    static std::size_t Slot(const Material& m);

    Indexer _index;
    std::string _family;
    std::vector<std::vector<Value>> _tables;  // by Slot, empty where not held
    std::vector<bool> _held;
    std::size_t _count = 0;
    int _maxPieces = 0;
};

// Where tables are kept: DRAUGHTS_EGDB_DIR when set and not empty, else
// <program's folder>/../share/draughts-egdb (the build tree's build/share/draughts-egdb).
std::filesystem::path DefaultFolder();

// The family's tables from DefaultFolder(), read once per program and shared by every
// caller (they only read them); each file left out is told to warn. Missing tables are no
// fault: the searches then search those endings.
std::shared_ptr<const Database> SharedDatabase(const Search::Variant& variant,
                                               const std::function<void(const std::string&)>& warn);

// The score Probe gives a value, pieces being all those on the board.
int Score(Value value, int pieces);

}  // namespace Endgame
