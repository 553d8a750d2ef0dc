#include "match_rules/match.h"

#include <algorithm>

#include "rules/board_data.h"
#include "rules/corner_move_calculator.h"
#include "rules/start_position.h"

namespace MatchRules {

const char* EndReasonName(EndReason reason) {
    switch (reason) {
    case EndReason::NoMovesLeft: return "noMovesLeft";
    case EndReason::TimeUp: return "timeUp";
    case EndReason::Resigned: return "resigned";
    case EndReason::OpponentLeft: return "opponentLeft";
    case EndReason::Refusals: return "refusals";
    case EndReason::Draw: return "draw";
    case EndReason::DrawAgreed: return "drawAgreed";
    }
    return "unknown";
}

const char* RefusalName(Refusal refusal) {
    switch (refusal) {
    case Refusal::None: return "none";
    case Refusal::NotRunning: return "notRunning";
    case Refusal::NotYourTurn: return "notYourTurn";
    case Refusal::NotYourPiece: return "notYourPiece";
    case Refusal::UnknownPiece: return "unknownPiece";
    case Refusal::IllegalMove: return "illegalMove";
    case Refusal::Unreadable: return "unreadable";
    }
    return "unknown";
}

Match::Match(const ::Rule& rule, Settings settings, Clock::time_point now)
    : _rule(std::make_shared<const ::Rule>(rule)),
      _settings(std::move(settings)),
      _size(rule.BoardSize()),
      _squares(static_cast<std::size_t>(_size) * static_cast<std::size_t>(_size)),
      _deadline(now + _settings.FirstTurnExtra + _settings.TurnTime + _settings.Grace),
      _positions(rule.Draw()) {
    for (const StartPiece& piece : StartPosition(rule))
        _squares[SquareIndex(piece.Coordinate)] = Piece{piece.UnitType, false, piece.Id};
    _positions.Reset(PositionNow());
}

BoardData Match::BoardNow() const {
    BoardData board({_size, _size});
    for (int x = 0; x < _size; ++x)
        for (int y = 0; y < _size; ++y)
            if (const auto& piece = _squares[SquareIndex({x, y})]) board.PlaceUnit({x, y}, piece->Side, piece->Crowned);
    return board;
}

DrawPosition Match::PositionNow() const {
    return DrawPosition::Of(BoardNow(), _toMove);
}

const std::optional<Piece>& Match::At(VecInt square) const {
    static const std::optional<Piece> none;
    return OnBoard(square) ? _squares[SquareIndex(square)] : none;
}

std::vector<WireMove> Match::LegalMoves() const {
    return LegalMovesOf(_toMove);
}

// The rules library's generator on a board model built from the squares.
template <class Visit>
bool Match::AnyLegal(UnitType side, Visit visit) const {
    BoardData board = BoardNow();
    CornerMoveCalculator calculator(*_rule);
    ScopedBoard lent(calculator, board);
    for (const auto& alternatives : calculator.GetMoves(side))
        for (const MoveInfoData& info : alternatives)
            if (visit(info)) return true;
    return false;
}

// The alternatives in the wire form, with the pieces' ids.
std::vector<WireMove> Match::LegalMovesOf(UnitType side) const {
    auto idAt = [&](const UnitData* unit) { return unit ? At(unit->Coordinate).value_or(Piece{}).Id : std::string(); };
    std::vector<WireMove> moves;
    AnyLegal(side, [&](const MoveInfoData& info) {
        WireMove move;
        move.UnitId = idAt(info.Unit);
        move.Steps.reserve(info.Moves.size());
        for (const MoveData& step : info.Moves)
            move.Steps.push_back({step.StartBox->Coordinate, step.EndBox->Coordinate, idAt(step.DestroyableUnit)});
        moves.push_back(std::move(move));
        return false;
    });
    return moves;
}

std::optional<Result> Match::End(Result result) {
    if (_result) return std::nullopt;
    _result = std::move(result);
    return _result;
}

Verdict Match::Refused(UnitType side, Refusal why, std::string message) {
    Verdict verdict{why, std::move(message), std::nullopt};
    if (!Running()) return verdict;
    if (++_refusals[Index(side)] > _settings.MaxRefusals)
        verdict.Ended = End({UnitTypeExtensions::Other(side), EndReason::Refusals, {}});
    return verdict;
}

Verdict Match::Refuse(UnitType side, Refusal why, std::string message) {
    if (!Running()) return {Refusal::NotRunning, "the match is over", std::nullopt};
    return Refused(side, why, std::move(message));
}

Verdict Match::Play(UnitType side, const WireMove& move, Clock::time_point now) {
    if (!Running()) return {Refusal::NotRunning, "the match is over", std::nullopt};
    if (side != _toMove) return Refused(side, Refusal::NotYourTurn, "it is the other side's turn");
    const auto owner = std::find_if(_squares.begin(), _squares.end(), [&](const auto& square) {
        return square && square->Id == move.UnitId;
    });
    if (owner == _squares.end())
        return Refused(side, Refusal::UnknownPiece, "no piece in play has the id \"" + move.UnitId + "\"");
    if ((*owner)->Side != side) return Refused(side, Refusal::NotYourPiece, "that piece is the other side's");
    // Compared where they stand, without writing every alternative out (this runs per move
    // on the server).
    const VecInt from{static_cast<int>((owner - _squares.begin()) / _size),
                      static_cast<int>((owner - _squares.begin()) % _size)};
    const bool legal = AnyLegal(side, [&](const MoveInfoData& info) {
        if (!info.Unit || info.Unit->Coordinate != from || info.Moves.size() != move.Steps.size()) return false;
        for (std::size_t i = 0; i < info.Moves.size(); ++i) {
            const MoveData& step = info.Moves[i];
            const WireStep& sent = move.Steps[i];
            if (step.StartBox->Coordinate != sent.Start || step.EndBox->Coordinate != sent.End) return false;
            const std::string* captured = step.DestroyableUnit ? &At(step.DestroyableUnit->Coordinate)->Id : nullptr;
            if (captured ? *captured != sent.Captured : !sent.Captured.empty()) return false;
        }
        return true;
    });
    if (!legal) return Refused(side, Refusal::IllegalMove, "the move is not one of the position's legal moves");

    // Captured pieces leave together after the move; only its last square can crown.
    for (const WireStep& step : move.Steps) {
        if (step.Captured.empty()) continue;
        for (auto& square : _squares)
            if (square && square->Id == step.Captured) square.reset();
    }
    Piece moved = **owner;
    owner->reset();
    const VecInt end = move.Steps.back().End;
    if (end.y == PromotionRow(side, _size)) moved.Crowned = true;
    _squares[SquareIndex(end)] = std::move(moved);
    _history.push_back(move);
    _toMove = UnitTypeExtensions::Other(side);
    DrawPosition next = PositionNow();
    const bool irreversible = IsIrreversible(_positions.Positions().back(), next);
    _positions.Push(std::move(next));
    if (irreversible && _positions.EndingPlies() < 0) _positions.Reset(_positions.Positions().back());

    Verdict verdict;
    if (!AnyLegal(_toMove, [](const MoveInfoData&) { return true; })) {
        verdict.Ended = End({side, EndReason::NoMovesLeft, {}});
    } else if (_settings.DrawRule) {
        if (auto reason = _settings.DrawRule(*this))
            verdict.Ended = End({std::nullopt, EndReason::Draw, std::move(*reason)});
    }
    _deadline = now + _settings.TurnTime + _settings.Grace;
    return verdict;
}

std::optional<Result> Match::CheckClock(Clock::time_point now) {
    if (!Running() || now < _deadline) return std::nullopt;
    return End({UnitTypeExtensions::Other(_toMove), EndReason::TimeUp, {}});
}

std::optional<Result> Match::OwnTimeUp(UnitType side) {
    if (!Running() || side != _toMove) return std::nullopt;
    return End({UnitTypeExtensions::Other(side), EndReason::TimeUp, {}});
}

std::optional<Result> Match::Forfeit(UnitType side, EndReason reason) {
    return End({UnitTypeExtensions::Other(side), reason, {}});
}

std::optional<Result> Match::AgreeDraw() {
    return End({std::nullopt, EndReason::DrawAgreed, "draw agreed"});
}

}  // namespace MatchRules
