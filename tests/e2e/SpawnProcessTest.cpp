// The children the browser tests start get the test's own variables even when the user's shell
// exported the same names (a scale or a display of its own), and keep everything else.
#include "tests/e2e/PracticeBrowser.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string ChildSays(const std::string& script, const std::vector<std::string>& env)
{
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t pid = SpawnProcess({"sh", "-c", script}, env, out[1]);
    close(out[1]);
    std::string said;
    char c = 0;
    while (read(out[0], &c, 1) == 1)
        said += c;
    close(out[0]);
    int status = 0;
    if (pid) waitpid(pid, &status, 0);
    return said;
}

TEST(SpawnProcess, GivenVariablesWinOverInheritedOnesAndTheRestIsKept)
{
    // Two names, one the start of the other, so a match on a name's start alone shows.
    setenv("QUORREL_SPAWN_PROBE", "inherited", 1);
    setenv("QUORREL_SPAWN_PROBE_LONGER", "inherited-longer", 1);
    const std::string both = "echo \"$QUORREL_SPAWN_PROBE $QUORREL_SPAWN_PROBE_LONGER\"";
    EXPECT_EQ(ChildSays(both, {"QUORREL_SPAWN_PROBE=given"}), "given inherited-longer\n");
    EXPECT_EQ(ChildSays(both, {"QUORREL_SPAWN_PROBE_LONGER=given"}), "inherited given\n");
    EXPECT_EQ(ChildSays(both, {}), "inherited inherited-longer\n");
    unsetenv("QUORREL_SPAWN_PROBE");
    unsetenv("QUORREL_SPAWN_PROBE_LONGER");
}

} // namespace
