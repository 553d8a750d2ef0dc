#include "match_rules/referee/table_referee.h"

#include <algorithm>

#include "match_rules/referee/match_wire.h"

namespace MatchReferee {
namespace {

int SideIndex(UnitType side) {
    return side == UnitType::Black ? 0 : 1;
}

std::string RunStamp() {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return std::to_string(millis);
}

}  // namespace

bool Refereed(const Catalogue& catalogue, const RoomRules::Properties& properties) {
    auto variant = properties.find(VARIANT_KEY);
    auto group = properties.find(STAKE_GROUP_KEY);
    if (variant == properties.end() || group == properties.end()) return false;
    if (!catalogue.Stakes.count(group->second)) return false;
    return std::any_of(catalogue.Variants.begin(), catalogue.Variants.end(),
                       [&](const ::Rule& rule) { return rule.Id() == variant->second; });
}

ReadMove ReadMoveContent(const RoomRules::EventContent& content) {
    ReadMove read;
    const std::string* text = std::get_if<std::string>(&content);
    if (!text)
        read.Error = "the move is not a text";
    else
        read.Move = DecodeMove(*text, &read.Error);
    return read;
}

TableSetup::TableSetup(Catalogue catalogue, MatchRules::Settings settings, std::size_t maxEventText)
    : Matches(std::move(catalogue)),
      Rules(std::move(settings)),
      MaxEventText(maxEventText),
      RunStamp(MatchReferee::RunStamp()) {}

TableReferee::TableReferee(const TableSetup& setup, std::string room)
    : _setup(&setup), _room(std::move(room)) {}

std::optional<UnitType> TableReferee::SideOf(int actor) const {
    if (actor == _actors[0]) return UnitType::Black;
    if (actor == _actors[1]) return UnitType::White;
    return std::nullopt;
}

void TableReferee::Refuse(TableWork& work, RoomRules::ClientId client, std::uint8_t code,
                          const std::string& reason, const std::string& message) {
    RoomStep step;
    step.What = RoomStep::Kind::Notify;
    step.Client = client;
    step.Message = RoomRules::EventRefused{code, reason, message};
    work.Steps.push_back(std::move(step));
}

void TableReferee::Relay(TableWork& work, RoomRules::ClientId client, std::uint8_t code,
                         const RoomRules::EventContent& content) {
    RoomStep step;
    step.Client = client;
    step.Code = code;
    step.Content = content;
    work.Steps.push_back(std::move(step));
}

// --- Events ---------------------------------------------------------------------------------

TableWork TableReferee::RaiseEvent(RoomRules::ClientId client, int actor, std::uint8_t code,
                                   const RoomRules::EventContent& content, Clock::time_point now,
                                   const RoomFacts* facts, const ReadMove* read) {
    TableWork work;
    const bool decided = _result.has_value();
    const bool running = _match && !decided;
    auto refuse = [&](const char* reason, const char* message) {
        Refuse(work, client, code, reason, message);
        return work;
    };
    const bool master = facts && facts->MasterActor == actor;

    switch (code) {
        case COLOUR_DRAW_CODE:
            if (!master) return refuse("notMaster", "only the master client draws the colours");
            if (HasMatch() && !decided)
                return refuse("matchRunning", "a match is already being played in this room");
            DrawColours(work, client, *facts, code, content, now);
            return work;
        case START_ACCEPTED_CODE:
            if (!master) return refuse("notMaster", "only the master client starts the match");
            Relay(work, client, code, content);
            if (HasMatch() && !_match && !decided && _holding != Hold::Refused)
                _match.emplace(*_variant, _setup->Rules, now);
            return work;
        case MOVE_CODE:
            if (!running) return refuse("notRunning", "no match is being played in this room");
            Play(work, client, actor, content, now, read);
            return work;
        case TIME_UP_CODE:
            if (!running) return refuse("notRunning", "no match is being played in this room");
            OwnTimeUp(work, client, actor, code, content);
            return work;
        case RESIGN_CODE:
        case DRAW_OFFER_CODE:
        case DRAW_ACCEPTED_CODE:
        case DRAW_DECLINED_CODE:
            if (!running) return refuse("notRunning", "no match is being played in this room");
            EndOnPurpose(work, client, actor, code, content);
            return work;
        case RESTART_CODE:
            if (!HasMatch()) break;
            if (!master) return refuse("notMaster", "only the master client restarts the match");
            if (!decided || !_told)
                return refuse("matchRunning", "the match in this room has not ended yet");
            Relay(work, client, code, content);
            NewMatch(work, *facts, _actors[0], _actors[1], now);
            return work;
        default:
            break;
    }
    Relay(work, client, code, content);
    return work;
}

void TableReferee::DrawColours(TableWork& work, RoomRules::ClientId client, const RoomFacts& facts,
                               std::uint8_t code, const RoomRules::EventContent& content,
                               Clock::time_point now) {
    if (facts.Players.size() != 2)
        return Refuse(work, client, code, "roomNotFull", "the colours are drawn for two players");
    const std::string* text = std::get_if<std::string>(&content);
    const ColourDraw draw =
        (text ? DecodeColourDraw(*text) : std::nullopt).value_or(ColourDraw{0, -1});
    if (draw.UnitType != 0 && draw.UnitType != 1)
        return Refuse(work, client, code, "unreadable", "the colour draw cannot be read");
    const auto& players = facts.Players;
    const bool first = players[0].ActorNumber == draw.RealtimeId;
    if (!first && players[1].ActorNumber != draw.RealtimeId)
        return Refuse(work, client, code, "unreadable",
                      "the colour draw names no player of this room");
    const int drawn = draw.RealtimeId;
    const int other = first ? players[1].ActorNumber : players[0].ActorNumber;
    Relay(work, client, code, content);
    if (draw.UnitType == 0)
        NewMatch(work, facts, drawn, other, now);
    else
        NewMatch(work, facts, other, drawn, now);
}

void TableReferee::OwnTimeUp(TableWork& work, RoomRules::ClientId client, int actor,
                             std::uint8_t code, const RoomRules::EventContent& content) {
    const std::optional<UnitType> side = SideOf(actor);
    if (!side)
        return Refuse(work, client, code, "notAPlayer", "the sender plays no side of this match");
    if (auto result = _match->OwnTimeUp(*side)) {
        Relay(work, client, code, content);
        Finish(work, *result, MatchRules::EndReasonName(result->Reason));
        return;
    }
    // Only the side to move can run out of time: anything else is a forged result.
    const MatchRules::Verdict verdict = _match->Refuse(*side, MatchRules::Refusal::NotYourTurn,
                                                       "only the side to move can run out of time");
    Refuse(work, client, code, MatchRules::RefusalName(verdict.Refused), verdict.Message);
    if (verdict.Ended)
        Finish(work, *verdict.Ended, MatchRules::EndReasonName(verdict.Ended->Reason));
}

void TableReferee::EndOnPurpose(TableWork& work, RoomRules::ClientId client, int actor,
                                std::uint8_t code, const RoomRules::EventContent& content) {
    const std::optional<UnitType> side = SideOf(actor);
    if (!side)
        return Refuse(work, client, code, "notAPlayer", "the sender plays no side of this match");
    const UnitType other = UnitTypeExtensions::Other(*side);
    if (code == RESIGN_CODE) {
        Relay(work, client, code, content);
        const MatchRules::Result result =
            _match->Forfeit(*side, MatchRules::EndReason::Resigned).value_or(MatchRules::Result{});
        return Finish(work, result, MatchRules::EndReasonName(result.Reason));
    }
    if (code == DRAW_OFFER_CODE) {
        if (_drawOffer == *side)
            return Refuse(work, client, code, "drawOfferOpen", "your draw offer is still open");
        Relay(work, client, code, content);
        // Two offers that crossed are an agreement, as the devices take them.
        if (_drawOffer != other) {
            _drawOffer = *side;
            return;
        }
    } else {
        if (_drawOffer != other)
            return Refuse(work, client, code, "noDrawOffer", "the opponent has no draw offer open");
        Relay(work, client, code, content);
        if (code == DRAW_DECLINED_CODE) {
            _drawOffer.reset();
            return;
        }
    }
    _drawOffer.reset();
    const MatchRules::Result result = _match->AgreeDraw().value_or(MatchRules::Result{});
    Finish(work, result, MatchRules::EndReasonName(result.Reason));
}

void TableReferee::Play(TableWork& work, RoomRules::ClientId client, int actor,
                        const RoomRules::EventContent& content, Clock::time_point now,
                        const ReadMove* read) {
    const std::optional<UnitType> side = SideOf(actor);
    if (!side)
        return Refuse(work, client, MOVE_CODE, "notAPlayer",
                      "the sender plays no side of this match");
    const std::string* text = std::get_if<std::string>(&content);
    // The room rules refuse an event this long themselves.
    if (text && text->size() > _setup->MaxEventText) return Relay(work, client, MOVE_CODE, content);

    const ReadMove own = read ? ReadMove{} : ReadMoveContent(content);
    const ReadMove& move = read ? *read : own;
    const MatchRules::Verdict verdict =
        move.Move ? _match->Play(*side, *move.Move, now)
                  : _match->Refuse(*side, MatchRules::Refusal::Unreadable, move.Error);
    if (verdict.Accepted()) {
        // The offered side plays on: that declines the offer. The offering side's own move
        // leaves it open (an answer may be crossing it).
        if (_drawOffer == UnitTypeExtensions::Other(*side)) _drawOffer.reset();
        Relay(work, client, MOVE_CODE, content);
    } else
        Refuse(work, client, MOVE_CODE, MatchRules::RefusalName(verdict.Refused), verdict.Message);
    if (verdict.Ended)
        Finish(work, *verdict.Ended, MatchRules::EndReasonName(verdict.Ended->Reason));
}

// --- Matches --------------------------------------------------------------------------------

void TableReferee::NewMatch(TableWork& work, const RoomFacts& facts, int blackActor, int whiteActor,
                            Clock::time_point now) {
    const std::string& variantId = facts.Properties.at(VARIANT_KEY);
    const auto& variants = _setup->Matches.Variants;
    _variant = &*std::find_if(variants.begin(), variants.end(),
                              [&](const ::Rule& rule) { return rule.Id() == variantId; });
    _stake = _setup->Matches.Stakes.at(facts.Properties.at(STAKE_GROUP_KEY));
    _matchId =
        _room + "/" + _setup->RunStamp + "/" + std::to_string(_setup->MatchesMade.fetch_add(1) + 1);
    _actors[0] = blackActor;
    _actors[1] = whiteActor;
    _accounts[0].clear();
    _accounts[1].clear();
    for (const RoomRules::Participant& player : facts.Players) {
        if (player.ActorNumber == blackActor) _accounts[0] = player.UserId;
        if (player.ActorNumber == whiteActor) _accounts[1] = player.UserId;
    }
    _holding = Hold::Pending;
    _match.reset();
    _result.reset();
    _resultReason.clear();
    _settling = false;
    _told = false;
    _leavers.clear();
    _startBy = now + _setup->Rules.StartWithin;
    _drawOffer.reset();
    work.Holds.push_back({_matchId, _accounts[0], _accounts[1], _stake, variantId});
}

// One clock per table: the start's limit until the match starts, then the turn's.
std::optional<Clock::time_point> TableReferee::Deadline() const {
    if (_result || !HasMatch()) return std::nullopt;
    if (_match) return _match->Running() ? std::optional(_match->Deadline()) : std::nullopt;
    return _startBy;
}

void TableReferee::Settle(TableWork& work) {
    _settling = true;
    work.Settlements.push_back(
        {_matchId, _result->Winner ? _accounts[SideIndex(*_result->Winner)] : std::string(),
         _resultReason});
}

void TableReferee::Finish(TableWork& work, const MatchRules::Result& result,
                          const std::string& reasonName) {
    if (_result) return;
    _result = result;
    _resultReason = reasonName;
    if (_holding == Hold::Held && !_settling) Settle(work);
    // Pending: the hold's outcome settles it; Refused: the result was told with the refusal.
}

void TableReferee::TellResult(TableWork& work, const CoinOutcome& outcome) {
    RoomRules::MatchResult notice;
    notice.MatchId = _matchId;
    if (_result && _result->Winner) {
        const int index = SideIndex(*_result->Winner);
        notice.Winner = _actors[index];
        notice.WinnerUserId = _accounts[index];
    }
    notice.Reason = _resultReason;
    notice.Detail = _result && !_result->Detail.empty() ? _result->Detail : outcome.Message;
    notice.CoinsMoved = outcome.Ok ? outcome.CoinsMoved : 0;
    notice.Balances = outcome.Balances;
    RoomStep step;
    step.What = RoomStep::Kind::NotifyPlayers;
    step.Message = std::move(notice);
    step.AlsoTell = _leavers;
    work.Steps.push_back(std::move(step));
    _told = true;
}

TableWork TableReferee::StakesHeld(const std::string& matchId, const CoinOutcome& outcome) {
    TableWork work;
    if (_matchId != matchId || _holding != Hold::Pending) return work;
    if (outcome.Ok) {
        _holding = Hold::Held;
        RoomRules::MatchStarted started;
        started.MatchId = matchId;
        started.BlackActor = _actors[0];
        started.WhiteActor = _actors[1];
        started.Stake = _stake;
        started.TurnMillis = _setup->Rules.TurnTime.count();
        started.GraceMillis = _setup->Rules.Grace.count();
        started.Balances = outcome.Balances;
        RoomStep step;
        step.What = RoomStep::Kind::NotifyPlayers;
        step.Message = std::move(started);
        work.Steps.push_back(std::move(step));
        if (_result && !_settling) Settle(work);
    } else {
        // A player who cannot pay: the match does not take place, whatever was played.
        _holding = Hold::Refused;
        _result = MatchRules::Result{std::nullopt, MatchRules::EndReason::NoMovesLeft, {}};
        _resultReason = "stakeRefused";
        CoinOutcome none = outcome;
        none.CoinsMoved = 0;
        TellResult(work, none);
    }
    return work;
}

TableWork TableReferee::Settled(const std::string& matchId, const CoinOutcome& outcome) {
    TableWork work;
    if (_matchId != matchId || !_settling || _told) return work;
    TellResult(work, outcome);
    return work;
}

std::optional<MatchRules::Snapshot> TableReferee::Snapshot(Clock::time_point now) const {
    using MatchRules::StakeState;
    if (!HasMatch()) return std::nullopt;
    MatchRules::Snapshot s;
    s.Room = _room;
    s.MatchId = _matchId;
    s.Variant = _variant->Id();
    s.Stake = _stake;
    s.Stakes = _holding == Hold::Refused ? StakeState::Refused
               : _told                   ? StakeState::Settled
               : _settling               ? StakeState::Settling
               : _holding == Hold::Held  ? StakeState::Held
                                         : StakeState::Pending;
    for (int i = 0; i < 2; ++i) s.Seats[i] = {_accounts[i], _actors[i]};
    if (_match) {
        MatchRules::TakeMatch(s, *_match, now);
    } else {
        using std::chrono::milliseconds;
        if (_startBy)
            s.Remaining = std::max(std::chrono::duration_cast<milliseconds>(*_startBy - now),
                                   milliseconds(0));
        s.Outcome = _result;
    }
    // Every change moves one of these forward and none back.
    const int stage[] = {0, 1, 1, 2, 3};
    s.Sequence = 1 + std::uint64_t(stage[static_cast<int>(s.Stakes)]) + (s.Started ? 1 : 0) +
                 s.History.size() + std::uint64_t(s.Refusals[0] + s.Refusals[1]) +
                 (s.Outcome ? 1 : 0);
    return s;
}

bool TableReferee::Restore(const MatchRules::Snapshot& s, Clock::time_point now, TableWork& work,
                           std::string* error) {
    using MatchRules::StakeState;
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    if (s.Room != _room) return fail("the snapshot is of another room");
    const auto& variants = _setup->Matches.Variants;
    auto variant = std::find_if(variants.begin(), variants.end(),
                                [&](const ::Rule& rule) { return rule.Id() == s.Variant; });
    if (variant == variants.end()) return fail("the snapshot's variant is not played here");
    std::optional<MatchRules::Match> match;
    if (s.Started) {
        match = MatchRules::RestoreMatch(s, *variant, _setup->Rules, now, error);
        if (!match) return false;
    }
    _variant = &*variant;
    _stake = s.Stake;
    _matchId = s.MatchId;
    for (int i = 0; i < 2; ++i) {
        _actors[i] = s.Seats[i].Actor;
        _accounts[i] = s.Seats[i].Account;
    }
    _holding = s.Stakes == StakeState::Pending   ? Hold::Pending
               : s.Stakes == StakeState::Refused ? Hold::Refused
                                                 : Hold::Held;
    _match = std::move(match);
    _result = _match ? _match->Outcome() : s.Outcome;
    _resultReason.clear();
    if (_result)
        _resultReason = s.Stakes == StakeState::Refused ? "stakeRefused"
                        : s.Started ? MatchRules::EndReasonName(_result->Reason)
                                    : "notStarted";
    _settling = s.Stakes == StakeState::Settling;
    _told = s.Stakes == StakeState::Settled || s.Stakes == StakeState::Refused;
    _leavers.clear();
    _startBy.reset();
    if (!s.Started) _startBy = now + s.Remaining;
    _drawOffer.reset();
    if (_holding == Hold::Pending)
        work.Holds.push_back({_matchId, _accounts[0], _accounts[1], _stake, s.Variant});
    else if (_settling)
        work.Settlements.push_back(
            {_matchId, _result && _result->Winner ? _accounts[SideIndex(*_result->Winner)] : std::string(),
             _resultReason});
    else if (_result && !_told)
        Settle(work);
    return true;
}

// --- Leaving and the clocks -----------------------------------------------------------------

void TableReferee::Forfeit(TableWork& work, int actor, MatchRules::EndReason reason,
                           std::optional<RoomRules::ClientId> leaver) {
    if (!HasMatch()) return;
    const std::optional<UnitType> side = SideOf(actor);
    if (!side) return;
    if (leaver) _leavers.push_back(*leaver);
    if (!_result && _match) {
        const MatchRules::Result result =
            _match->Forfeit(*side, reason).value_or(MatchRules::Result{});
        Finish(work, result, MatchRules::EndReasonName(reason));
    } else if (!_result) {
        // Nothing was played yet: nobody wins, both halves go back.
        Finish(work, {std::nullopt, reason, "a player left before the start"}, "notStarted");
    }
}

TableWork TableReferee::Leave(RoomRules::ClientId client, int actor) {
    TableWork work;
    RoomStep step;
    step.What = RoomStep::Kind::Leave;
    step.Client = client;
    work.Steps.push_back(std::move(step));
    Forfeit(work, actor, MatchRules::EndReason::Resigned, client);
    return work;
}

TableWork TableReferee::Disconnect(RoomRules::ClientId client, int actor) {
    TableWork work;
    RoomStep step;
    step.What = RoomStep::Kind::Disconnect;
    step.Client = client;
    work.Steps.push_back(std::move(step));
    Forfeit(work, actor, MatchRules::EndReason::Resigned, std::nullopt);
    return work;
}

TableWork TableReferee::SeatExpired(int actor) {
    TableWork work;
    Forfeit(work, actor, MatchRules::EndReason::OpponentLeft, std::nullopt);
    return work;
}

TableWork TableReferee::Tick(Clock::time_point now) {
    TableWork work;
    if (_result || !HasMatch()) return work;
    if (!_match) {
        if (_startBy && now >= *_startBy)
            Finish(work,
                   {std::nullopt, MatchRules::EndReason::TimeUp, "the match did not start in time"},
                   "notStarted");
        return work;
    }
    if (auto result = _match->CheckClock(now))
        Finish(work, *result, MatchRules::EndReasonName(result->Reason));
    return work;
}

}  // namespace MatchReferee
