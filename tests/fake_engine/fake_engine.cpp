// A scripted stand-in for a UCI engine, for testing the GUI's engine client.
//
//   fake_engine SCRIPT [REPORT]
//
// The script is read line by line:
//   expect TEXT        read the next command; it must equal TEXT (a trailing "*" matches a prefix)
//   skip-until TEXT    read commands until one matches TEXT (same matching rule)
//   send TEXT          write TEXT and a line end to standard output
//   stderr TEXT        write TEXT to standard error
//   sleep MS           pause
//   flood N TEXT       write TEXT N times
//   junk               write a line of bytes that are not UTF-8
//   crash              abort at once (SIGABRT)
//   exit CODE          exit at once with CODE
//   hang               ignore SIGTERM and standard input and sleep forever
//   silence            read and ignore every command until the input ends
//   # ...              comment
// When the script is used up the engine answers nothing and exits on "quit" (also when
// the script's last step expected it) or end of input. REPORT, when given, receives "ok" once the script is used up, or
// "mismatch line N: expected X got Y" / "eof line N".
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string g_report;

void report(const std::string &text)
{
    if (g_report.empty())
        return;
    std::ofstream out(g_report, std::ios::trunc);
    out << text << "\n";
}

bool matches(const std::string &pattern, const std::string &line)
{
    if (!pattern.empty() && pattern.back() == '*')
        return line.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return line == pattern;
}

bool readCommand(std::string &line)
{
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

void say(const std::string &text)
{
    std::cout << text << "\n" << std::flush;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << "usage: fake_engine SCRIPT [REPORT]\n";
        return 2;
    }
    if (argc > 2)
        g_report = argv[2];
    std::ifstream script(argv[1]);
    if (!script) {
        std::cerr << "fake_engine: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::vector<std::string> steps;
    for (std::string l; std::getline(script, l);)
        steps.push_back(l);
    report("started");

    std::string lastCommand;
    for (std::size_t n = 0; n < steps.size(); ++n) {
        const std::string &step = steps[n];
        if (step.empty() || step[0] == '#')
            continue;
        const auto space = step.find(' ');
        const std::string op = step.substr(0, space);
        const std::string arg = space == std::string::npos ? "" : step.substr(space + 1);
        const std::string where = "line " + std::to_string(n + 1);
        std::string line;
        if (op == "expect") {
            if (!readCommand(line)) {
                report("eof " + where);
                return 3;
            }
            if (!matches(arg, line)) {
                report("mismatch " + where + ": expected " + arg + " got " + line);
                return 3;
            }
            lastCommand = line;
        } else if (op == "skip-until") {
            bool found = false;
            while (!found && readCommand(line))
                found = matches(arg, line);
            if (!found) {
                report("eof " + where);
                return 3;
            }
            lastCommand = line;
        } else if (op == "send") {
            say(arg);
        } else if (op == "stderr") {
            std::cerr << arg << "\n" << std::flush;
        } else if (op == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
        } else if (op == "flood") {
            const auto sp = arg.find(' ');
            const long count = std::atol(arg.substr(0, sp).c_str());
            const std::string text = sp == std::string::npos ? "" : arg.substr(sp + 1);
            for (long i = 0; i < count; ++i)
                std::cout << text << "\n";
            std::cout << std::flush;
        } else if (op == "junk") {
            std::cout << "\xff\xfe\x80 garbage \xc3\x28\n" << std::flush;
        } else if (op == "crash") {
            std::abort();
        } else if (op == "exit") {
            std::_Exit(std::atoi(arg.c_str()));
        } else if (op == "hang") {
            report("ok");
            std::signal(SIGTERM, SIG_IGN);
            for (;;)
                pause();
        } else if (op == "silence") {
            report("ok");
            while (readCommand(line)) {
            }
            return 0;
        } else {
            report("bad script " + where + ": " + step);
            return 2;
        }
    }
    report("ok");
    if (lastCommand == "quit")
        return 0;
    for (std::string line; readCommand(line);)
        if (line == "quit")
            break;
    return 0;
}
