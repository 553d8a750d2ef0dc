#include "platform/services/file_preference_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/services/atomic_file.h"
#include "platform/services/log.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using Platform::FilePreferenceStore;

namespace {

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class FilePreferenceStoreTest : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path file = folder.Path() / FilePreferenceStore::DEFAULT_FILE_NAME;
};

}  // namespace

TEST(MemoryPreferenceStore, KeepsOneValuePerKeyAndGivesDefaultsForOtherTypes) {
    Platform::MemoryPreferenceStore store;
    store.SetInt("n", 5);
    store.SetFloat("f", 0.25f);
    store.SetString("s", "text");
    EXPECT_EQ(store.GetInt("n"), 5);
    EXPECT_FLOAT_EQ(store.GetFloat("f"), 0.25f);
    EXPECT_EQ(store.GetString("s"), "text");
    // A key holding another type reads as the default, as a missing one does.
    EXPECT_EQ(store.GetInt("s", -1), -1);
    EXPECT_EQ(store.GetString("n", "none"), "none");
    store.SetString("n", "now text");
    EXPECT_EQ(store.GetInt("n", -1), -1);
    store.DeleteKey("n");
    EXPECT_FALSE(store.HasKey("n"));
    store.DeleteAll();
    EXPECT_TRUE(store.Values().empty());
}

TEST_F(FilePreferenceStoreTest, ValuesSurviveReopening) {
    {
        FilePreferenceStore store(file);
        store.SetInt("SelectedRuleIndex", -42);
        store.SetFloat("volume", 0.75f);
        store.SetFloat("odd", std::numeric_limits<float>::infinity());
        store.SetString("SelectedRule", "russian \"draughts\"\n\xC3\xA9");
        store.SetString("gone", "x");
        store.DeleteKey("gone");
    }
    FilePreferenceStore reopened(file);
    EXPECT_EQ(reopened.GetInt("SelectedRuleIndex"), -42);
    EXPECT_FLOAT_EQ(reopened.GetFloat("volume"), 0.75f);
    EXPECT_TRUE(std::isinf(reopened.GetFloat("odd")));
    EXPECT_EQ(reopened.GetString("SelectedRule"), "russian \"draughts\"\n\xC3\xA9");
    EXPECT_FALSE(reopened.HasKey("gone"));
    EXPECT_EQ(reopened.Values().size(), 4u);
}

TEST_F(FilePreferenceStoreTest, EveryChangeIsOnDiskWithoutSave) {
    FilePreferenceStore store(file);
    store.SetInt("AdRemoved", 1);
    // A second store reading the file now sees the change: nothing waits for Save or exit.
    EXPECT_EQ(FilePreferenceStore(file).GetInt("AdRemoved"), 1);
    store.DeleteAll();
    EXPECT_FALSE(FilePreferenceStore(file).HasKey("AdRemoved"));
}

TEST_F(FilePreferenceStoreTest, LeftoverTemporaryFileDoesNotReplaceTheGoodFile) {
    {
        FilePreferenceStore store(file);
        store.SetString("SelectedRule", "international");
    }
    // A crash in the middle of a write leaves a torn temporary file behind.
    WriteText(Platform::TemporaryPathFor(file), "{\"version\":1,\"values\":{\"Sel");
    FilePreferenceStore reopened(file);
    EXPECT_EQ(reopened.GetString("SelectedRule"), "international");
    // The next write goes through despite the leftover.
    reopened.SetInt("LastRewardedDay", 3);
    EXPECT_EQ(FilePreferenceStore(file).GetInt("LastRewardedDay"), 3);
    EXPECT_FALSE(fs::exists(Platform::TemporaryPathFor(file)));
}

TEST_F(FilePreferenceStoreTest, DamagedFileOpensEmptyWithAWarning) {
    const char* damaged[] = {"{\"version\":1,\"values\":{\"a\":{\"int\":", "not json at all",
                             "[1,2]", "{\"version\":1}", ""};
    for (const char* text : damaged) {
        WriteText(file, text);
        Platform::LogCapture log;
        FilePreferenceStore store(file);
        EXPECT_TRUE(store.Values().empty()) << text;
        EXPECT_TRUE(log.Contains("Warning: Preferences:")) << text;
        // And it is usable: the next change writes a good file.
        store.SetInt("k", 1);
        EXPECT_EQ(FilePreferenceStore(file).GetInt("k"), 1) << text;
    }
}

TEST_F(FilePreferenceStoreTest, DamagedEntriesAreDroppedAndTheRestKept) {
    WriteText(file, R"({"version":1,"values":{"good":{"int":7},"huge":{"int":99999999999},
        "wrong":{"int":"7"},"two":{"int":1,"text":"a"},"name":{"text":"ok"}}})");
    Platform::LogCapture log;
    FilePreferenceStore store(file);
    EXPECT_EQ(store.GetInt("good"), 7);
    EXPECT_EQ(store.GetString("name"), "ok");
    EXPECT_EQ(store.Values().size(), 2u);
    EXPECT_TRUE(log.Contains("huge"));
}

TEST_F(FilePreferenceStoreTest, FailedWriteKeepsValuesInMemoryAndTheOldFile) {
    fs::path blocked = folder.Path() / "blocked";
    fs::create_directories(blocked);
    fs::path blockedFile = blocked / "preferences.json";
    {
        FilePreferenceStore store(blockedFile);
        store.SetInt("k", 1);
    }
    // A folder in place of the temporary file makes the next write fail.
    fs::create_directories(Platform::TemporaryPathFor(blockedFile));
    Platform::LogCapture log;
    FilePreferenceStore store(blockedFile);
    store.SetInt("k", 2);
    EXPECT_EQ(store.GetInt("k"), 2);
    EXPECT_FALSE(store.Saved());
    EXPECT_TRUE(log.Contains("Warning: Preferences:"));
    EXPECT_EQ(FilePreferenceStore(blockedFile).GetInt("k"), 1);
    // Once the obstacle is gone, Save writes what is pending.
    fs::remove(Platform::TemporaryPathFor(blockedFile));
    store.Save();
    EXPECT_TRUE(store.Saved());
    EXPECT_EQ(FilePreferenceStore(blockedFile).GetInt("k"), 2);
}

TEST(Preferences, DefaultsToMemoryAndCanBeReplaced) {
    Platform::SetPreferences(nullptr);
    Platform::Preferences().SetInt("k", 3);
    auto mine = std::make_shared<Platform::MemoryPreferenceStore>();
    Platform::SetPreferences(mine);
    EXPECT_FALSE(Platform::Preferences().HasKey("k"));
    Platform::Preferences().SetInt("k", 4);
    EXPECT_EQ(mine->GetInt("k"), 4);
    Platform::SetPreferences(nullptr);
    EXPECT_FALSE(Platform::Preferences().HasKey("k"));
}
