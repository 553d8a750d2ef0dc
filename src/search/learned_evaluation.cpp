/*
 * Scores a draughts position with fitted weights and reads and writes the files that hold them.
 * RegionLayout turns the men of each row into base-3 numbers and finds each region's state from
 * them by table lookup. WeightsAt loads and checks a file once and keeps the result under a mutex.
 * LearnedEvaluation folds those weights into one table at construction, then blends the hand-set
 * score, the material and the region sums by the pieces left. Evaluator picks between that and the
 * hand-set score, which also stands in when no weights can be loaded.
 */
#include "search/learned_evaluation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "paths/install_paths.h"

namespace Search {

namespace {

// Place values of a state's four base-3 digits: square i of a region adds its digit (0 empty or
// king, 1 black man, 2 white man) times kPower[i].
constexpr int kPower[kRegionSquares] = {1, 3, 9, 27};

// The xor comes before the multiply, and the product wraps modulo 2^32; both are part of the hash,
// so changing either would make existing files fail their checksum.
std::uint32_t Fnv1a(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// Writes the low bytes first by shifting, so the file does not depend on the machine's byte order.
// With 2 bytes the upper half of the value is dropped.
void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Reads back what Put wrote, advancing `at` with each call. It keeps a reference, so the bytes
// must outlive it.
struct Reader {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
    std::uint32_t Get(int count) {
        // Checked before any byte is read, so a short file throws instead of reading past the end.
        if (at + static_cast<std::size_t>(count) > bytes.size())
            throw std::runtime_error("the file is cut short");
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value |= std::uint32_t{bytes[at++]} << (8 * i);
        return value;
    }
};

}  // namespace

// Each row's first square and the tables that read a row's men as one base-3 number.
void RegionLayout::ReadRows(const Variant& v) {
    // Half of a row's squares are playable, so a row is a number of n / 2 base-3 digits. _ternary
    // has 64 entries, which allows 6 digits, a 12-wide board.
    const int n = v.BoardSize();
    // A row's squares are neighbours in the numbering, its first one the leftmost.
    const int half = n / 2;
    for (int y = 0; y < n; ++y) {
        // Skips to the row's first playable column, as SquareAt is negative for the others.
        int x = 0;
        while (v.SquareAt({x, y}) < 0) ++x;
        _rowStart.push_back(static_cast<std::uint8_t>(v.SquareAt({x, y})));
    }
    _rowMask = (1u << half) - 1;
    // Reads the mask's bits as base-3 digits: 0b101 becomes 1 + 9 = 10. Each adds this for Black
    // and twice this for White, giving digits 1 and 2.
    for (unsigned mask = 0; mask <= _rowMask; ++mask) {
        for (int j = 0, power = 1; j < half; ++j, power *= 3) {
            if ((mask >> j) & 1)
                _ternary[mask] = static_cast<std::uint16_t>(_ternary[mask] + power);
        }
    }
    int rowNumbers = 1;
    for (int j = 0; j < half; ++j) rowNumbers *= 3;
    // Eight entries are kept for each row number so that a lookup is a multiply by 8 and an add.
    _pair.assign(static_cast<std::size_t>(rowNumbers) * 8, 0);
    for (int number = 0; number < rowNumbers; ++number) {
        // Digits j and j + 1 together are number / 3^j % 9. Row number 46 has the digits 1, 0, 2,
        // 1 from the lowest, so j = 1 gives 15 % 9 = 6, which is 0 + 3 * 2. The last j has no
        // right neighbour and its entry stays 0.
        for (int j = 0, power = 1; j + 1 < half; ++j, power *= 3) {
            _pair[static_cast<std::size_t>(number * 8 + j)] =
                static_cast<std::uint8_t>(number / power % 9);
        }
    }
}

RegionLayout::RegionLayout(const Variant& v) : _fitsInWord(v.FitsInWord()) {
    const int n = v.BoardSize();
    // From a window's top left corner to its region number, needed below to find the turned
    // region.
    std::map<std::pair<int, int>, int> index;
    for (int y = 0; y + 1 < n; ++y) {
        // Windows start at every column and row and overlap, giving (n - 1) * (n - 3) regions: 7 *
        // 5 = 35 on an 8x8 board. DecodeWeights expects the same count, and the weights are stored
        // in this order.
        for (int x = 0; x + 3 < n; ++x) {
            std::array<std::uint8_t, kRegionSquares> squares{};
            int k = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 4; ++dx) {
                    const int s = v.SquareAt({x + dx, y + dy});
                    if (s >= 0)
                        squares[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(s);
                }
            }
            index[{x, y}] = static_cast<int>(_squares.size());
            _squares.push_back(squares);
        }
    }
    ReadRows(v);
    const int half = n / 2;
    // Each finds a region by its row and the offset of its first square in both rows, so those are
    // worked out here from the square numbers.
    for (std::size_t r = 0; r < _squares.size(); ++r) {
        const auto& squares = _squares[r];
        const int y = v.Coordinate(squares[0]).y;
        const int low = squares[0] - _rowStart[static_cast<std::size_t>(y)];
        const int high = squares[2] - _rowStart[static_cast<std::size_t>(y + 1)];
        // The _pair lookup reads two adjacent digits of one row, so both squares of each row must
        // be consecutive and the second must still lie inside the row. A board numbered otherwise
        // is refused here, not scored wrongly.
        if (squares[1] != squares[0] + 1 || squares[3] != squares[2] + 1 || low < 0 || high < 0 ||
            low + 1 >= half || high + 1 >= half) {
            throw std::logic_error("a region's squares are not neighbours in their rows");
        }
        _where.push_back({static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(low),
                          static_cast<std::uint8_t>(high)});
    }
    _turned.resize(_squares.size());
    // A half turn sends column x to n - 1 - x, so a window's far corner becomes its near one. On
    // 8x8 the region at (0, 0) pairs with the one at (4, 6).
    for (const auto& [corner, r] : index) {
        _turned[static_cast<std::size_t>(r)] =
            index.at({n - 4 - corner.first, n - 2 - corner.second});
    }
    // Turning the board half round reverses a region's order of squares.
    for (int s = 0; s < kRegionStates; ++s) {
        // Swaps digits 1 and 2 and writes them in reverse order. State 5 has digits 2, 1, 0, 0;
        // swapped they are 1, 2, 0, 0, and reversed they give 27 + 18 = 45.
        int mirrored = 0;
        for (int i = 0; i < kRegionSquares; ++i) {
            const int digit = s / kPower[i] % 3;
            const int swapped = digit == 0 ? 0 : 3 - digit;
            mirrored += swapped * kPower[kRegionSquares - 1 - i];
        }
        _mirrored[static_cast<std::size_t>(s)] = static_cast<std::uint8_t>(mirrored);
    }
}

// The caller's buffer must hold Count() bytes; a state is at most 80, so it fits one.
void RegionLayout::States(const Position& p, std::uint8_t* out) const {
    ForEachState(p, [&](int r, int state) { out[r] = static_cast<std::uint8_t>(state); });
}

// The field order and widths must match DecodeWeights. Each phase's table must hold regionCount *
// kRegionStates values, or the length check there rejects the result.
std::vector<std::uint8_t> EncodeWeights(const LearnedWeights& w) {
    std::vector<std::uint8_t> out = {'D', 'R', 'W', 'T'};
    Put(out, kWeightsVersion, 4);
    Put(out, static_cast<std::uint32_t>(w.boardSize), 4);
    Put(out, static_cast<std::uint32_t>(w.regionCount), 4);
    for (const PhaseWeights& phase : w.phase) {
        Put(out, static_cast<std::uint32_t>(phase.hand), 4);
        Put(out, static_cast<std::uint32_t>(phase.man), 4);
        Put(out, static_cast<std::uint32_t>(phase.king), 4);
        for (std::int16_t value : phase.regions) Put(out, static_cast<std::uint16_t>(value), 2);
    }
    // Hashes everything written so far, so it has to be the last field.
    Put(out, Fnv1a(out.data(), out.size()), 4);
    return out;
}

LearnedWeights DecodeWeights(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 8 || !std::equal(bytes.begin(), bytes.begin() + 4, "DRWT")) {
        throw std::runtime_error("not a weights file");
    }
    Reader in{bytes, 4};
    // The version is judged before length and checksum, so a file in another format is reported as
    // such and not as damaged.
    const std::uint32_t version = in.Get(4);
    if (version != kWeightsVersion)
        throw std::runtime_error("format version " + std::to_string(version) + ", not 1");
    LearnedWeights w;
    w.boardSize = static_cast<int>(in.Get(4));
    w.regionCount = static_cast<int>(in.Get(4));
    // Bounding the counts first keeps the expected length, and the tables resized from it, small.
    if (w.boardSize < 4 || w.boardSize > 12 ||
        w.regionCount != (w.boardSize - 1) * (w.boardSize - 3)) {
        throw std::runtime_error("a board or region count that does not fit");
    }
    // 16 bytes of header, two phases of three 4-byte scalars and a table of 2-byte values, and a
    // 4-byte checksum: 11384 bytes for the 35 regions of 8x8.
    const std::size_t expected =
        16 + 2 * (12 + 2 * static_cast<std::size_t>(w.regionCount) * kRegionStates) + 4;
    if (bytes.size() != expected) {
        throw std::runtime_error(std::to_string(bytes.size()) + " bytes, not " +
                                 std::to_string(expected));
    }
    // A second Reader placed on the last four bytes leaves `in` at the first phase.
    if (Fnv1a(bytes.data(), bytes.size() - 4) != Reader{bytes, bytes.size() - 4}.Get(4)) {
        throw std::runtime_error("the checksum does not match");
    }
    for (PhaseWeights& phase : w.phase) {
        phase.hand = static_cast<std::int32_t>(in.Get(4));
        phase.man = static_cast<std::int32_t>(in.Get(4));
        phase.king = static_cast<std::int32_t>(in.Get(4));
        phase.regions.resize(static_cast<std::size_t>(w.regionCount) * kRegionStates);
        for (std::int16_t& value : phase.regions) {
            value = static_cast<std::int16_t>(in.Get(2));
            // The limit lets LearnedEvaluation subtract two of these weights and still store the
            // result in 16 bits.
            if (std::abs(value) > kRegionLimit)
                throw std::runtime_error("a region weight out of range");
        }
    }
    return w;
}

void WriteWeights(const LearnedWeights& w, const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = EncodeWeights(w);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

LearnedWeights ReadWeights(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    // A weights file is a few tens of kilobytes; anything much larger is not one.
    std::vector<std::uint8_t> bytes;
    char c;
    while (bytes.size() <= (1u << 20) && in.get(c)) bytes.push_back(static_cast<std::uint8_t>(c));
    try {
        return DecodeWeights(bytes);
    } catch (const std::runtime_error& e) {
        // Puts the path in front, since DecodeWeights knows only the bytes.
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

bool LearnedByDefault(const Variant& v) {
    // The rules whose matches against the hand-set evaluation it won (American plays as
    // English). Italian and Portuguese lost with the 8x8 weights and won with their own;
    // 12x12's lost.
    static const std::set<std::string> proven = {"international", "english", "american",
                                                 "brazilian",     "czech",   "italian",
                                                 "portuguese"};
    return proven.count(v.Rule().Id()) != 0;
}

std::filesystem::path WeightsPath(int boardSize) {
    const std::string n = std::to_string(boardSize);
    return Paths::AssetsDirectory() / "eval" / (n + "x" + n + ".weights");
}

namespace {
// Guards both the warning handler and the cache in WeightsAt.
std::mutex weightsMutex;
std::function<void(const std::string&)> weightsWarning;
}  // namespace

void SetWeightsWarning(std::function<void(const std::string&)> warn) {
    const std::lock_guard lock(weightsMutex);
    weightsWarning = std::move(warn);
}

std::filesystem::path WeightsPath(const Variant& v) {
    std::filesystem::path own = Paths::AssetsDirectory() / "eval" / (v.Rule().Id() + ".weights");
    // With an error code, a failed lookup counts as no file of its own and falls back to the board
    // size's, instead of throwing.
    std::error_code error;
    return std::filesystem::exists(own, error) ? own : WeightsPath(v.BoardSize());
}

namespace {

// The lock is held through the read, so threads asking for the same path load it once. The handler
// is also called under it and must not call SetWeightsWarning or ask for weights, as the mutex is
// not recursive.
std::shared_ptr<const LearnedWeights> WeightsAt(const std::filesystem::path& path, int boardSize) {
    static std::map<std::filesystem::path, std::shared_ptr<const LearnedWeights>> read;
    const std::lock_guard lock(weightsMutex);
    if (auto found = read.find(path); found != read.end()) return found->second;
    std::shared_ptr<const LearnedWeights> weights;
    try {
        LearnedWeights w = ReadWeights(path);
        if (w.boardSize != boardSize)
            throw std::runtime_error(path.string() + ": weights for another board size");
        weights = std::make_shared<const LearnedWeights>(std::move(w));
    } catch (const std::exception& e) {
        std::string text = "the hand-set evaluation plays instead of the learned one: ";
        text.append(e.what());
        if (weightsWarning)
            weightsWarning(text);
        else
            std::fprintf(stderr, "warning: %s\n", text.c_str());
    }
    // A failure is stored as null too, so the path is neither read nor warned about again in this
    // process.
    read[path] = weights;
    return weights;
}

}  // namespace

std::shared_ptr<const LearnedWeights> FamilyWeights(int boardSize) {
    return WeightsAt(WeightsPath(boardSize), boardSize);
}

std::shared_ptr<const LearnedWeights> VariantWeights(const Variant& v) {
    return WeightsAt(WeightsPath(v), v.BoardSize());
}

// Keeps a reference to the variant, which must outlive this object.
LearnedEvaluation::LearnedEvaluation(const Variant& v,
                                     std::shared_ptr<const LearnedWeights> weights)
    : _v(v),
      _hand(v),
      _layout(v),
      _w(std::move(weights)),
      _startPieces(Count(StartPosition(v).Occupied())) {
    if (!_w || _w->boardSize != v.BoardSize() || _w->regionCount != _layout.Count()) {
        throw std::invalid_argument("the weights are not for this board");
    }
    const int n = v.BoardSize();
    for (Bits squares = v.AllSquares(); squares != 0;) {
        const int s = PopLowest(squares);
        const VecInt c = v.Coordinate(s);
        // Along one long diagonal x + y is even, along the other odd when n is even, so a board
        // played on one colour contributes just one of them.
        if (c.x == c.y || c.x + c.y == n - 1) _mainDiagonal |= Bit(s);
    }
    // Each region's own value less that of its mirror image, both phases side by side: one
    // load a region.
    _regions.resize(static_cast<std::size_t>(_layout.Count()) * kRegionStates);
    for (int r = 0; r < _layout.Count(); ++r) {
        for (int s = 0; s < kRegionStates; ++s) {
            const auto own = static_cast<std::size_t>(r * kRegionStates + s);
            const auto turned =
                static_cast<std::size_t>(_layout.Turned(r) * kRegionStates + _layout.Mirrored(s));
            for (int ph = 0; ph < 2; ++ph) {
                const int a = _w->phase[ph].regions[own], b = _w->phase[ph].regions[turned];
                if (std::abs(a) > kRegionLimit || std::abs(b) > kRegionLimit)
                    throw std::invalid_argument("a region weight out of range");
                // Both weights lie within 16383, so the difference is within 32766. Subtracting
                // the mirror makes a position and its turned, colour-swapped twin get opposite
                // region sums.
                _regions[own][static_cast<std::size_t>(ph)] = static_cast<std::int16_t>(a - b);
            }
        }
    }
}

int LearnedEvaluation::OpeningShare(int pieces) const {
    // From 24 starting pieces, 6 left give 256 * 6 / 24 = 64, a quarter. The cap covers positions
    // set up with more pieces than the start.
    return std::min(256, 256 * pieces / _startPieces);
}

bool LearnedEvaluation::HandSetEnding(const Position& p) const {
    // No men left on either side; an empty board passes as well.
    if ((p.Occupied() & ~p.kings) == 0) return true;
    if (!_v.flyingKings) return false;
    for (Side weak : {Black, White}) {
        const Bits lone = p.pieces[weak];
        if (Search::Count(lone) != 1 || (lone & p.kings) == 0) continue;
        const int strong = Search::Count(p.pieces[Opponent(weak)]);
        // The stronger side's men and kings both count. Three pieces against a lone king qualify
        // only while it stands on the main diagonal.
        if (strong <= 2 || ((lone & _mainDiagonal) != 0 && strong <= 3)) return true;
    }
    return false;
}

LearnedEvaluation::Terms LearnedEvaluation::TermsOf(const Position& p) const {
    Terms t;
    const int hand = _hand(p);
    // The hand-set score is for the side to move, so it is negated when White moves to give
    // Black's view.
    t.hand = p.toMove == Black ? hand : -hand;
    t.men = Search::Count(p.pieces[Black] & ~p.kings) - Search::Count(p.pieces[White] & ~p.kings);
    t.kings = Search::Count(p.pieces[Black] & p.kings) - Search::Count(p.pieces[White] & p.kings);
    t.pieces = Search::Count(p.Occupied());
    t.states.resize(static_cast<std::size_t>(_layout.Count()));
    _layout.States(p, t.states.data());
    return t;
}

int LearnedEvaluation::operator()(const Position& p) const {
    if (HandSetEnding(p)) return _hand(p);
    std::int32_t regions[2] = {0, 0};
    const std::array<std::int16_t, 2>* table = _regions.data();
    // The table already has the mirror's weight taken off, so one lookup serves both colours and
    // both phases.
    _layout.ForEachState(p, [&](int r, int state) {
        const auto& both = table[r * kRegionStates + state];
        regions[0] += both[0];
        regions[1] += both[1];
    });
    const int hand = p.toMove == Black ? _hand(p) : -_hand(p);
    const int men =
        Search::Count(p.pieces[Black] & ~p.kings) - Search::Count(p.pieces[White] & ~p.kings);
    const int kings =
        Search::Count(p.pieces[Black] & p.kings) - Search::Count(p.pieces[White] & p.kings);
    // The factor 128 brings eighths to the hand-set term's scale of 1/1024: a man weight of 800
    // with one man more gives 102400, the same as a hand-set score of 100 at weight 1024. The sums
    // are 64-bit because the blend multiplies them by up to 256 again.
    std::int64_t phase[2];
    for (int ph = 0; ph < 2; ++ph) {
        const PhaseWeights& w = _w->phase[ph];
        // In 1/1024 of an eighth of a hundredth of a man.
        phase[ph] = std::int64_t{hand} * w.hand +
                    128 * (std::int64_t{w.man} * men + std::int64_t{w.king} * kings + regions[ph]);
    }
    // Half the starting pieces give 128, an even mix of the two phases.
    const int share = OpeningShare(Search::Count(p.Occupied()));
    // Division truncates toward zero, so a position and its mirror stay exact opposites.
    const std::int64_t black = (phase[0] * share + phase[1] * (256 - share)) / (256 * 1024);
    return static_cast<int>(p.toMove == Black ? black : -black);
}

Evaluator::Evaluator(const Variant& v, EvaluationChoice choice,
                     std::shared_ptr<const LearnedWeights> weights)
    : _hand(v) {
    // Weights passed in are ignored for this choice.
    if (choice == EvaluationChoice::HandSet) return;
    // Passing weights overrides the list of proven variants; only a default choice without them
    // stops here.
    if (choice == EvaluationChoice::Default && !weights && !LearnedByDefault(v)) return;
    if (!weights) weights = VariantWeights(v);
    // Null here means the file could not be used, and _hand keeps scoring. Weights passed in for
    // another board make the constructor throw.
    if (weights) _learned.emplace(v, std::move(weights));
}

}  // namespace Search
