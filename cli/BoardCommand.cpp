#include "cli/Commands.h"

#include <cstdio>

int RunBoard(const Args&)
{
    std::fprintf(stderr, "quorrel-cli board: not available in this build yet\n");
    return 2;
}
