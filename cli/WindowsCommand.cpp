#include "cli/Commands.h"

#include <cstdio>

int RunWindows(const Args&)
{
    std::fprintf(stderr, "quorrel-cli windows: not available in this build yet\n");
    return 2;
}
