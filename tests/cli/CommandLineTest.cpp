// Every command's arguments are taken one way: the same help, and the same one line on bad ones.
#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

TEST(CommandLine, EveryCommandAnswersHelpAndBadArgumentsAlike)
{
    // Each command with what it needs, then one option none has.
    const std::pair<std::string, std::string> commands[] = {
        {"board", "x.png"},  {"text", "x.png --rect 1,2,3,4"},
        {"windows", ""},     {"capture", "--rect 1,2,3,4 x.png"},
        {"window", "x.png"}, {"play", ""}};
    for (const auto& [name, needs] : commands) {
        SCOPED_TRACE(name);
        const CliResult help = RunCli(name + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("Usage: quorrel-cli " + name), std::string::npos) << help.out;

        const CliResult bad = RunCli(name + " " + needs + " --frobnicate", true, "QUORREL_DESKTOP=sim");
        EXPECT_EQ(bad.status, 2);
        EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 1) << bad.out;
        EXPECT_TRUE(bad.out.starts_with("quorrel-cli " + name + ": ")) << bad.out;
        EXPECT_NE(bad.out.find("--frobnicate"), std::string::npos) << bad.out;
        EXPECT_TRUE(bad.out.ends_with("(see --help)\n")) << bad.out;
    }
}

} // namespace
