// SPDX-License-Identifier: GPL-3.0-or-later
// The game keeps its files in the current directory, so every test that lets
// it write works in a fresh temporary directory of its own; plus readers and
// writers of whole files and of the CR LF lines of the record.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// A new empty directory under the system's temporary one, named from prefix;
// empty when it cannot be made.
inline std::string MakeTemporaryDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return "";
    return pattern;
}

// Enter makes a fresh directory and changes into it; Leave (or the end of
// the owner) changes back and removes the directory with all in it.
class ScratchDirectory {
  public:
    ScratchDirectory() = default;
    ~ScratchDirectory() { Leave(); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool Enter(const std::string& prefix) {
        previous_ = std::filesystem::current_path();
        const std::string made = MakeTemporaryDirectory(prefix);
        if (made.empty()) return false;
        path_ = made;
        std::filesystem::current_path(path_);
        return true;
    }

    void Leave() {
        if (path_.empty()) return;
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }

    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

// Every file write limited to a size while it lives, SIGXFSZ ignored: a
// write past the limit fails with EFBIG, as one on a full disk does.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tight = old_;
        tight.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct rlimit old_ {};
    void (*handler_)(int) = SIG_DFL;
};

// The whole file; empty when it cannot be read.
inline std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The lines of text without their CR LF. Where consumed is given it receives
// the offset after the last CR LF, short of the size when text ends inside a
// line.
inline std::vector<std::string> CrLfLines(const std::string& text, size_t* consumed = nullptr) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (consumed != nullptr) *consumed = start;
    return lines;
}

// The lines of lastgame.txt without their CR LF.
inline std::vector<std::string> RecordLines() {
    return CrLfLines(FileText("lastgame.txt"));
}

inline int CountLinesStartingWith(const std::string& prefix) {
    int count = 0;
    for (const std::string& line : RecordLines()) {
        if (line.rfind(prefix, 0) == 0) ++count;
    }
    return count;
}
