#include "platform/services/device_id.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "platform/services/log.h"
#include "temp_folder.h"

TEST(DeviceId, IsMadeOnceAndTheSameOnEveryLaterRun) {
    TempFolder folder;
    std::string first = Platform::DeviceId(folder.Path());
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{32}"))) << first;
    EXPECT_EQ(Platform::DeviceId(folder.Path()), first);

    TempFolder otherDevice;
    EXPECT_NE(Platform::DeviceId(otherDevice.Path()), first);
}

TEST(DeviceId, DamagedFileIsReplacedWithAWarning) {
    TempFolder folder;
    std::ofstream(folder.Path() / Platform::DEVICE_ID_FILE_NAME) << "not-an-id";
    Platform::LogCapture log;
    std::string id = Platform::DeviceId(folder.Path());
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}")));
    EXPECT_TRUE(log.Contains("Warning: Device id:"));
    EXPECT_EQ(Platform::DeviceId(folder.Path()), id);
}

TEST(DeviceId, MissingDataFolderIsCreated) {
    TempFolder folder;
    auto nested = folder.Path() / "a" / "b";
    std::string id = Platform::DeviceId(nested);
    EXPECT_EQ(Platform::DeviceId(nested), id);
}
