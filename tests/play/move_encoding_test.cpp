// The move's wire form against the pieces and squares of a real match scene.
#include "online_fixture.h"

namespace OnlineTests {
namespace {

class MoveEncodingTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        StartMatch(LocalMatchMode::VsPlayer);
        gameHandler = HandleCast<GameHandler>(handler);
        board = level->Board();
    }
    Handle<IBox> Box(int x, int y) { return board->Boxes()(x, y); }
    MoveRequestPtr Decode(const std::string& text, std::string* error = nullptr) {
        return MoveUtils::GetMoveRequestFromEncodedString(text, *gameHandler, *board, error);
    }

    Handle<GameHandler> gameHandler;
    Handle<CheckerBoard> board;
};

TEST_F(MoveEncodingTest, AQuietMoveIsOneCompactStepWithAnEmptyCapture) {
    const Handle<IUnit> unit = gameHandler->ActiveUnits().front();
    const VecInt from = unit->Box()->Coordinate();
    MoveRequest request{unit, {Move{unit->Box(), Box(from.x + 1, from.y + 1), {}}}};
    EXPECT_EQ(MoveUtils::GetEncodedMoveRequest(request),
              "{\"unitId\":\"" + unit->Id() + "\",\"moves\":[{\"startCoordinate\":{\"x\":" +
                  std::to_string(from.x) + ",\"y\":" + std::to_string(from.y) +
                  "},\"endCoordinate\":{\"x\":" + std::to_string(from.x + 1) +
                  ",\"y\":" + std::to_string(from.y + 1) + "},\"destroyUnitId\":\"\"}]}");
}

TEST_F(MoveEncodingTest, ATripleCaptureRoundTripsToTheSameObjects) {
    const auto& units = gameHandler->ActiveUnits();
    const Handle<IUnit> mover = units.front();
    MoveRequest request{
        mover,
        {Move{Box(0, 0), Box(2, 2), units[20]}, Move{Box(2, 2), Box(4, 4), units[21]},
         Move{Box(4, 4), Box(6, 2), units[22]}}};
    const std::string text = MoveUtils::GetEncodedMoveRequest(request);
    for (int i = 20; i <= 22; ++i)
        EXPECT_NE(text.find("\"destroyUnitId\":\"" + units[i]->Id() + "\""), std::string::npos);
    std::string error;
    const MoveRequestPtr decoded = Decode(text, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->Unit, mover);
    EXPECT_EQ(decoded->Moves, request.Moves);
}

TEST_F(MoveEncodingTest, TheReaderTakesAnyMemberOrderAndMissingParts) {
    const Handle<IUnit> unit = gameHandler->ActiveUnits().front();
    const std::string id = unit->Id();
    auto reordered = Decode(
        "{\"moves\":[{\"destroyUnitId\":null,\"endCoordinate\":{\"y\":3,\"x\":1},"
        "\"startCoordinate\":{\"y\":2,\"x\":0}}],\"unitId\":\"" +
        id + "\"}");
    ASSERT_TRUE(reordered);
    ASSERT_EQ(reordered->Moves.size(), 1u);
    EXPECT_EQ(reordered->Moves[0].StartBox, Box(0, 2));
    EXPECT_EQ(reordered->Moves[0].EndBox, Box(1, 3));
    EXPECT_FALSE(reordered->Moves[0].IsCut());
    auto noMoves = Decode("{\"unitId\":\"" + id + "\"}");
    ASSERT_TRUE(noMoves);
    EXPECT_TRUE(noMoves->Moves.empty());
}

TEST_F(MoveEncodingTest, UntrustedTextsAreRefusedWithAReason) {
    const std::string id = gameHandler->ActiveUnits().front()->Id();
    auto step = [](const std::string& start, const std::string& end, const std::string& cut) {
        std::string text = "{\"startCoordinate\":";
        text += start;
        text += ",\"endCoordinate\":";
        text += end;
        text += ",\"destroyUnitId\":";
        text += cut;
        text += "}";
        return text;
    };
    const std::string ok = "{\"x\":0,\"y\":0}";
    const std::string withUnit = "{\"unitId\":\"" + id + "\",\"moves\":[";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not JSON", "{\"unitId\":"},
        {"an array", "[1,2,3]"},
        {"no unit", "{\"moves\":[]}"},
        {"a unit that is a number", "{\"unitId\":5}"},
        {"an unknown unit", "{\"unitId\":\"nobody\",\"moves\":[]}"},
        {"moves that are no array", "{\"unitId\":\"" + id + "\",\"moves\":{}}"},
        {"a step that is no object", withUnit + "7]}"},
        {"a step without its end", withUnit + "{\"startCoordinate\":" + ok + "}]}"},
        {"x off the board", withUnit + step("{\"x\":-1,\"y\":0}", ok, "\"\"") + "]}"},
        {"y off the board", withUnit + step(ok, "{\"x\":0,\"y\":10}", "\"\"") + "]}"},
        {"a huge coordinate", withUnit + step("{\"x\":99999999999,\"y\":0}", ok, "\"\"") + "]}"},
        {"a fractional coordinate", withUnit + step("{\"x\":1.5,\"y\":0}", ok, "\"\"") + "]}"},
        {"a text coordinate", withUnit + step("{\"x\":\"1\",\"y\":0}", ok, "\"\"") + "]}"},
        {"an unknown captured piece", withUnit + step(ok, ok, "\"ghost\"") + "]}"},
        {"a captured piece that is a number", withUnit + step(ok, ok, "3") + "]}"},
        {"too many steps",
         [&] {
             std::string text = withUnit;
             for (std::size_t i = 0; i <= MoveUtils::MAX_ENCODED_STEPS; ++i) {
                 if (i) text += ",";
                 text += step(ok, ok, "\"\"");
             }
             return text + "]}";
         }()},
        {"oversized",
         "{\"unitId\":\"" + std::string(MoveUtils::MAX_ENCODED_MOVE_LENGTH, 'a') + "\"}"},
        {"invalid UTF-8", "{\"unitId\":\"\xff\xfe\"}"},
    };
    for (const auto& [name, text] : cases) {
        std::string error;
        EXPECT_FALSE(Decode(text, &error)) << name;
        EXPECT_FALSE(error.empty()) << name;
    }
}

}  // namespace
}  // namespace OnlineTests
