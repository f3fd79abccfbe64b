#include "cli/Commands.h"

#include <cstdio>

int RunCapture(const Args&)
{
    std::fprintf(stderr, "quorrel-cli capture: not available in this build yet\n");
    return 2;
}
