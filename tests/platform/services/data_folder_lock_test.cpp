// One game per data folder: the advisory lock, and writes that never share a temporary file.
#include "platform/services/data_folder_lock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/services/atomic_file.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

TEST(DataFolderLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    TempFolder folder;
    std::string error;
    auto first = Platform::DataFolderLock::Acquire(folder.Path(), error);
    ASSERT_TRUE(first) << error;

    // flock locks belong to the open file, so a second open in this process conflicts as a
    // second process would.
    std::string refused;
    EXPECT_FALSE(Platform::DataFolderLock::Acquire(folder.Path(), refused));
    EXPECT_NE(refused.find("is in use by another running game (process " +
                           std::to_string(::getpid()) + ")"),
              std::string::npos)
        << refused;

    TempFolder other;
    EXPECT_TRUE(Platform::DataFolderLock::Acquire(other.Path(), error)) << error;

    first.reset();
    // The lock file stays behind and does not block.
    EXPECT_TRUE(fs::exists(folder.Path() / Platform::DataFolderLock::FILE_NAME));
    EXPECT_TRUE(Platform::DataFolderLock::Acquire(folder.Path(), error)) << error;
}

TEST(DataFolderLock, TakingTheFolderRemovesWhatCrashedWritesLeftAndNothingElse) {
    TempFolder folder;
    for (const char* name : {"preferences.json", "preferences.json.tmp-a1B2c3",
                             "notifications.json.tmp-zzzzzz", "notes.tmp-short"})
        std::ofstream(folder.Path() / name) << "x";
    std::string error;
    auto lock = Platform::DataFolderLock::Acquire(folder.Path(), error);
    ASSERT_TRUE(lock) << error;
    EXPECT_TRUE(fs::exists(folder.Path() / "preferences.json"));
    EXPECT_TRUE(fs::exists(folder.Path() / "notes.tmp-short"));
    EXPECT_FALSE(fs::exists(folder.Path() / "preferences.json.tmp-a1B2c3"));
    EXPECT_FALSE(fs::exists(folder.Path() / "notifications.json.tmp-zzzzzz"));
}

TEST(AtomicWrite, TwoWritersOnOneFileNeverLetAReaderSeeAMix) {
    TempFolder folder;
    const fs::path file = folder.Path() / "preferences.json";
    const std::string a(20000, 'a'), b(30000, 'b');
    ASSERT_EQ(Platform::WriteFileAtomically(file, a), "");
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0}, failed{0};
    auto writer = [&](const std::string& text) {
        for (int i = 0; i < 150; ++i)
            if (!Platform::WriteFileAtomically(file, text).empty()) ++failed;
    };
    std::thread reader([&] {
        while (!stop) {
            auto read = Platform::ReadDataFile(file);
            if (!read.bytes || (*read.bytes != a && *read.bytes != b)) ++torn;
        }
    });
    std::thread first(writer, a), second(writer, b);
    first.join();
    second.join();
    stop = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(failed, 0);
    // And no temporary file is left over.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}
