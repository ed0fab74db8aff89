// Helpers of the personality, book, talk and explorer tests: scratch folders and
// the engine program run inside one.
#pragma once

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_process.h"

namespace zel::test {

namespace fs = std::filesystem;

// A fresh folder under /tmp, removed with the object.
struct ScratchDir {
    ScratchDir() {
        char name[] = "/tmp/zel_pers_XXXXXX";
        path = ::mkdtemp(name);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& relative) const { return (path / relative).string(); }
    // Writes `text` to `relative`, creating folders as needed; returns the full path.
    std::string write(const std::string& relative, const std::string& text) const {
        const fs::path p = path / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    fs::path path;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the engine with `input` in `dir` (its working directory); `env` is prefixed
// to the command (for example "PATH=/x ").
inline ProcessOutput run_engine_in(const std::string& dir, const std::string& input, const std::string& env = "") {
    const std::string inFile = dir + "/.stdin";
    std::ofstream(inFile, std::ios::binary) << input;
    const std::string cmd = "cd '" + dir + "' && " + env + "'" + ZEL_ENGINE_PATH + "' < '" + inFile + "' 2>/dev/null";
    ProcessOutput result;
    if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) result.out.append(buf, n);
        result.status = ::pclose(pipe);
    }
    return result;
}

// Talks to the engine in `dir` like a GUI: sends each command line and, after a
// "go", waits for its "bestmove" before sending the next one. Returns all output.
inline ProcessOutput converse(const std::string& dir, const std::vector<std::string>& commands) {
    int toEngine[2], fromEngine[2];
    ProcessOutput result;
    if (::pipe(toEngine) != 0 || ::pipe(fromEngine) != 0) return result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toEngine[0], STDIN_FILENO);
        ::dup2(fromEngine[1], STDOUT_FILENO);
        ::close(toEngine[1]);
        ::close(fromEngine[0]);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execl(ZEL_ENGINE_PATH, ZEL_ENGINE_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(toEngine[0]);
    ::close(fromEngine[1]);
    std::string& out = result.out;
    size_t answered = 0;  // "bestmove" lines seen so far
    const auto read_more = [&]() {
        pollfd ready{fromEngine[0], POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0) return false;  // an engine that stopped answering
        char buf[4096];
        const ssize_t n = ::read(fromEngine[0], buf, sizeof buf);
        if (n <= 0) return false;
        out.append(buf, size_t(n));
        return true;
    };
    size_t expected = 0;
    for (const std::string& command : commands) {
        const std::string line = command + "\n";
        if (::write(toEngine[1], line.data(), line.size()) != ssize_t(line.size())) break;
        if (command.rfind("go", 0) == 0 && command.find("infinite") == std::string::npos) ++expected;
        while (answered < expected) {
            if (!read_more()) break;
            answered = 0;
            for (size_t at = out.find("bestmove"); at != std::string::npos; at = out.find("bestmove", at + 1)) ++answered;
        }
    }
    ::close(toEngine[1]);
    while (read_more()) {
    }
    ::close(fromEngine[0]);
    ::waitpid(pid, &result.status, 0);
    return result;
}

// True when the engine answers "go" (it has a search).
inline bool engine_searches() {
    static const bool searches =
        run_engine("position startpos\ngo depth 1\nquit\n").out.find("bestmove") != std::string::npos;
    return searches;
}

// Number of times `needle` occurs in `text`.
inline size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace zel::test
