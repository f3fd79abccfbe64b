#pragma once
// Runs quorrel-cli as a user would, through the shell, and keeps what it printed.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct CliResult
{
    int status; // the exit code, -1 when it did not exit normally or was still running at the bound
    std::string out;
};

// `prefix` goes before the program (environment settings); stderr joins the output when
// `withErrors`, else it is dropped. A run still going after `boundSeconds` of wall time is
// killed and fails with a line saying so: a command that ignores its own limits fails the test in
// seconds instead of hanging it.
inline CliResult RunCli(const std::string& args, bool withErrors = false, const std::string& prefix = "",
                        int boundSeconds = 60)
{
    const std::string bound = "timeout -k 5 " + std::to_string(boundSeconds);
    const std::string command =
        prefix + " " + bound + " " + QUORREL_CLI + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        out.append(buffer.data(), n);
    const int status = pclose(pipe);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // timeout's own codes: 124 when it stopped the program, 137 when it had to kill it.
    if (code == 124 || code == 137)
        return {-1, out + "\n[quorrel-cli " + args + " was still running after " + std::to_string(boundSeconds) +
                        " s and was stopped]\n"};
    return {code, out};
}
