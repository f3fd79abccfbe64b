// quorrel-cli play as a user runs it: whole games on the simulated desktop, and bad input.
#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

CliResult RunPlay(const std::string& environment, const std::string& args)
{
    return RunCli("play " + args, true, environment);
}

TEST(PlayCommand, PlaysWholeGamesOnTheSimulatedDesktopAndCountsAsTheGameDoes)
{
    const CliResult r = RunPlay("QUORREL_DESKTOP=sim:4", "--games 3 --json");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["games"], 3);
    EXPECT_EQ(json["ended"], "games played");
    EXPECT_EQ(json["games"], json["game"]["games"]);
    EXPECT_EQ(json["tokens"], json["game"]["tokens"]);
    EXPECT_EQ(json["best"], json["game"]["best"]);
    EXPECT_GT(json["tokens"].get<int>(), 0);
    EXPECT_TRUE(json["game"]["stray_clicks"].empty());
}

TEST(PlayCommand, PrintsEachStatusChangeAndTheTotals)
{
    const CliResult r = RunPlay("QUORREL_DESKTOP=sim:4", "--games 1 --period 400");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("status: Playing\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status: Monitoring game\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("games 1, tokens "), std::string::npos) << r.out;
}

TEST(PlayCommand, HintsNeverClick)
{
    const CliResult r = RunPlay("QUORREL_DESKTOP=sim:4", "--hint --minutes 0.5 --json");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["ended"], "time is up");
    EXPECT_EQ(json["games"], 0);
    EXPECT_EQ(json["game"]["games"], 0);
    EXPECT_TRUE(json["game"]["stray_clicks"].empty());
}

TEST(PlayCommand, BadInputGetsOneLineAndAFailingExit)
{
    const std::pair<const char*, const char*> cases[] = {
        {"QUORREL_DESKTOP=sim:1", "--games 0"},   {"QUORREL_DESKTOP=sim:1", "--period -5"},
        {"QUORREL_DESKTOP=sim:1", "--games x"},   {"QUORREL_DESKTOP=sim:1", "--bogus"},
        {"QUORREL_DESKTOP=sim:abc", "--games 1"}, {"QUORREL_DESKTOP= DISPLAY=:9999", "--games 1"},
    };
    for (const auto& [environment, args] : cases) {
        const CliResult r = RunPlay(environment, args);
        EXPECT_NE(r.status, 0) << environment << " " << args;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        EXPECT_TRUE(r.out.starts_with("quorrel-cli play: ")) << r.out;
    }
}

} // namespace
