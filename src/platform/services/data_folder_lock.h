#pragma once
// One running game per data folder: an advisory lock (flock) on "draughts.lock" in it, held
// for the whole run. Two games writing the same preferences would each overwrite what the
// other changed; the second one is told the folder is taken instead. The system drops the
// lock when its descriptor closes, so it goes with the object, or with the process however
// it ends (a crash included), and a stale lock file never blocks a later run.
#include <filesystem>
#include <memory>
#include <string>

namespace Platform {

class DataFolderLock {
public:
    static constexpr char FILE_NAME[] = "draughts.lock";

    // Takes the lock of an existing folder. Nothing, with the reason in `error`, when another
    // process holds it or the lock file cannot be made. Once held, the temporary files that
    // crashed writes left in the folder are removed (no other game writes there now).
    static std::unique_ptr<DataFolderLock> Acquire(const std::filesystem::path& dataDir,
                                                   std::string& error);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

private:
    explicit DataFolderLock(int fd) : _fd(fd) {}
    int _fd;
};

}  // namespace Platform
