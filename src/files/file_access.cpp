// Byte, text and record access to the files in the current directory. Every
// write is checked down to the close, because a full disk or a refused write
// often shows up only there; a failure becomes a RunTimeFailure with the
// number the error screen shows.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"

int16_t FailureNumberFromErrno(int error) {
    switch (error) {
    case ENOMEM:
        return 7;
    case ENAMETOOLONG:
        return 52;
    case EIO:
        return 57;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 61;
    case EMFILE:
    case ENFILE:
        return 67;
    case ENXIO:
    case ENODEV:
        return 68;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return 70;
    case ENOENT:
    case ENOTDIR:
        return 76;
    default:
        return 75; // path/file access error: EISDIR, ELOOP, EBUSY and the rest
    }
}

namespace {

[[noreturn]] void Fail(int error) {
    throw RunTimeFailure{FailureNumberFromErrno(error)};
}

void WriteAll(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(fd, p, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            Fail(errno);
        }
        if (written == 0) Fail(ENOSPC);
        p += written;
        length -= static_cast<size_t>(written);
    }
}

// Writes the text and closes; the descriptor is closed on every path.
void WriteAndClose(int fd, const std::string& text) {
    try {
        WriteAll(fd, text.data(), text.size());
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) Fail(errno);
}

int OpenOrFail(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) Fail(errno);
    return fd;
}

} // namespace

void AppendTextFile(const std::string& path, const std::string& text) {
    WriteAndClose(OpenOrFail(path, O_WRONLY | O_CREAT | O_APPEND), text);
}

void CreateTextFile(const std::string& path, const std::string& text) {
    WriteAndClose(OpenOrFail(path, O_WRONLY | O_CREAT | O_TRUNC), text);
}

// A data file that cannot be opened (or created when absent) counts as an
// absent one of length 0: the book and the saved game are optional.
int64_t FileLengthCreating(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return known ? static_cast<int64_t>(info.st_size) : 0;
}

bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    uint8_t buffer[65536];
    while (bytes.size() < maxBytes) {
        const size_t wanted = std::min(sizeof buffer, maxBytes - bytes.size());
        const ssize_t got = ::read(fd, buffer, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    ::close(fd);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    return ReadFilePrefix(path, SIZE_MAX, bytes);
}

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno);
    try {
        // mkstemp creates the file private; give it the mode a plain
        // creation would have (or the old file's).
        struct stat old {};
        mode_t mode = 0;
        if (::stat(path.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd, mode) != 0) Fail(errno);
        WriteAll(fd, bytes.data(), bytes.size());
        if (::fsync(fd) != 0) Fail(errno);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail(error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail(error);
    }
    // Make the rename itself durable; a directory that cannot be synced
    // still holds the complete new file.
    const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

void DeleteFileIfPresent(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail(errno);
}

bool ReadFixedRecord(const std::string& path, int64_t recordNumber, int recordLength,
                     std::string& record) {
    record.assign(static_cast<size_t>(recordLength), ' ');
    if (recordNumber < 1 || recordLength <= 0) return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const off_t start = static_cast<off_t>(recordNumber - 1) * recordLength;
    size_t filled = 0;
    while (filled < record.size()) {
        const ssize_t got = ::pread(fd, record.data() + filled, record.size() - filled,
                                    start + static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break; // past the end (or unreadable): the rest stays blank
        filled += static_cast<size_t>(got);
    }
    ::close(fd);
    return true;
}
