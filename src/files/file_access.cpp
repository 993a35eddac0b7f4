// Byte, text and record access to the files in the current directory. Every
// write is checked down to the close, because a full disk or a refused write
// often shows up only there; a failure becomes a RunTimeFailure with the
// number the error screen shows.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"
#include "platform/platform.h"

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

// mkstemp's pattern: six letters and digits after the file's own name.
constexpr char TemporarySuffixPattern[] = ".XXXXXX";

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

// Where files outlive the process somewhere else than here (a web page's
// storage), a write counts only once it is kept there too.
void Kept(const std::string& path) {
    if (const int error = PlatformKeepFile(path)) Fail(error);
}

int OpenOrFail(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) Fail(errno);
    return fd;
}

} // namespace

void AppendTextFile(const std::string& path, const std::string& text) {
    WriteAndClose(OpenOrFail(path, O_WRONLY | O_CREAT | O_APPEND), text);
    Kept(path);
}

void CreateTextFile(const std::string& path, const std::string& text) {
    WriteAndClose(OpenOrFail(path, O_WRONLY | O_CREAT | O_TRUNC), text);
    Kept(path);
}

// Created the way every file of the game is: readable and writable by its
// owner whatever the umask, so that the next start can read it back.
mode_t CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return (0666 & ~mask) | S_IRUSR | S_IWUSR;
}

void CreateIfAbsent(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, CreationMode());
    ::close(fd);
    Kept(path);
}

bool ReadFilePrefix(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                    int& error) {
    bytes.clear();
    error = 0;
    // Without blocking: a pipe in place of the file must not hang the game.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) error = errno;
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) error = EISDIR;
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // Read straight into the bytes, sized for the file as it stands (it may
    // still grow or shrink while it is read).
    bytes.resize(std::min(maxBytes, static_cast<size_t>(info.st_size) + 1));
    size_t filled = 0;
    while (filled < maxBytes) {
        if (filled == bytes.size()) bytes.resize(std::min(maxBytes, 2 * bytes.size() + 65536));
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    bytes.resize(filled);
    ::close(fd);
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    int error = 0;
    return ReadFilePrefix(path, SIZE_MAX, bytes, error);
}

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::string temporary = path + TemporarySuffixPattern;
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail(errno);
    try {
        // mkstemp creates the file private; give it the old file's mode, or
        // the mode of a plain creation. Either way the owner keeps reading
        // and writing it: a mode that locked the owner out would lose the
        // game at the next start.
        struct stat old {};
        const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                                ? (old.st_mode & 0777) | S_IRUSR | S_IWUSR
                                : CreationMode();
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
    Kept(path);
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
    DIR* directory = ::opendir(".");
    if (directory == nullptr) return;
    const std::string prefix = path + ".";
    const size_t randomLength = std::strlen(TemporarySuffixPattern) - 1;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + randomLength || name.compare(0, prefix.size(), prefix))
            continue;
        const bool ours = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                                      name.end(), [](char c) { return std::isalnum(c) != 0; });
        struct stat info {};
        if (!ours || ::fstatat(::dirfd(directory), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        ::unlinkat(::dirfd(directory), name.c_str(), 0);
    }
    ::closedir(directory);
}

void AppendFileSafely(const std::string& path, const std::string& text) {
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!ReadFilePrefix(path, SIZE_MAX, bytes, error)) {
        if (error != 0) Fail(error);
        // Not a regular file: nothing to append to, and nothing to replace.
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) Fail(EISDIR);
    }
    bytes.insert(bytes.end(), text.begin(), text.end());
    ReplaceFile(path, bytes);
}

void DeleteFileIfPresent(const std::string& path) {
    if (::unlink(path.c_str()) == 0) {
        Kept(path);
    } else if (errno != ENOENT) {
        Fail(errno);
    }
}
