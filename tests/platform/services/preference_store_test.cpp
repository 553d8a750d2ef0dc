#include "platform/services/file_preference_store.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
    const fs::path leftover = file.string() + ".tmp-Ab12Cd";
    WriteText(leftover, "{\"version\":1,\"values\":{\"Sel");
    FilePreferenceStore reopened(file);
    EXPECT_EQ(reopened.GetString("SelectedRule"), "international");
    // The next write goes through despite the leftover, through a file of its own.
    reopened.SetInt("LastRewardedDay", 3);
    EXPECT_EQ(FilePreferenceStore(file).GetInt("LastRewardedDay"), 3);
    EXPECT_TRUE(Platform::IsTemporaryFileName(leftover.filename().string()));
    EXPECT_EQ(Platform::RemoveLeftoverTemporaries(folder.Path()), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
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

// A file as the game writes it, with three entries; `damage` spoils its text in some way.
class DamagedPreferencesTest : public FilePreferenceStoreTest {
protected:
    std::string GoodFile() {
        {
            FilePreferenceStore store(file);
            store.SetString("AdRemoved", "no");
            store.SetInt("LastRewardedDay", 123);
            store.SetString("SelectedRule", "international");
        }
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path damagedFile = fs::path(file.string() + ".damaged");
    static std::vector<std::string> Keys(const FilePreferenceStore& store) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : store.Values()) keys.push_back(key);
        return keys;
    }
    std::size_t WarningsAbout(const Platform::LogCapture& log, const std::string& what) {
        std::size_t n = 0;
        for (const auto& line : log.Lines()) n += line.find(what) != std::string::npos;
        return n;
    }
};

TEST_F(DamagedPreferencesTest, OneBadByteLosesOnlyItsEntryAndTheDamagedFileIsKept) {
    struct Case {
        const char* what;
        const char* replaced;  // this text of the good file ...
        const char* by;        // ... becomes this
        std::vector<std::string> kept;
        const char* lost;
    } cases[] = {
        {"invalid UTF-8 in a text", "international", "intern\xFF" "tional",
         {"AdRemoved", "LastRewardedDay"}, "lost 1 (\"SelectedRule\")"},
        {"a lone continuation byte in a key", "\"AdRemoved\"", "\"Ad\x80Removed\"",
         {"LastRewardedDay", "SelectedRule"}, "lost 1"},
        {"a truncated two-byte sequence", "\"no\"", "\"n\xC3\"",
         {"LastRewardedDay", "SelectedRule"}, "lost 1 (\"AdRemoved\")"},
        {"an encoded surrogate", "\"no\"", "\"\xED\xA0\x80\"", {"LastRewardedDay", "SelectedRule"},
         "lost 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        std::string text = GoodFile();
        const std::size_t at = text.find(c.replaced);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.replaced), c.by);
        WriteText(file, text);

        Platform::LogCapture log;
        FilePreferenceStore store(file);
        EXPECT_EQ(Keys(store), c.kept);
        EXPECT_EQ(WarningsAbout(log, "Preferences:"), 1u);
        EXPECT_TRUE(log.Contains(c.lost)) << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_TRUE(log.Contains("invalid UTF-8"));
        // The damaged bytes are kept beside the file, which is repaired at once.
        std::ifstream damaged(damagedFile, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(damaged), {}), text);
        Platform::LogCapture again;
        EXPECT_EQ(Keys(FilePreferenceStore(file)), c.kept);
        EXPECT_TRUE(again.Lines().empty());
    }
}

TEST_F(DamagedPreferencesTest, AFileCutShortKeepsTheEntriesReadToTheirEnd) {
    const std::string text = GoodFile();
    struct Case {
        const char* cutAfter;  // the file ends right after the first occurrence of this text
        std::vector<std::string> kept;
    } cases[] = {
        {"\"no\"\n    }", {"AdRemoved"}},
        {"\"int\": 12", {"AdRemoved"}},  // 123 cut to 12 is not a value
        {"\"int\": 123\n    }", {"AdRemoved", "LastRewardedDay"}},
        {"\"values\": {", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cutAfter);
        const std::size_t at = text.find(c.cutAfter);
        ASSERT_NE(at, std::string::npos);
        WriteText(file, text.substr(0, at + std::strlen(c.cutAfter)));
        Platform::LogCapture log;
        FilePreferenceStore store(file);
        EXPECT_EQ(Keys(store), c.kept);
        EXPECT_EQ(WarningsAbout(log, "Preferences:"), 1u);
        EXPECT_TRUE(log.Contains("cut short"));
        EXPECT_TRUE(log.Contains("whatever followed the damage"));
        EXPECT_TRUE(fs::exists(damagedFile));
    }
    EXPECT_EQ(FilePreferenceStore(file).GetInt("LastRewardedDay"), 0);
}

TEST_F(DamagedPreferencesTest, OnlyTheLastDamagedFileIsKept) {
    WriteText(file, "first damage");
    { FilePreferenceStore store(file); }
    WriteText(file, "second damage");
    FilePreferenceStore store(file);
    std::ifstream damaged(damagedFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(damaged), {}), "second damage");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 2);
}

TEST_F(DamagedPreferencesTest, AFileThatCannotBeReadIsMovedAsideWhole) {
    fs::create_directories(file / "inside");  // a folder where the file should be
    Platform::LogCapture log;
    FilePreferenceStore store(file);
    EXPECT_TRUE(store.Values().empty());
    EXPECT_TRUE(log.Contains("is a folder"));
    EXPECT_TRUE(fs::is_directory(damagedFile / "inside"));
    store.SetInt("k", 1);
    EXPECT_EQ(FilePreferenceStore(file).GetInt("k"), 1);
}

// While it lives, no file of the process may grow past one byte: every write fails.
class FileSizeLimit {
public:
    FileSizeLimit() {
        ::getrlimit(RLIMIT_FSIZE, &_saved);
        _oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a failed write instead of a signal
        rlimit tiny = _saved;
        tiny.rlim_cur = 1;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _oldHandler);
    }

private:
    rlimit _saved{};
    void (*_oldHandler)(int) = nullptr;
};

TEST_F(FilePreferenceStoreTest, FailedWriteKeepsValuesInMemoryAndTheOldFile) {
    {
        FilePreferenceStore store(file);
        store.SetInt("k", 1);
    }
    Platform::LogCapture log;
    FilePreferenceStore store(file);
    {
        FileSizeLimit full;
        store.SetInt("k", 2);
    }
    EXPECT_EQ(store.GetInt("k"), 2);
    EXPECT_FALSE(store.Saved());
    EXPECT_TRUE(log.Contains("Warning: Preferences: Cannot write"));
    EXPECT_EQ(FilePreferenceStore(file).GetInt("k"), 1);
    // The failed write left no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
    // Once the obstacle is gone, Save writes what is pending.
    store.Save();
    EXPECT_TRUE(store.Saved());
    EXPECT_EQ(FilePreferenceStore(file).GetInt("k"), 2);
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
