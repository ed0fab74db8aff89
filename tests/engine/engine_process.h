// Runs the engine program with a scripted standard input and collects its output.
#pragma once

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace zel::test {

struct ProcessOutput {
    std::string out, err;
    int status = -1;
};

// Feeds `input` to the engine (run in its staged folder with `args`) and waits for it to exit.
inline ProcessOutput run_engine(const std::string& input, const std::string& args = "") {
    char inName[] = "/tmp/zel_in_XXXXXX";
    char errName[] = "/tmp/zel_err_XXXXXX";
    const int inFd = mkstemp(inName), errFd = mkstemp(errName);
    ::close(errFd);
    {
        std::ofstream in(inName, std::ios::binary);
        in << input;
    }
    ::close(inFd);
    const std::string engine = ZEL_ENGINE_PATH;
    const std::string dir = engine.substr(0, engine.rfind('/'));
    const std::string cmd =
        "cd '" + dir + "' && '" + engine + "' " + args + " < '" + inName + "' 2> '" + errName + "'";
    ProcessOutput result;
    if (FILE* pipe = ::popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf;
        for (size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;) result.out.append(buf.data(), n);
        result.status = ::pclose(pipe);
    }
    std::ifstream err(errName, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(err), {});
    ::unlink(inName);
    ::unlink(errName);
    return result;
}

}  // namespace zel::test
