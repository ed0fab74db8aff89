// Helpers of the personality, book, talk and explorer tests: scratch folders and
// the engine program run inside one.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// Number of times `needle` occurs in `text`.
inline size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

}  // namespace zel::test
