// The draughts program's command line and script parsers, and a short headless run.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "app/app_options.h"
#include "app/draughts_app.h"
#include "app/script.h"
#include "platform/render/fonts.h"
#include "platform/services/log.h"
#include "render_fixture.h"

namespace UiTests {
namespace {

using namespace Program;
using Args = std::vector<std::string>;

ParseResult Parse(const Args& args, AppOptions& options) {
    OptionParser parser(options);
    return parser.Parse(args);
}

TEST(OptionParserTest, ReadsEveryStandardOptionInBothForms) {
    AppOptions o;
    ParseResult r = Parse(
        {"--headless", "--frames", "60", "--fixed-dt=0.02", "--seed", "42", "--data-dir", "/tmp/d",
         "--screenshot=out.png", "--script", "s.txt", "--font", "a.ttf", "--bold-font", "b.ttf"},
        o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 60);
    EXPECT_FLOAT_EQ(o.fixedDeltaTime, 0.02f);
    EXPECT_TRUE(o.fixedDeltaTimeGiven);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.fontPath, "a.ttf");
    EXPECT_EQ(o.boldFontPath, "b.ttf");

    AppOptions defaults;
    ASSERT_TRUE(Parse({}, defaults).ok);
    EXPECT_FALSE(defaults.headless);
    EXPECT_EQ(defaults.frames, 0);
    EXPECT_FALSE(defaults.seed.has_value());
    EXPECT_FLOAT_EQ(defaults.fixedDeltaTime, 1.0f / 60);
}

TEST(OptionParserTest, RejectsBadInputWithAMessageNamingTheProblem) {
    struct Case {
        Args args;
        std::string fragment;
    } cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"stray"}, "unexpected argument \"stray\""},
        {{"--frames"}, "--frames needs a value (N)"},
        {{"--frames", "0"}, "--frames needs a whole number above 0"},
        {{"--frames", "ten"}, "--frames needs a whole number above 0, not \"ten\""},
        {{"--frames", "5x"}, "--frames needs a whole number"},
        {{"--fixed-dt", "-0.1"}, "--fixed-dt needs seconds above 0"},
        {{"--fixed-dt", "nan"}, "--fixed-dt needs seconds"},
        {{"--fixed-dt", "2"}, "at most 1"},
        {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295"},
        {{"--seed", "4294967296"}, "--seed needs a whole number"},
        {{"--screenshot", "out.jpg"}, "--screenshot needs a file name ending in .png"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--data-dir="}, "--data-dir needs a folder"},
    };
    for (const Case& c : cases) {
        AppOptions o;
        ParseResult r = Parse(c.args, o);
        EXPECT_FALSE(r.ok) << c.args[0];
        EXPECT_NE(r.error.find(c.fragment), std::string::npos) << r.error;
    }
}

TEST(OptionParserTest, TheGameCanAddOptionsAndTheyShowInTheUsage) {
    AppOptions o;
    OptionParser parser(o);
    bool offline = false;
    std::string server;
    parser.AddFlag("--offline", "play without the network", [&] { offline = true; });
    parser.AddValue("--server", "ADDRESS", "the game server", [&](const std::string& v) {
        server = v;
        return v.empty() ? std::string("--server needs an address") : std::string();
    });
    ASSERT_TRUE(parser.Parse({"--offline", "--server", "localhost:8080", "--headless"}).ok);
    EXPECT_TRUE(offline);
    EXPECT_EQ(server, "localhost:8080");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(parser.Parse({"--server="}).error, "--server needs an address");
    std::string usage = parser.Usage("draughts");
    EXPECT_NE(usage.find("--offline"), std::string::npos);
    EXPECT_NE(usage.find("--server ADDRESS"), std::string::npos);
    EXPECT_NE(usage.find("--screenshot FILE.png"), std::string::npos);
}

TEST(DataDirTest, TheOptionThenXdgThenHomeDecide) {
    struct Case {
        std::string option;
        std::map<std::string, std::string> env;
        std::string expected;
    } cases[] = {
        {"/given", {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}}, "/given"},
        {"", {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/p"}}, "/xdg/draughts"},
        {"", {{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/p"}}, "/home/p/.local/share/draughts"},
        {"", {{"HOME", "/home/p"}}, "/home/p/.local/share/draughts"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        AppOptions o;
        o.dataDir = c.option;
        auto getenv = [&](const char* name) -> const char* {
            auto found = c.env.find(name);
            return found == c.env.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(ResolveDataDir(o, getenv), c.expected);
    }
}

TEST(ScriptTest, GoodLinesBecomeCommandsInTimeOrder) {
    Script s = ParseScript(
        "# a comment\n"
        "\n"
        "at 1.5 screenshot shots/a.png\n"
        "  at 0.25 tap 360 640   # trailing comment\n"
        "at 0.25 key back\r\n"
        "at 3 quit");
    ASSERT_TRUE(s.ok()) << s.errors[0].message;
    ASSERT_EQ(s.commands.size(), 4u);
    using K = ScriptCommand::Kind;
    EXPECT_EQ(s.commands[0].kind, K::Tap);
    EXPECT_DOUBLE_EQ(s.commands[0].at, 0.25);
    EXPECT_EQ(s.commands[0].position, (Engine::Vec2{360, 640}));
    EXPECT_EQ(s.commands[0].line, 4);
    EXPECT_EQ(s.commands[1].kind, K::Back);  // same time: file order
    EXPECT_EQ(s.commands[2].kind, K::Screenshot);
    EXPECT_EQ(s.commands[2].path, "shots/a.png");
    EXPECT_EQ(s.commands[3].kind, K::Quit);
    EXPECT_EQ(s.commands[3].line, 6);
}

TEST(ScriptTest, EveryBadLineIsReportedWithItsNumber) {
    struct Case {
        std::string line, fragment;
    } cases[] = {
        {"tap 1 2", "expected a line starting with 'at SECONDS'"},
        {"at", "'at' needs a time"},
        {"at soon quit", "the time must be a number of seconds, 0 or more, not 'soon'"},
        {"at -1 quit", "0 or more"},
        {"at inf quit", "the time must be a number"},
        {"at 1", "expected a command after the time"},
        {"at 1 tap 10", "'tap' needs two coordinates"},
        {"at 1 tap 10 20 30", "'tap' needs two coordinates"},
        {"at 1 tap x 20", "tap coordinates must be numbers"},
        {"at 1 tap 720 20", "is off the 720 x 1280 screen"},
        {"at 1 tap 10 -5", "is off the"},
        {"at 1 key enter", "the only key is 'back'"},
        {"at 1 key", "the only key is 'back'"},
        {"at 1 screenshot", "'screenshot' needs one file name"},
        {"at 1 screenshot shot.bmp", "must end in .png"},
        {"at 1 quit now", "'quit' takes nothing after it"},
        {"at 1 jump", "unknown command 'jump'"},
    };
    for (const Case& c : cases) {
        // The bad line comes third, after a comment and a good line.
        Script s = ParseScript("# header\nat 0 quit\n" + c.line + "\nat 2 quit\n");
        ASSERT_EQ(s.errors.size(), 1u) << c.line;
        EXPECT_EQ(s.errors[0].line, 3) << c.line;
        EXPECT_NE(s.errors[0].message.find(c.fragment), std::string::npos)
            << c.line << " -> " << s.errors[0].message;
    }
    Script several = ParseScript("at 1 jump\nat 2 quit\nat x quit\n");
    ASSERT_EQ(several.errors.size(), 2u);
    EXPECT_EQ(several.errors[0].line, 1);
    EXPECT_EQ(several.errors[1].line, 3);
}

TEST(ScriptTest, TheRunnerHandsOutCommandsOnceWhenTheClockReachesThem) {
    Script s = ParseScript("at 0 tap 1 1\nat 0.1 tap 2 2\nat 0.1 key back\nat 1 quit\n");
    ScriptRunner runner(s.commands);
    EXPECT_EQ(runner.Due(0).size(), 1u);
    EXPECT_EQ(runner.Due(0.05).size(), 0u);
    // The float frame clock lands a hair short of 0.1 after six 1/60 s steps.
    double clock = 0;
    for (int i = 0; i < 6; ++i) clock += float(1.0f / 60);
    EXPECT_EQ(runner.Due(clock).size(), 2u);
    EXPECT_FALSE(runner.Finished());
    EXPECT_EQ(runner.Due(5).size(), 1u);
    EXPECT_TRUE(runner.Finished());
    EXPECT_TRUE(runner.Due(10).empty());
}

class ProgramRunTest : public ::testing::Test {
protected:
    ProgramRunTest() { Platform::SetLogToStderr(false); }
    ~ProgramRunTest() override { Platform::SetLogToStderr(true); }
    int Run(const Args& args) { return DraughtsApp().Run("draughts", args); }
    RenderTests::TempDir dir;
};

TEST_F(ProgramRunTest, AHeadlessRunWritesTheLastFrameAndItsLogInTheDataFolder) {
    std::string data = dir.File("data/nested");
    ASSERT_EQ(Run({"--headless", "--frames", "3", "--data-dir", data, "--screenshot",
                   dir.File("out.png")}),
              0);
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_TRUE(std::filesystem::exists(data + "/draughts.log"));
    SDL_Surface* picture = IMG_Load(dir.File("out.png").c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->w, 720);
    EXPECT_EQ(picture->h, 1280);
    SDL_FreeSurface(picture);
}

TEST_F(ProgramRunTest, AScriptedQuitEndsTheRunAfterItsScreenshots) {
    {
        std::ofstream(dir.File("run.txt"))
            << "at 0.1 screenshot " << dir.File("early.png") << "\nat 0.2 quit\nat 5 screenshot "
            << dir.File("never.png") << "\n";
    }
    EXPECT_EQ(Run({"--headless", "--script", dir.File("run.txt"), "--data-dir", dir.File("d"),
                   "--screenshot", dir.File("last.png")}),
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("early.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("last.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("never.png")));
}

TEST_F(ProgramRunTest, BadCommandLinesAndScriptsStopBeforeAnythingRuns) {
    { std::ofstream(dir.File("bad.txt")) << "at 1 tap 5\n"; }
    EXPECT_EQ(Run({"--frames", "x"}), 2);
    EXPECT_EQ(Run({"--headless", "--script", dir.File("bad.txt"), "--data-dir", dir.File("d")}), 2);
    EXPECT_EQ(Run({"--headless", "--script", dir.File("missing.txt"), "--data-dir", dir.File("d")}),
              2);
    EXPECT_FALSE(std::filesystem::exists(dir.File("d")));  // nothing was set up
    EXPECT_EQ(Run({"--help"}), 0);
}

TEST_F(ProgramRunTest, AFontThatCannotBeOpenedIsRefusedAtStartWithItsReason) {
    { std::ofstream(dir.File("notafont.ttf")) << "plain text, not a font\n"; }
    struct Case {
        const char* option;
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{"--font", dir.File("missing.ttf"), "no such file"},
                          Case{"--bold-font", dir.File("notafont.ttf"), "not a font"},
                          Case{"--font", dir.Path(), "not a regular file"}}) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        const int status =
            Run({"--headless", "--frames", "2", "--data-dir", dir.File("d"), c.option, c.path});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find(c.option), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("d"))) << "refused before anything was set up";
    EXPECT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.File("d"), "--font",
                   Engine::Fonts::kDefaultRegular}),
              0);
}

TEST_F(ProgramRunTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    EXPECT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.File("d"), "--screenshot",
                   "/nonexistent-folder/out.png"}),
              1);
}

}  // namespace
}  // namespace UiTests
