// Runs the engine program as a child process and talks to it over pipes, the way
// a GUI does: write command lines, read answer lines as they come, with a generous
// time-out (for conversations that depend on what the engine has said so far).
#pragma once

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zel::test {

class EngineProcess {
public:
    // With `mergeErrors` the program's standard error is read as part of its output;
    // `environment` holds extra "NAME=value" settings for the program.
    explicit EngineProcess(const std::string& program, const std::vector<std::string>& args = {},
                           bool mergeErrors = false, const std::vector<std::string>& environment = {}) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) throw std::runtime_error("pipe");
        pid = fork();
        if (pid < 0) throw std::runtime_error("fork");
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            if (mergeErrors) dup2(out[1], 2);
            close(in[1]);
            close(out[0]);
            for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        toEngine = in[1];
        fromEngine = out[0];
        signal(SIGPIPE, SIG_IGN);
    }
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    ~EngineProcess() {
        if (toEngine >= 0) close(toEngine);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(fromEngine);
    }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        if (write(toEngine, text.data(), text.size()) != ssize_t(text.size())) throw std::runtime_error("write");
    }

    // Number of threads the program runs now (Linux: its /proc task list).
    int thread_count() const {
        int n = 0;
        if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
            while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
            closedir(d);
        }
        return n;
    }

    // Closes standard input (end of input for the program).
    void close_input() {
        if (toEngine >= 0) close(toEngine);
        toEngine = -1;
    }

    // Closes standard input and waits for the program to exit; its exit status.
    int close_and_wait() {
        close_input();
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Reads lines until one satisfies `done` (included in the result). Throws when
    // the engine is silent for `timeoutMs` or closes its output first.
    std::vector<std::string> read_until(const std::function<bool(const std::string&)>& done, int timeoutMs = 30000) {
        std::vector<std::string> lines;
        for (;;) {
            const std::string line = read_line(timeoutMs);
            lines.push_back(line);
            if (done(line)) return lines;
        }
    }

    std::vector<std::string> read_until_prefix(const std::string& prefix, int timeoutMs = 30000) {
        return read_until([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeoutMs);
    }

    std::string read_line(int timeoutMs = 30000) {
        for (;;) {
            const size_t nl = buffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return line;
            }
            pollfd pfd{fromEngine, POLLIN, 0};
            if (poll(&pfd, 1, timeoutMs) <= 0) throw std::runtime_error("engine silent; got so far: " + buffer);
            char chunk[4096];
            const ssize_t n = read(fromEngine, chunk, sizeof(chunk));
            if (n <= 0) throw std::runtime_error("engine closed its output");
            buffer.append(chunk, size_t(n));
        }
    }

private:
    pid_t pid = -1;
    int toEngine = -1;
    int fromEngine = -1;
    std::string buffer;
};

inline bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The integer after `key ` in an info line, or -1.
inline long long info_field(const std::string& line, const std::string& key) {
    const std::string k = " " + key + " ";
    const size_t p = line.find(k);
    return p == std::string::npos ? -1 : std::stoll(line.substr(p + k.size()));
}

}  // namespace zel::test
