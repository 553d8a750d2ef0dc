// The Hub protocol as an interface speaks it: the initialisation, positions and moves in the
// protocol's notation (its White is our Black), searches that answer with info and done
// lines, stop and ping while the engine thinks, and errors worded as the protocol asks.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hub_session.h"
#include "rules/asset/rules_asset.h"

namespace {

const Search::Variant& International() {
    static const Search::Variant v(*Rules::Default().Find("international"));
    return v;
}

const std::string kStart = "W" + std::string(20, 'b') + std::string(10, 'e') + std::string(20, 'w');

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Sends lines, waits for the search they started, returns what the engine wrote.
std::vector<std::string> Talk(const std::vector<std::string>& requests) {
    std::ostringstream out;
    {
        Hub::Session session(International(), out);
        for (const std::string& r : requests) session.Handle(r);
        session.WaitForSearch();
    }
    return Lines(out.str());
}

std::string Done(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) {
        if (l.rfind("done ", 0) == 0) return *Hub::Parse(l).Get("move");
    }
    return "";
}

TEST(Hub, LinesSplitIntoCommandArgumentsQuotesAndFlags) {
    const Hub::Line line = Hub::Parse("pos  pos=Wbe moves=\"32-28 18-23\" analyze empty=\"\"");
    EXPECT_EQ(line.command, "pos");
    EXPECT_EQ(line.Get("pos"), "Wbe");
    EXPECT_EQ(line.Get("moves"), "32-28 18-23");
    EXPECT_EQ(line.Get("analyze"), "");
    EXPECT_EQ(line.Get("empty"), "");
    EXPECT_EQ(line.Get("missing"), std::nullopt);
}

TEST(Hub, TheInitialisationDeclaresTheEngineAndWaits) {
    const std::vector<std::string> lines = Talk({"hub", "set-param name=variant value=normal", "init", "ping", "nonsense x=1"});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("id name=draughts version=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("param name=variant", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "wait");
    EXPECT_EQ(lines[3], "ready");
    EXPECT_EQ(lines[4], "pong");
}

TEST(Hub, PositionsAndMovesUseTheProtocolsColoursAndNotation) {
    const Search::Variant& v = International();
    EXPECT_EQ(Hub::WritePosition(v, Search::StartPosition(v)), kStart);
    const Search::Position start = Hub::ReadPosition(v, kStart);
    EXPECT_EQ(start.hash, Search::StartPosition(v).hash);
    // The protocol's White (w) moves first from the high squares: our Black.
    EXPECT_EQ(Hub::WriteMove(v, Hub::ReadMove(v, start, "32-28")), "32-28");
    EXPECT_THROW(Hub::ReadMove(v, start, "19-23"), std::invalid_argument);
    // A capture lists the pieces taken, in any order, not the squares landed on.
    const Search::Position twice = Search::FromFen(v, "B:W18,28:B33,K46");
    const Search::Move m = Hub::ReadMove(v, twice, "33x13x18x28");
    EXPECT_EQ(Search::MoveText(v, m), "33x22x13");
    EXPECT_EQ(Hub::ReadMove(v, twice, "33x13x28x18"), m);
    EXPECT_EQ(Hub::WriteMove(v, m).substr(0, 6), "33x13x");
    const Search::Position back = Hub::ReadPosition(v, Hub::WritePosition(v, twice));
    EXPECT_EQ(back.hash, twice.hash);
    for (const char* bad : {"W", "Xbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwww",
                            "Wbbbbbbbbbbbbbbbbbbbbeeeeeeeeeewwwwwwwwwwwwwwwwwwwq"}) {
        EXPECT_THROW(Hub::ReadPosition(v, bad), std::invalid_argument) << bad;
    }
}

TEST(Hub, ASearchReportsEachDepthAndEndsWithALegalMove) {
    const std::vector<std::string> lines = Talk({"pos pos=" + kStart, "level depth=5", "go think"});
    int infos = 0;
    for (const std::string& l : lines) {
        if (l.rfind("info ", 0) != 0) continue;
        ++infos;
        const Hub::Line info = Hub::Parse(l);
        EXPECT_EQ(info.Get("depth"), std::to_string(infos));
        EXPECT_TRUE(info.Get("pv").has_value());
    }
    EXPECT_EQ(infos, 5);
    const Search::Variant& v = International();
    EXPECT_NO_THROW(Hub::ReadMove(v, Search::StartPosition(v), Done(lines))) << Done(lines);
}

TEST(Hub, MovesAfterThePositionAreSearchedFromAndACaptureIsAnsweredInTheNotation) {
    // After 32-28 19-23 White (ours: Black) must take 28x19.
    const std::vector<std::string> lines =
        Talk({"pos pos=" + kStart + " moves=\"32-28 19-23\"", "level move-time=0.2", "go think"});
    EXPECT_EQ(Done(lines), "28x19x23");
    const std::vector<std::string> bad = Talk({"pos pos=" + kStart + " moves=\"32-28 32-28\""});
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_EQ(bad[0].rfind("error message=\"'32-28' is not a legal move here\"", 0), 0u) << bad[0];
}

TEST(Hub, StopAndPingAreAnsweredWhileTheEngineThinks) {
    std::ostringstream out;
    Hub::Session session(International(), out);
    session.Handle("pos pos=" + kStart);
    session.Handle("level infinite");
    session.Handle("go analyze");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session.Handle("ping");
    const auto asked = std::chrono::steady_clock::now();
    session.Handle("stop");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1));
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("done move=", 0), 0u) << lines.back();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "pong"), lines.end());
    EXPECT_FALSE(session.Handle("quit"));
}

TEST(Hub, ALevelWithoutABoundIsRefused) {
    const std::vector<std::string> lines = Talk({"level moves=20"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("error message=", 0), 0u);
}

}  // namespace
