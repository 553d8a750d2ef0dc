// The program's --start-match option: bad values stop the run before anything opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/draughts_app.h"
#include "platform/services/log.h"

namespace LevelTests {
namespace {

TEST(StartMatchOptionTest, ABadModeRuleOrColourEndsTheRunWithStatusTwo) {
    Platform::SetLogToStderr(false);
    const std::vector<std::vector<std::string>> bad = {
        {"--start-match", "vs-robot"},
        {"--start-match", "vs-computer", "--rule", "russian"},
        {"--start-match", "vs-computer", "--as", "green"},
        {"--start-match"},
    };
    for (const auto& args : bad) {
        testing::internal::CaptureStderr();
        const int status = Program::DraughtsApp().Run("draughts", args);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << args.back();
        EXPECT_NE(message.find(args.size() > 2 ? args[2] : args[0]), std::string::npos)
            << "the message names the option: " << message;
    }
    Platform::SetLogToStderr(true);
}

}  // namespace
}  // namespace LevelTests
