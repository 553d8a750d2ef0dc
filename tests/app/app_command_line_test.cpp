// The draughts program's command line and script parsers, and a short headless run.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "app/app_options.h"
#include "app/draughts_app.h"
#include "app/script.h"
#include "platform/services/data_folder_lock.h"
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
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument \"stray\""},
        {{"--frames"}, "--frames needs a value (N)"},
        {{"--frames", "0"}, "--frames needs a whole number above 0"},
        {{"--frames", "ten"}, "--frames needs a whole number above 0, not \"ten\""},
        {{"--frames", "5x"}, "--frames needs a whole number"},
        {{"--fixed-dt", "-0.1"}, "--fixed-dt needs seconds from 0.000001 (one microsecond) to 1"},
        {{"--fixed-dt", "nan"}, "--fixed-dt needs seconds"},
        {{"--fixed-dt", "2"}, "to 1, not \"2\""},
        {{"--fixed-dt", "0.0000009"}, "--fixed-dt needs seconds from 0.000001"},
        {{"--fixed-dt", "1e-50"}, "not \"1e-50\""},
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

TEST(OptionParserTest, AFrameStepOfOneMicrosecondIsTheShortestAccepted) {
    AppOptions o;
    ASSERT_TRUE(Parse({"--fixed-dt", "0.000001"}, o).ok);
    EXPECT_FLOAT_EQ(o.fixedDeltaTime, 1e-6f);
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

TEST(ScriptTest, AByteOrderMarkAtTheStartIsSkipped) {
    Script s = ParseScript("\xEF\xBB\xBF" "at 0.5 tap 10 20\nat 1 quit\n");
    ASSERT_TRUE(s.ok()) << s.errors[0].message;
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].line, 1);
    // Anywhere else it is no part of a command.
    EXPECT_FALSE(ParseScript("at 1 quit\n\xEF\xBB\xBF" "at 2 quit\n").ok());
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

TEST(ScriptTest, AFileOfGarbageReportsItsFirstHundredBadLinesAndCountsTheRest) {
    std::string garbage;
    for (int i = 0; i < 1000; ++i) garbage += "nonsense\n";
    Script s = ParseScript(garbage);
    ASSERT_EQ(s.errors.size(), Script::MAX_ERRORS);
    EXPECT_EQ(s.errors.back().line, 100);
    EXPECT_EQ(s.moreErrors, 900u);
}

TEST(ScriptTest, OnlyARegularFileOfAFewMiBIsLoaded) {
    RenderTests::TempDir dir;
    { std::ofstream(dir.File("good.txt")) << "at 1 quit\n"; }
    ScriptFile good = LoadScript(dir.File("good.txt"));
    EXPECT_TRUE(good.error.empty()) << good.error;
    EXPECT_EQ(good.script.commands.size(), 1u);

    std::filesystem::create_directories(dir.File("folder"));
    std::filesystem::create_symlink("/dev/zero", dir.File("endless"));
    {
        std::ofstream big(dir.File("big.txt"));
        const std::string line = "at 1 tap 10 10\n";
        for (std::size_t n = 0; n <= 4u << 20; n += line.size()) big << line;
    }
    const std::pair<const char*, const char*> refused[] = {
        {"folder", "is a folder, not a regular file"},
        {"endless", "is a device, not a regular file"},
        {"big.txt", "is larger than 4 MiB"},
        {"missing.txt", "does not exist"},
    };
    for (const auto& [name, fragment] : refused) {
        ScriptFile file = LoadScript(dir.File(name));
        EXPECT_NE(file.error.find(fragment), std::string::npos) << name << ": " << file.error;
        EXPECT_TRUE(file.script.commands.empty()) << name;
    }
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

TEST_F(ProgramRunTest, AnImportedGameOpensAndAMalformedOneIsRefusedWithItsLine) {
    {
        std::ofstream(dir.File("good.pdn"))
            << "[GameType \"20\"]\n\n1. 32-28 19-23 2. 28x19 14x23 *\n";
        std::ofstream(dir.File("bad.pdn"))
            << "[GameType \"20\"]\n\n1. 32-28 19-23\n2. 28x19 14x24 *\n";
    }
    EXPECT_EQ(Run({"--headless", "--frames", "3", "--data-dir", dir.File("d"), "--import",
                   dir.File("good.pdn"), "--screenshot", dir.File("replay.png")}),
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.File("replay.png")));
    ::testing::internal::CaptureStderr();
    const int refused = Run({"--headless", "--frames", "3", "--data-dir", dir.File("d"),
                             "--import", dir.File("bad.pdn")});
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(refused, 1);
    EXPECT_NE(said.find("bad.pdn: line 4: move 2... 14x24 is not legal here"), std::string::npos)
        << said;
    EXPECT_EQ(Run({"--headless", "--frames", "3", "--data-dir", dir.File("d"), "--import",
                   dir.File("good.pdn"), "--scene", "MainMenu"}),
              2);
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

TEST_F(ProgramRunTest, AScriptThatIsAFolderOrAFifoIsRefusedAtOnce) {
    std::filesystem::create_directories(dir.File("folder"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--headless", "--frames", "2", "--script", dir.File("folder"), "--data-dir",
                   dir.File("d")}),
              2);
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("is a folder, not a regular file"), std::string::npos) << message;

    // Should the program wait on the FIFO for a writer, one comes after a few seconds, so
    // the test fails on the time instead of hanging.
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread rescuer([&] {
        for (int i = 0; i < 30 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        if (int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    const int status =
        Run({"--headless", "--frames", "2", "--script", fifo, "--data-dir", dir.File("d")});
    message = testing::internal::GetCapturedStderr();
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    rescuer.join();
    EXPECT_EQ(status, 2);
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(message.find("is a FIFO"), std::string::npos) << message;
}

TEST_F(ProgramRunTest, ASecondGameOnTheSameDataFolderSaysSoAndStops) {
    std::filesystem::create_directories(dir.File("d"));
    std::string error;
    auto held = Platform::DataFolderLock::Acquire(dir.File("d"), error);
    ASSERT_TRUE(held) << error;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.File("d")}), 1);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("is in use by another running game"), std::string::npos) << message;
    EXPECT_NE(message.find("another --data-dir"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(dir.File("d/draughts.log")));  // it touched nothing
    // With a window (started from the desktop, no terminal to read) it says so in a message
    // box as well; headless, where no window can open, only on stderr.
    std::vector<std::string> alerts;
    Program::App::SetStartupAlert(
        [&](const std::string& title, const std::string& text) { alerts.push_back(title + ": " + text); });
    EXPECT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.File("d")}), 1);
    EXPECT_TRUE(alerts.empty());
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({"--frames", "2", "--data-dir", dir.File("d")}), 1);
    testing::internal::GetCapturedStderr();
    Program::App::SetStartupAlert(nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("is in use by another running game"), std::string::npos) << alerts[0];
    // Another folder runs meanwhile, and the lock goes with the run that held it.
    EXPECT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.File("e")}), 0);
    EXPECT_TRUE(Platform::DataFolderLock::Acquire(dir.File("e"), error)) << error;
    held.reset();
    EXPECT_EQ(Run({"--headless", "--frames", "2", "--data-dir", dir.File("d")}), 0);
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
