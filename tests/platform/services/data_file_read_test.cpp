// Reading data files from a folder that may hold anything: FIFOs, folders, devices and huge
// files in place of the game's own files give a clear error at once, and nothing blocks.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/services/atomic_file.h"
#include "platform/services/device_id.h"
#include "platform/services/file_preference_store.h"
#include "platform/services/log.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs `read` on a FIFO. Should the read wait for a writer, a writer turns up after a few
// seconds so the test ends (and fails on the time) instead of hanging.
template <class Read>
std::chrono::milliseconds TimeOnFifo(const fs::path& fifo, Read read) {
    if (::mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << fifo;
    std::atomic<bool> done{false};
    std::thread rescuer([&] {
        for (int i = 0; i < 30 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done) return;
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    auto start = std::chrono::steady_clock::now();
    read();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    done = true;
    rescuer.join();
    return took;
}

void WriteBytes(const fs::path& path, std::size_t count) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string chunk(64 * 1024, 'x');
    for (std::size_t left = count; left > 0;) {
        std::size_t n = std::min(left, chunk.size());
        out.write(chunk.data(), std::streamsize(n));
        left -= n;
    }
}

}  // namespace

TEST(ReadDataFile, GivesTheBytesOfARegularFileUpToTheLimit) {
    TempFolder folder;
    const fs::path file = folder.Path() / "f";
    WriteBytes(file, 1000);
    Platform::FileContents read = Platform::ReadDataFile(file, 1000);
    ASSERT_TRUE(read.bytes) << read.error;
    EXPECT_EQ(read.bytes->size(), 1000u);

    Platform::FileContents tooLarge = Platform::ReadDataFile(file, 999);
    EXPECT_FALSE(tooLarge.bytes);
    EXPECT_FALSE(tooLarge.missing);
    EXPECT_NE(tooLarge.error.find("is larger than 999 bytes"), std::string::npos)
        << tooLarge.error;

    Platform::FileContents missing = Platform::ReadDataFile(folder.Path() / "none");
    EXPECT_TRUE(missing.missing);
    EXPECT_FALSE(missing.bytes);
}

TEST(ReadDataFile, RefusesWhatIsNotARegularFileAtOnce) {
    TempFolder folder;
    fs::create_directories(folder.Path() / "folder");
    fs::create_symlink("/dev/zero", folder.Path() / "endless");
    struct Case {
        const char* name;
        const char* kind;
    } cases[] = {{"folder", "is a folder"}, {"endless", "is a device"}};
    for (const Case& c : cases) {
        Platform::FileContents read = Platform::ReadDataFile(folder.Path() / c.name);
        EXPECT_FALSE(read.bytes) << c.name;
        EXPECT_NE(read.error.find(c.kind), std::string::npos) << read.error;
    }
    Platform::FileContents fromFifo;
    auto took = TimeOnFifo(folder.Path() / "fifo",
                           [&] { fromFifo = Platform::ReadDataFile(folder.Path() / "fifo"); });
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_NE(fromFifo.error.find("is a FIFO, not a regular file"), std::string::npos)
        << fromFifo.error;
}

TEST(ReadDataFile, APreferencesFileThatIsAFifoOrHugeOpensEmptyWithoutWaiting) {
    TempFolder folder;
    Platform::SetLogToStderr(false);
    const fs::path file = folder.Path() / Platform::FilePreferenceStore::DEFAULT_FILE_NAME;
    {
        Platform::LogCapture log;
        auto took = TimeOnFifo(file, [&] { EXPECT_TRUE(Platform::FilePreferenceStore(file).Values().empty()); });
        EXPECT_LT(took, std::chrono::seconds(1));
        EXPECT_TRUE(log.Contains("is a FIFO")) << (log.Lines().empty() ? "" : log.Lines()[0]);
    }
    fs::remove(file);
    WriteBytes(file, Platform::MAX_DATA_FILE_BYTES + 1);
    Platform::LogCapture log;
    EXPECT_TRUE(Platform::FilePreferenceStore(file).Values().empty());
    EXPECT_TRUE(log.Contains("is larger than 4 MiB"));
    Platform::SetLogToStderr(true);
}

TEST(ReadDataFile, ADeviceIdThatIsAFifoIsReplacedWithoutWaiting) {
    TempFolder folder;
    Platform::SetLogToStderr(false);
    Platform::LogCapture log;
    std::string id;
    auto took = TimeOnFifo(folder.Path() / Platform::DEVICE_ID_FILE_NAME,
                           [&] { id = Platform::DeviceId(folder.Path()); });
    EXPECT_LT(took, std::chrono::seconds(1));
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(log.Contains("is a FIFO"));
    EXPECT_EQ(Platform::DeviceId(folder.Path()), id);  // kept in a regular file now
    Platform::SetLogToStderr(true);
}
