// The log file: turned over to a second file when it grows too big, and a file that cannot be
// written said once on stderr.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/services/log.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t CountOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class LogFileTest : public ::testing::Test {
protected:
    LogFileTest() { Platform::SetLogToStderr(false); }
    ~LogFileTest() override {
        Platform::SetLogFile("");
        Platform::SetLogToStderr(true);
    }
    TempFolder folder;
    fs::path log = folder.Path() / "draughts.log";
};

}  // namespace

TEST_F(LogFileTest, ABigLogIsTurnedOverAndOnlyTheLastTwoFilesAreKept) {
    Platform::SetLogFile(log.string(), 1000);
    for (int i = 0; i < 100; ++i) Platform::Log("line " + std::to_string(i) + std::string(40, '.'));
    Platform::SetLogFile("");
    const std::string current = ReadText(log), older = ReadText(log.string() + ".1");
    EXPECT_LE(current.size(), 1000u);
    EXPECT_LE(older.size(), 1000u);
    EXPECT_GT(older.size(), 900u);
    EXPECT_FALSE(fs::exists(log.string() + ".2"));
    // The newest lines, in order, across the two files.
    EXPECT_NE(current.find("line 99."), std::string::npos);
    EXPECT_LT(std::stoi(older.substr(older.rfind("line ") + 5)),
              std::stoi(current.substr(current.find("line ") + 5)));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

TEST_F(LogFileTest, ALogAlreadyPastTheLimitIsTurnedOverAtOpen) {
    std::ofstream(log) << std::string(1500, 'o') << '\n';
    Platform::SetLogFile(log.string(), 1000);
    Platform::Log("fresh");
    Platform::SetLogFile("");
    EXPECT_EQ(ReadText(log), "fresh\n");
    EXPECT_EQ(ReadText(log.string() + ".1").size(), 1501u);
}

TEST_F(LogFileTest, ALogFileThatCannotBeOpenedIsSaidOnceOnStderr) {
    fs::create_directories(folder.Path() / "folder.log");
    ASSERT_EQ(::mkfifo((folder.Path() / "fifo.log").c_str(), 0600), 0);
    for (const char* name : {"folder.log", "fifo.log", "missing/draughts.log"}) {
        testing::internal::CaptureStderr();
        Platform::SetLogFile((folder.Path() / name).string());
        Platform::Log("one");
        Platform::Log("two");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountOf(said, "Warning: cannot write the log file "), 1u) << name << ": " << said;
        EXPECT_NE(said.find(name), std::string::npos) << said;
    }
}

TEST_F(LogFileTest, AWriteThatFailsIsSaidOnceAndTheGameGoesOn) {
    Platform::SetLogFile(log.string());
    Platform::Log("before");
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 8;  // "before\n" fits, nothing more
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    Platform::LogCapture capture;  // the warning reaches captures as well as stderr
    for (int i = 0; i < 20; ++i) Platform::Log("a line that does not fit");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    std::cerr.clear();  // stderr may have hit the limit too
    std::string said;
    for (const auto& line : capture.Lines()) said += line + "\n";
    EXPECT_EQ(CountOf(said, "Warning: cannot write the log file "), 1u) << said;
    EXPECT_EQ(CountOf(said, "a line that does not fit"), 20u);  // the lines still go on
    EXPECT_EQ(ReadText(log).rfind("before\n", 0), 0u);
}
