/*
 * Solves endings from the end backwards and keeps one value for each position number. Generate
 * goes through the materials from small to large, passes over those the database holds, reads a
 * pair from the folder when its files are all there, and otherwise has Solver make it. In Solve,
 * threads first run Start over every number to settle what the rules or the captures and crownings
 * decide; Retreat then carries results back along quiet moves, distance by distance. Finished
 * tables enter the database before the next material, whose Start looks them up.
 */
#include "search/endgame/generator.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "search/move_generator.h"

namespace Endgame {

namespace {

using Search::Bits;
using Search::Black;
using Search::Position;

// The largest loss is 128 + 126 = 254, so 255 is never a real value. IsLoss(255) is true all the
// same, so Solve has to replace every one left over before it returns.
constexpr Value kUnknown = 255;

// The steady clock does not jump when the system time is set; only the difference between two
// calls means anything.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A material and its mirror, solved together: a quiet move leads from one to the other.
struct Pair {
    // Slot 0 is the material asked for, slot 1 its mirror, and values, moves and drawExit use the
    // same side numbers. With sides at 1 their second slot stays empty.
    std::array<Material, 2> material;
    int sides = 2;  // 1 when the material is its own mirror
    std::array<std::vector<Value>, 2> values;
    // Start sets the count, and Retreat takes one off for each quiet move found to hand the
    // opponent a win.
    std::array<std::vector<std::uint8_t>, 2> moves;    // quiet moves not yet refuted
    std::array<std::vector<bool>, 2> drawExit;         // a conversion that draws: never lost
    // Positions solved at each distance, as (side, index).
    std::vector<std::vector<std::pair<std::uint8_t, std::uint64_t>>> solved;
};

// Keeps references into the database, which must outlive it. Tables are added only after Solve has
// returned, so the threads of Start read the database while nothing changes it.
class Solver {
public:
    Solver(Database& db, int threads) : _db(db), _ix(db.Index()), _v(_ix.Variant()), _threads(threads) {}

    void Solve(Pair& pair);

private:
    void Start(Pair& pair, int side, std::uint64_t begin, std::uint64_t end,
               std::vector<std::pair<std::uint8_t, std::uint64_t>>& solved);
    void Retreat(Pair& pair, int side, std::uint64_t index, int distance);
    void Settle(Pair& pair, int side, std::uint64_t index, Value value);

    Database& _db;
    // Declared before _v because members are set in order of declaration and _v is taken from it.
    const Indexer& _ix;
    const Search::Variant& _v;
    int _threads;
};

// A man reaching the far row changes the material, so the move leaves the pair; a king arriving
// there is still a quiet move.
bool Crowns(const Search::Variant& v, const Position& p, const Search::Move& m) {
    return !Search::Has(p.kings, m.from) && Search::Has(v.PromotionRow(p.toMove), m.to);
}

// The first look at every position: the end of the game, and the moves that leave the pair
// (captures, crownings), whose values are known already.
void Solver::Start(Pair& pair, int side, std::uint64_t begin, std::uint64_t end,
                   std::vector<std::pair<std::uint8_t, std::uint64_t>>& solved) {
    const Material& m = pair.material[static_cast<std::size_t>(side)];
    auto& values = pair.values[static_cast<std::size_t>(side)];
    auto& moves = pair.moves[static_cast<std::size_t>(side)];
    Search::MoveList list;
    Position p;
    for (std::uint64_t i = begin; i < end; ++i) {
        if (!_ix.Decode(m, i, p)) {
            values[i] = kDraw;  // no such position
            continue;
        }
        Search::GenerateMoves(_v, p, list);
        int quiet = 0;
        bool wins = false, draws = false;
        for (const Search::Move& move : list) {
            // A quiet move stays within the pair, where nothing can be relied on yet, so it is
            // only counted here and judged later by Retreat.
            if (!move.IsCapture() && !Crowns(_v, p, move)) {
                ++quiet;
                continue;
            }
            // The opponent moves next, so the value found is the opponent's: its loss is a win
            // here. This relies on materials with fewer pieces, and then with fewer men, having
            // been added first.
            const std::optional<Value> after = _db.Lookup(Search::PlayUnhashed(_v, p, move));
            if (!after) throw std::runtime_error("a table that " + m.Name() + " leads to is missing");
            wins = wins || IsLoss(*after);
            draws = draws || *after == kDraw;
        }
        if (list.empty() || wins || (quiet == 0 && !draws)) {
            // Distance 0 is a side with no move, distance 1 a result the conversion itself brings.
            // One winning conversion is enough, while Loss(1) needs every move to be a losing
            // conversion. Two losing captures and no quiet move give Loss(1); one losing and one
            // drawing capture give the draw below.
            values[i] = list.empty() ? Loss(0) : wins ? Win(1) : Loss(1);
            solved.emplace_back(static_cast<std::uint8_t>(side), i);
        } else if (quiet == 0) {
            values[i] = kDraw;
        } else {
            moves[i] = static_cast<std::uint8_t>(quiet);
            // The position is not settled as a draw yet, because a quiet move may still turn out
            // to win; only a loss is ruled out.
            if (draws) pair.drawExit[static_cast<std::size_t>(side)][i] = true;
        }
    }
}

// Stores the value and queues the position under its distance, for Solve to retreat from later.
// The resize can move the lists, so a caller must not hold a reference into solved across this
// call.
void Solver::Settle(Pair& pair, int side, std::uint64_t index, Value value) {
    pair.values[static_cast<std::size_t>(side)][index] = value;
    const std::size_t d = static_cast<std::size_t>(Distance(value));
    if (pair.solved.size() <= d) pair.solved.resize(d + 1);
    pair.solved[d].emplace_back(static_cast<std::uint8_t>(side), index);
}

// The positions one quiet move before a solved one: the mover's last step taken back.
void Solver::Retreat(Pair& pair, int side, std::uint64_t index, int distance) {
    const Material& m = pair.material[static_cast<std::size_t>(side)];
    const bool lost = IsLoss(pair.values[static_cast<std::size_t>(side)][index]);
    Position solvedPosition;
    // The result needs no check: only numbers of real positions get onto the solved lists.
    _ix.Decode(m, index, solvedPosition);
    // As it stood after the move, the mover (Black again here) just having played.
    const Position after = _ix.Flip(solvedPosition);
    // The side that just moved sees the ending from the other end, so the earlier position lies in
    // the mirror's table, or in the same one when the material is its own mirror.
    const int before = pair.sides == 1 ? 0 : 1 - side;
    const Material& beforeMaterial = pair.material[static_cast<std::size_t>(before)];
    auto& values = pair.values[static_cast<std::size_t>(before)];
    auto& moves = pair.moves[static_cast<std::size_t>(before)];
    // Longer distances stay at the largest a value can hold: from 126 the next is 126 again, not
    // 127.
    const int next = std::min(distance + 1, kMaxDistance);
    const Bits empty = after.Empty(_v);
    for (Bits set = after.pieces[Black]; set != 0;) {
        const int to = Search::PopLowest(set);
        const bool king = Search::Has(after.kings, to);
        // A man came from a step behind it (Black moves up rays 0 and 3); a king from any
        // open square along a ray, or the next one when kings do not fly.
        for (int r = 0; r < Search::kRayCount; ++r) {
            if (!king && (r == 0 || r == 3)) continue;
            const int length = _v.RayLength(to, r);
            for (int k = 0; k < length; ++k) {
                const int from = _v.Ray(to, r)[k];
                // A piece in the way ends the ray, since the mover could not have passed over it.
                if (!Search::Has(empty, from)) break;
                Position p = after;
                p.toMove = Black;
                p.pieces[Black] = (p.pieces[Black] & ~Search::Bit(to)) | Search::Bit(from);
                if (king) p.kings = (p.kings & ~Search::Bit(to)) | Search::Bit(from);
                // Ends the loop after this square: a man or a short king can only have come from
                // the neighbouring one.
                if (!king || !_v.flyingKings) k = length;
                if (Search::HasCapture(_v, p)) continue;  // the quiet move was not allowed
                const std::uint64_t i = _ix.Index(beforeMaterial, p);
                // Settled already, by a conversion or by an earlier retreat from a distance no
                // longer than this one, so the first value stands.
                if (values[i] != kUnknown) continue;
                if (lost) {
                    // One move to a lost position is enough. As distances are walked upwards, the
                    // first such move found is the quickest win.
                    Settle(pair, before, i, Win(next));
                } else if (--moves[i] == 0 && !pair.drawExit[static_cast<std::size_t>(before)][i]) {
                    // Lost only once the last quiet move is refuted, which is the one that holds
                    // out longest: replies won by the opponent in 3 and 7 plies give Loss(8).
                    Settle(pair, before, i, Loss(next));
                }
            }
        }
    }
}

void Solver::Solve(Pair& pair) {
    std::vector<std::vector<std::pair<std::uint8_t, std::uint64_t>>> found(
        static_cast<std::size_t>(_threads * pair.sides));
    std::vector<std::thread> workers;
    // Every array gets its full size before a thread starts, because the threads write into them
    // by index.
    for (int side = 0; side < pair.sides; ++side) {
        const std::uint64_t size = _ix.Size(pair.material[static_cast<std::size_t>(side)]);
        pair.values[static_cast<std::size_t>(side)].assign(size, kUnknown);
        pair.moves[static_cast<std::size_t>(side)].assign(size, 0);
        pair.drawExit[static_cast<std::size_t>(side)].assign(size, false);
    }
    for (int side = 0; side < pair.sides; ++side) {
        const std::uint64_t size = _ix.Size(pair.material[static_cast<std::size_t>(side)]);
        // Slices a multiple of 64 apart, so no two threads share a word of drawExit.
        const std::uint64_t slice = (size / static_cast<std::uint64_t>(_threads) + 64) & ~std::uint64_t{63};
        // For 1000 positions and 4 threads the slice is 250 + 64 = 314, rounded down to 256:
        // slices begin at 0, 256, 512 and 768, and the last ends at 1000. Adding 64 first makes
        // the slices together cover the whole size; in a small table the later ones are empty.
        for (int t = 0; t < _threads; ++t) {
            const std::uint64_t begin = std::min(size, slice * static_cast<std::uint64_t>(t));
            const std::uint64_t end = std::min(size, begin + slice);
            // Each thread fills a list of its own, so no lock is needed.
            auto& out = found[static_cast<std::size_t>(side * _threads + t)];
            workers.emplace_back([this, &pair, side, begin, end, &out] { Start(pair, side, begin, end, out); });
        }
    }
    for (auto& w : workers) w.join();
    // Start settles positions at distances 0 and 1 only; Settle adds the longer lists.
    pair.solved.assign(2, {});
    for (auto& list : found) {
        for (const auto& [side, index] : list) {
            pair.solved[static_cast<std::size_t>(Distance(pair.values[side][index]))].emplace_back(side, index);
        }
    }
    // Rising distance is what makes wins shortest and losses longest. The size is read anew each
    // round because Retreat adds lists as it goes.
    for (std::size_t d = 0; d < pair.solved.size(); ++d) {
        // Settle may grow the lists: walk this one by index.
        for (std::size_t k = 0; k < pair.solved[d].size(); ++k) {
            // Taken as a copy: Retreat may append to this very list once distances stop at the
            // largest, and a reference would then dangle.
            const auto [side, index] = pair.solved[d][k];
            Retreat(pair, side, index, static_cast<int>(d));
        }
        // This distance is finished and not read again, so its memory is given back before the
        // longer lists grow.
        pair.solved[d].clear();
        pair.solved[d].shrink_to_fit();
    }
    // No side can force anything in what is left: play can go round in quiet moves, or a drawing
    // conversion kept the position from being lost.
    for (int side = 0; side < pair.sides; ++side) {
        for (Value& v : pair.values[static_cast<std::size_t>(side)]) {
            if (v == kUnknown) v = kDraw;
        }
    }
}

// Numbers that stand for no position were stored as draws and are counted among them.
MaterialReport Report(const Material& m, const std::vector<Value>& values, double seconds, bool loaded) {
    MaterialReport r;
    r.material = m;
    r.positions = values.size();
    r.seconds = seconds;
    r.loaded = loaded;
    for (Value v : values) {
        if (IsWin(v)) {
            ++r.wins;
            r.longestWin = std::max(r.longestWin, Distance(v));
            if (Distance(v) == kMaxDistance) ++r.saturated;
        } else if (IsLoss(v)) {
            ++r.losses;
            if (Distance(v) == kMaxDistance) ++r.saturated;
        } else {
            ++r.draws;
        }
    }
    return r;
}

}  // namespace

std::vector<MaterialReport> Generate(Database& db, const GenerateOptions& options) {
    std::vector<MaterialReport> reports;
    // Solve divides by the number of threads, so there is at least one.
    Solver solver(db, std::max(1, options.threads));
    auto log = [&](const std::string& line) {
        if (options.log) options.log(line);
    };
    for (const Material& m : MaterialsUpTo(options.maxPieces)) {
        // The mirror of an earlier material is held already, since pairs are added together.
        if (db.Find(m) != nullptr || (options.kingsOnly && m.Men() > 0)) continue;
        const Material mirror = m.Mirror();
        Pair pair;
        pair.material = {m, mirror};
        pair.sides = m == mirror ? 1 : 2;
        if (!options.folder.empty()) {
            // One file of a pair is not enough: the two tables are solved from each other, so if
            // either is missing both are made.
            bool present = true;
            for (int side = 0; side < pair.sides && present; ++side) {
                const auto file = TablePath(options.folder, db.FamilyName(), pair.material[static_cast<std::size_t>(side)]);
                present = std::filesystem::exists(file);
            }
            if (present) {
                std::string problem;
                for (int side = 0; side < pair.sides && problem.empty(); ++side) {
                    problem = db.LoadOne(options.folder, pair.material[static_cast<std::size_t>(side)]);
                }
                if (problem.empty()) {
                    for (int side = 0; side < pair.sides; ++side) {
                        const Material& s = pair.material[static_cast<std::size_t>(side)];
                        reports.push_back(Report(s, *db.Find(s), 0, true));
                    }
                    continue;
                }
                log("made again: " + problem);
            }
        }
        const double started = Now();
        solver.Solve(pair);
        const double seconds = Now() - started;
        for (int side = 0; side < pair.sides; ++side) {
            const Material& s = pair.material[static_cast<std::size_t>(side)];
            auto& values = pair.values[static_cast<std::size_t>(side)];
            if (!options.folder.empty()) {
                // The table written takes a copy of the values, which are still needed below.
                WriteTable(TablePath(options.folder, db.FamilyName(), s),
                           {db.FamilyName(), db.Index().Variant().BoardSize(), s, values});
            }
            // Counted before the values are moved into the database. The pair was solved in one
            // go, so its time is split evenly.
            reports.push_back(Report(s, values, seconds / pair.sides, false));
            db.Add(s, std::move(values));
            const MaterialReport& r = reports.back();
            log(s.Name() + ": " + std::to_string(r.positions) + " positions, " + std::to_string(r.wins) + " won, " +
                std::to_string(r.draws) + " drawn, " + std::to_string(r.losses) + " lost, longest win " +
                std::to_string(r.longestWin) + " plies");
        }
    }
    return reports;
}

}  // namespace Endgame
