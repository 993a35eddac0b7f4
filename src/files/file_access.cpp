// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <sys/file.h>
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

// The temporary files are hidden and end in ".tmp", so no file a player
// names himself is taken for one: "." + the file's name + "." + six letters
// or digits (mkstemps) + ".tmp".
constexpr char TemporaryRandomPattern[] = "XXXXXX";
constexpr char TemporaryEnding[] = ".tmp";

std::string TemporaryPrefix(const std::string& path) {
    return "." + path + ".";
}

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

// Makes a rename or a removal durable; a directory that cannot be synced
// still holds complete files.
void SyncDirectory() {
    const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
}

// Writes, syncs to the disk and closes; on a failure the descriptor is
// closed and the file written removed.
void WriteSyncAndClose(int fd, const void* data, size_t length, const std::string& path) {
    try {
        WriteAll(fd, data, length);
        if (::fsync(fd) != 0) Fail(errno);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        Fail(error);
    }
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
    std::string temporary = TemporaryPrefix(path) + TemporaryRandomPattern + TemporaryEnding;
    const int fd =
        ::mkostemps(temporary.data(), static_cast<int>(std::strlen(TemporaryEnding)), O_CLOEXEC);
    if (fd < 0) Fail(errno);
    // mkstemp creates the file private; give it the old file's mode, or the
    // mode of a plain creation. Either way the owner keeps reading and
    // writing it: a mode that locked the owner out would lose the game at
    // the next start.
    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                            ? (old.st_mode & 0777) | S_IRUSR | S_IWUSR
                            : CreationMode();
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        Fail(error);
    }
    WriteSyncAndClose(fd, bytes.data(), bytes.size(), temporary);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail(error);
    }
    SyncDirectory();
    Kept(path);
}

void RemoveLeftoverTemporaryFiles(const std::string& path) {
    DIR* directory = ::opendir(".");
    if (directory == nullptr) return;
    const std::string prefix = TemporaryPrefix(path);
    const std::string ending = TemporaryEnding;
    const size_t randomLength = std::strlen(TemporaryRandomPattern);
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + randomLength + ending.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
            continue;
        const auto random = name.begin() + static_cast<std::ptrdiff_t>(prefix.size());
        const bool ours =
            std::all_of(random, random + static_cast<std::ptrdiff_t>(randomLength),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        struct stat info {};
        if (!ours || ::fstatat(::dirfd(directory), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        ::unlinkat(::dirfd(directory), name.c_str(), 0);
    }
    ::closedir(directory);
}

namespace {

// The journal of an append: the file's length and inode before it, written
// (and synced) before the first byte is appended and removed once the append
// is complete. A start that finds it cuts the file back to that length.
std::string AppendJournalPath(const std::string& path) {
    return "." + path + ".append";
}

// Opens the file to append to: through a symbolic link, without waiting on a
// pipe, and created the way every file of the game is when it is absent.
int OpenForAppend(const std::string& path) {
    constexpr int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::fchmod(fd, CreationMode());
        } else if (errno == EEXIST) {
            // A symbolic link to a file not yet there.
            fd = ::open(path.c_str(), flags | O_CREAT, 0666);
        }
    }
    if (fd < 0) Fail(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISREG(info.st_mode) ? errno : EISDIR;
        ::close(fd);
        Fail(error);
    }
    return fd;
}

} // namespace

void AppendFileSafely(const std::string& path, const std::string& text) {
    const int fd = OpenForAppend(path);
    struct stat before {};
    const std::string journal = AppendJournalPath(path);
    try {
        if (::fstat(fd, &before) != 0) Fail(errno);
        const std::string lengths = std::to_string(before.st_size) + " " +
                                    std::to_string(static_cast<unsigned long long>(before.st_ino)) +
                                    "\n";
        // Written in place: a journal cut short was written before the
        // append began, and a start ignores what it cannot read.
        WriteSyncAndClose(OpenOrFail(journal, O_WRONLY | O_CREAT | O_TRUNC), lengths.data(),
                          lengths.size(), journal);
        SyncDirectory();
        try {
            WriteAll(fd, text.data(), text.size());
            if (::fsync(fd) != 0) Fail(errno);
        } catch (...) {
            // Whatever part of the text got in is cut off again.
            if (::ftruncate(fd, before.st_size) == 0) {
                ::fsync(fd);
                ::unlink(journal.c_str());
            }
            throw;
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) Fail(errno);
    ::unlink(journal.c_str());
    SyncDirectory();
    Kept(path);
}

void RepairInterruptedAppend(const std::string& path) {
    const std::string journal = AppendJournalPath(path);
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!ReadFilePrefix(journal, 64, bytes, error)) return;
    const std::string text(bytes.begin(), bytes.end());
    unsigned long long length = 0, inode = 0;
    struct stat info {};
    if (std::sscanf(text.c_str(), "%llu %llu", &length, &inode) == 2 &&
        ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<unsigned long long>(info.st_ino) == inode &&
        static_cast<unsigned long long>(info.st_size) > length) {
        if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0) Fail(errno);
        Kept(path);
    }
    DeleteFileIfPresent(journal);
    SyncDirectory();
}

bool ReadFileTail(const std::string& path, size_t length, std::string& tail) {
    tail.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<unsigned long long>(info.st_size) >= length;
    if (read) {
        tail.resize(length);
        size_t filled = 0;
        const off_t start = info.st_size - static_cast<off_t>(length);
        while (read && filled < length) {
            const ssize_t got = ::pread(fd, tail.data() + filled, length - filled,
                                        start + static_cast<off_t>(filled));
            if (got < 0 && errno == EINTR) continue;
            read = got > 0;
            if (read) filled += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    if (!read) tail.clear();
    return read;
}

const char* const GameDirectoryLockPath = ".morvelin.lock";

GameDirectoryLock::GameDirectoryLock() {
    // Read-only is enough for the lock; the file holds nothing.
    CreateIfAbsent(GameDirectoryLockPath);
    fd_ = ::open(GameDirectoryLockPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    inUse_ = errno == EWOULDBLOCK;
    ::close(fd_);
    fd_ = -1;
}

GameDirectoryLock::~GameDirectoryLock() {
    if (fd_ >= 0) ::close(fd_);
}

void DeleteFileIfPresent(const std::string& path) {
    if (::unlink(path.c_str()) == 0) {
        Kept(path);
    } else if (errno != ENOENT) {
        Fail(errno);
    }
}
