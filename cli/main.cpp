// quorrel-cli: the engine on picture files and the desktop, for users and for tests.
#include "cli/Commands.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// One subcommand: the name matched against argv[1], the function that runs it, and the usage line
// that PrintUsage shows.
struct Command
{
    const char* name;
    int (*run)(const Args&);
    const char* summary;
};

// Usage lists the commands in this order, and the first entry whose name equals argv[1] runs.
const Command kCommands[] = {
    {"board", RunBoard, "board FILE [--json]            read a 514 x 420 game-area picture"},
    {"text", RunText, "text FILE --rect L,T,R,B [...]  read the numbers written in a picture"},
    {"windows", RunWindows, "windows [--json]                the top-level windows, topmost first"},
    {"capture", RunCapture, "capture --rect L,T,R,B FILE.png copy a screen rectangle"},
    {"window", RunWindow, "window FILE [--json]           find the game in a whole-window screenshot"},
    {"play", RunPlay,
     "play [--games N] [--minutes M] [--period MS] [--give-up S] [--hint] [--json]  play automatically"},
};

void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: quorrel-cli COMMAND [ARGS]   (quorrel-cli COMMAND --help for more)\n");
    for (const auto& c : kCommands) std::fprintf(out, "  %s\n", c.summary);
}

} // namespace

int main(int argc, char** argv)
{
    // With no command given, usage goes to stderr and the exit code is 2, as for an unknown
    // command.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const std::string_view name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintUsage(stdout);
        return 0;
    }
    // The runner gets only the arguments after the command name, argv[2] onward, and its return
    // value becomes the process's exit code.
    for (const auto& c : kCommands)
        if (name == c.name) return c.run(Args(argv + 2, argv + argc));
    std::fprintf(stderr, "quorrel-cli: unknown command '%s' (try --help)\n", argv[1]);
    return 2;
}
