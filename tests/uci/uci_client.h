// SPDX-License-Identifier: GPL-3.0-or-later
// A small UCI client for the tests: morvelin-uci as a child process with
// its standard input and output on pipes, lines read with a time limit, in
// a working directory of its own.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// The programs are built beside the test executables.
inline std::filesystem::path BuiltProgram(const std::string& name) {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
}

class UciClient {
  public:
    // Starts the engine in directory; false when it cannot be started.
    bool Start(const std::filesystem::path& directory) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return false;
        const std::string program = BuiltProgram("morvelin-uci").string();
        pid_ = fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            if (chdir(directory.c_str()) != 0) _exit(126);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
        signal(SIGPIPE, SIG_IGN);
        return true;
    }

    ~UciClient() {
        if (in_ >= 0) close(in_);
        if (out_ >= 0) close(out_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool Send(const std::string& text) {
        const std::string line = text + "\n";
        size_t written = 0;
        while (written < line.size()) {
            const ssize_t n = write(in_, line.data() + written, line.size() - written);
            if (n <= 0) return false;
            written += static_cast<size_t>(n);
        }
        return true;
    }

    // Closes the engine's input, as a client that goes away does.
    void CloseInput() {
        close(in_);
        in_ = -1;
    }

    // The next line, or false when none came within the time or the engine
    // closed its output.
    bool ReadLine(std::string& line, std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                lines_.push_back(line);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[4096];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Lines up to and including the first that starts with prefix; false
    // when it did not come within the time.
    bool ReadUntil(const std::string& prefix, std::vector<std::string>& lines,
                   std::chrono::milliseconds within = std::chrono::seconds(60)) {
        lines.clear();
        const auto deadline = std::chrono::steady_clock::now() + within;
        std::string line;
        while (ReadLine(line, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now()))) {
            lines.push_back(line);
            if (line.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    // The exit status once the engine has ended within the time; -1 when it
    // is still running or ended by a signal.
    int WaitForExit(std::chrono::milliseconds within) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(1000);
        }
        return -1;
    }

    // Every line the engine has written so far.
    const std::vector<std::string>& AllLines() const { return lines_; }

  private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    std::vector<std::string> lines_;
};
