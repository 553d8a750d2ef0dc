#include "platform/services/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace Platform {
namespace {

std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

std::string TooLarge(const std::filesystem::path& path, std::size_t maxBytes) {
    const bool mebibytes = maxBytes >= (1 << 20) && maxBytes % (1 << 20) == 0;
    const std::string limit = mebibytes ? std::to_string(maxBytes >> 20) + " MiB"
                                        : std::to_string(maxBytes) + " bytes";
    return path.string() + " is larger than " + limit + ", too large to be a data file";
}

bool WriteAll(int fd, const std::string& contents) {
    const char* data = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

constexpr char TEMPORARY_MARK[] = ".tmp-";
constexpr std::size_t RANDOM_LENGTH = 6;  // what mkstemp fills in

}  // namespace

bool IsTemporaryFileName(const std::string& name) {
    const std::size_t mark = name.rfind(TEMPORARY_MARK);
    return mark != std::string::npos && mark > 0 &&
           name.size() == mark + std::strlen(TEMPORARY_MARK) + RANDOM_LENGTH;
}

std::size_t RemoveLeftoverTemporaries(const std::filesystem::path& folder) {
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec) || !IsTemporaryFileName(entry.path().filename().string()))
            continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& contents) {
    std::error_code ec;
    std::filesystem::path folder = path.parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return "Cannot create " + folder.string() + ": " + ec.message();
    }
    // A name of its own for every write: two writers on one target (two games on one folder,
    // two threads) must never write into the same temporary file.
    std::string pattern = path.string() + TEMPORARY_MARK + std::string(RANDOM_LENGTH, 'X');
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    const std::filesystem::path temp = pattern;
    if (fd < 0) return ErrnoText("Cannot create", temp);
    if (!WriteAll(fd, contents) || ::fsync(fd) != 0) {
        std::string error = ErrnoText("Cannot write", temp);
        ::close(fd);
        ::unlink(temp.c_str());
        return error;
    }
    if (::close(fd) != 0) {
        std::string error = ErrnoText("Cannot close", temp);
        ::unlink(temp.c_str());
        return error;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        std::string error = ErrnoText("Cannot replace", path);
        ::unlink(temp.c_str());
        return error;
    }
    // The rename itself lives in the folder; flush it too so it survives a power cut.
    int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}

FileContents ReadDataFile(const std::filesystem::path& path, std::size_t maxBytes) {
    FileContents result;
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        result.missing = errno == ENOENT;
        result.error = result.missing ? path.string() + " does not exist"
                                      : ErrnoText("Cannot open", path);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.error = ErrnoText("Cannot read", path);
    } else if (!S_ISREG(info.st_mode)) {
        result.error = path.string() + " is " + KindOf(info.st_mode) + ", not a regular file";
    } else if (std::uint64_t(info.st_size) > maxBytes) {
        result.error = TooLarge(path, maxBytes);
    } else {
        std::string bytes(std::size_t(info.st_size), '\0');
        std::size_t filled = 0;
        bool failed = false;
        // Read one byte past the expected size: a file that grows meanwhile (or a kernel file
        // that reports size 0) is read to its end, still within the limit.
        for (;;) {
            if (filled == bytes.size()) {
                if (bytes.size() > maxBytes) break;
                bytes.resize(std::min(maxBytes + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
            }
            ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got < 0) {
                if (errno == EINTR) continue;
                failed = true;
                break;
            }
            if (got == 0) break;
            filled += std::size_t(got);
        }
        if (failed)
            result.error = ErrnoText("Cannot read", path);
        else if (filled > maxBytes)
            result.error = TooLarge(path, maxBytes);
        else {
            bytes.resize(filled);
            result.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

}  // namespace Platform
