#include "cli/Commands.h"

#include <cstdio>

int RunText(const Args&)
{
    std::fprintf(stderr, "quorrel-cli text: not available in this build yet\n");
    return 2;
}
