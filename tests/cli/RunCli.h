#pragma once
// Runs quorrel-cli as a user would, through the shell, and keeps what it printed.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct CliResult
{
    int status; // the exit code, -1 when it did not exit normally
    std::string out;
};

// `prefix` goes before the program (environment settings); stderr joins the output when
// `withErrors`, else it is dropped.
inline CliResult RunCli(const std::string& args, bool withErrors = false, const std::string& prefix = "")
{
    const std::string command =
        prefix + " " + QUORREL_CLI + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
