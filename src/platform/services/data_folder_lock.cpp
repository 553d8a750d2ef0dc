/*
 * Opens or creates the lock file, checks it, takes the lock without waiting, then records this
 * process's id in it for a later contender to read. The open descriptor is the lock itself: every
 * failure path closes it, and success hands it to the returned object, whose destructor closes it.
 */
#include "platform/services/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/services/atomic_file.h"

namespace Platform {

std::unique_ptr<DataFolderLock> DataFolderLock::Acquire(const std::filesystem::path& dataDir,
                                                        std::string& error) {
    const std::filesystem::path file = dataDir / FILE_NAME;
    // Non-blocking open: a FIFO put in its place must not hang the start.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        error = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    // Checked on the descriptor rather than the path, so the file examined is the very one that
    // gets locked.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "the lock file " + file.string() + " is not a regular file";
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because pread and close can both overwrite errno.
        const int reason = errno;
        // The holder wrote its process id; name it so the player knows which one to close.
        char text[32] = {};
        const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
        ::close(fd);
        if (reason != EWOULDBLOCK) {
            error = "cannot lock " + file.string() + ": " + std::strerror(reason);
            return nullptr;
        }
        std::string holder(text, got > 0 ? std::size_t(got) : 0);
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        error = "the data folder " + dataDir.string() + " is in use by another running game" +
                (holder.empty() ? "" : " (process " + holder + ")");
        return nullptr;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first keeps a longer old id from showing through: "123" written over "45678"
    // would leave an 8 on a second line.
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
    RemoveLeftoverTemporaries(dataDir);
    return std::unique_ptr<DataFolderLock>(new DataFolderLock(fd));
}

DataFolderLock::~DataFolderLock() {
    ::close(_fd);  // drops the lock
}

}  // namespace Platform
