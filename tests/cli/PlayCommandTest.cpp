// quorrel-cli play as a user runs it: whole games on the simulated desktop, bad input, and each
// way play ends with its exit code; the endings a user cannot script from outside (the game
// window closed or covered mid-play) run the same session on a scripted simulated desktop.
#include "cli/PlaySession.h"
#include "sim/desktop/SimDesktop.h"
#include "tests/cli/RunCli.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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
        {"QUORREL_DESKTOP=sim:1", "--games 0"},    {"QUORREL_DESKTOP=sim:1", "--period -5"},
        {"QUORREL_DESKTOP=sim:1", "--give-up -1"}, {"QUORREL_DESKTOP=sim:1", "--give-up soon"},
        {"QUORREL_DESKTOP=sim:1", "--games x"},    {"QUORREL_DESKTOP=sim:1", "--bogus"},
        {"QUORREL_DESKTOP=sim:abc", "--games 1"},  {"QUORREL_DESKTOP= DISPLAY=:9999", "--games 1"},
    };
    for (const auto& [environment, args] : cases) {
        const CliResult r = RunPlay(environment, args);
        // Arguments refused: 2; a desktop that cannot be opened: 1.
        EXPECT_EQ(r.status, std::string(args) == "--games 1" ? 1 : 2) << environment << " " << args;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
        EXPECT_TRUE(r.out.starts_with("quorrel-cli play: ")) << r.out;
    }
}

std::string Temp(const std::string& name)
{
    return (std::filesystem::temp_directory_path() /
            ("quorrel-play-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// A blank picture as the whole screen: its one window is a game-window candidate when it is
// large enough, and no game can ever be read in it.
std::string BlankScreen(const std::string& name, int width, int height)
{
    const std::string file = Temp(name);
    CExtBitmap image;
    image.Create(width, height, 0x00FFFFFF);
    EXPECT_TRUE(image.SavePng(file));
    return file;
}

TEST(PlayCommand, EachEndingHasItsOwnExitCode)
{
    const std::string big = BlankScreen("blank.png", 800, 600), small = BlankScreen("small.png", 400, 300);
    struct Case
    {
        std::string environment, args;
        int status;
        std::string ended;
    };
    const Case cases[] = {
        {"QUORREL_DESKTOP=sim:4", "--games 1 --period 400", 0, "ended: games played\n"},
        {"QUORREL_DESKTOP=sim:4", "--minutes 0.2", 0, "ended: time is up\n"},
        // No window that could hold the game: play ends at the first cycle.
        {"QUORREL_DESKTOP=picture:" + small, "--games 1", 3, "ended: Game Not Found\n"},
        {"QUORREL_DESKTOP=picture:" + small, "--hint --games 1", 3, "ended: Game Not Found\n"},
        // A window whose game cannot be read: waited for, up to --give-up.
        {"QUORREL_DESKTOP=picture:" + big, "--games 1 --give-up 5", 4, "ended: gave up after 5 s: "},
        {"QUORREL_DESKTOP=picture:" + big, "--hint --games 1 --give-up 5", 4, "ended: gave up after 5 s: "},
        {"QUORREL_DESKTOP=picture:" + big, "--minutes 3 --give-up 0", 0, "ended: time is up\n"},
    };
    for (const Case& c : cases) {
        const CliResult r = RunPlay(c.environment, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.ended), std::string::npos) << c.args << "\n" << r.out;
    }
    std::remove(big.c_str());
    std::remove(small.c_str());
}

TEST(PlayCommand, JsonKeepsItsKeysAndAddsTheEnding)
{
    const std::string big = BlankScreen("blank-json.png", 800, 600);
    const CliResult r = RunPlay("QUORREL_DESKTOP=picture:" + big, "--give-up 3 --json");
    std::remove(big.c_str());
    ASSERT_EQ(r.status, 4) << r.out;
    const auto json = nlohmann::json::parse(r.out);
    for (const char* key : {"games", "tokens", "best", "status", "ended", "wait_reason", "exit"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(json["exit"], 4);
    EXPECT_TRUE(json["ended"].get<std::string>().starts_with("gave up after 3 s: ")) << json["ended"];
}

TEST(PlayCommand, HelpListsTheExitCodes)
{
    const CliResult r = RunPlay("", "--help");
    ASSERT_EQ(r.status, 0);
    for (const char* line :
         {"--give-up", "Exit codes:", "\n  3 ", "\n  4 ", "\n  130 ", "by the stop key (Pause or Ctrl+Alt+Q",
          "Wayland", "QUORREL_DESKTOP"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

std::string ReadFile(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stop by signal exits as shells expect of a process a signal ended: 128 + its number, in
// either mode, long before a long period is over (the desktop paced on the wall clock).
TEST(PlayCommand, StopBySignalExitsWithTheShellsCodeAtOnce)
{
    struct Case
    {
        int signal, status;
        const char* hint; // "--hint", or null for play
    };
    for (const Case c : {Case{SIGINT, 130, nullptr}, Case{SIGTERM, 143, nullptr}, Case{SIGINT, 130, "--hint"},
                         Case{SIGTERM, 143, "--hint"}}) {
        SCOPED_TRACE(std::string(c.hint ? "hints, " : "play, ") + std::to_string(c.signal));
        const std::string output = Temp("signal.out");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::freopen(output.c_str(), "w", stdout);
            setenv("QUORREL_DESKTOP", "sim:4,pace=real", 1);
            // No limit: only the signal ends either mode.
            execl(QUORREL_CLI, QUORREL_CLI, "play", "--period", "6000", c.hint, static_cast<char*>(nullptr));
            _exit(127);
        }
        // Into the play (the handlers are set by then), and into a period's wait.
        for (int i = 0; i < 1000 && ReadFile(output).find("status: ") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, c.signal);
        int wait = 0;
        ASSERT_EQ(waitpid(pid, &wait, 0), pid);
        const auto took = std::chrono::steady_clock::now() - sent;
        ASSERT_TRUE(WIFEXITED(wait)) << "ended by the signal itself, not by play";
        EXPECT_EQ(WEXITSTATUS(wait), c.status);
        EXPECT_NE(ReadFile(output).find("ended: stopped\n"), std::string::npos) << ReadFile(output);
        // A stop must not wait for the period (6 s); 2 s leaves room for a busy machine.
        EXPECT_LT(took, std::chrono::seconds(2));
        std::remove(output.c_str());
    }
}

// The session on a simulated desktop a test scripts: quick games, with the desktop's events at
// virtual times, and every printed line kept.
class PlaySessionTest : public ::testing::Test
{
  protected:
    PlaySessionTest() { Reset(); }

    // A fresh desktop and board, for each row of a table.
    void Reset()
    {
        board.reset();
        lines.clear();
        sim::SimDesktopOptions simOptions;
        simOptions.rules.seed = 11;
        simOptions.rules.triplesPerGame = 2;
        desktop = std::make_unique<sim::SimDesktop>(simOptions);
        board = std::make_unique<CGlimmerhobBoard>(*desktop);
        hooks.print = [this](const std::string& line) {
            std::lock_guard lock(m_linesMutex);
            lines += line + "\n";
        };
    }

    PlayEnding Run(const PlayOptions& options) { return RunPlaySession(options, *board, *desktop, hooks); }

    // Covers the whole browser window from `from` to `to` (never lifted when `to` is 0).
    void Cover(std::uint32_t from, std::uint32_t to)
    {
        auto cover = std::make_shared<WindowId>(0);
        desktop->At(from, [cover](sim::SimDesktop& d) { *cover = d.RaiseCover({0, 0, 1280, 1024}); });
        if (to != 0) desktop->At(to, [cover](sim::SimDesktop& d) { d.RemoveCover(*cover); });
    }

    std::unique_ptr<sim::SimDesktop> desktop;
    std::unique_ptr<CGlimmerhobBoard> board;
    PlayHooks hooks;
    std::mutex m_linesMutex;
    std::string lines;
};

TEST_F(PlaySessionTest, GameWindowClosedMidPlayEndsWithGameNotFound)
{
    for (const bool hint : {false, true}) {
        SCOPED_TRACE(hint ? "hints" : "play");
        Reset();
        desktop->At(30000, [](sim::SimDesktop& d) { d.CloseGameWindow(); });
        const PlayEnding ending = Run({.games = 100, .hint = hint});
        EXPECT_EQ(ending.exitCode, kExitGameNotFound);
        EXPECT_EQ(ending.ended, "Game Not Found");
        EXPECT_GE(desktop->TickCount(), 30000u) << "ended before the window closed";
        EXPECT_NE(lines.find("status: Monitoring game"), std::string::npos) << lines;
    }
}

TEST_F(PlaySessionTest, GivesUpWhenNoGameWasReadForTheGiveUpTime)
{
    for (const bool hint : {false, true}) {
        SCOPED_TRACE(hint ? "hints" : "play");
        Reset();
        Cover(20000, 0);
        const PlayEnding ending = Run({.games = 100, .giveUpSeconds = 10, .hint = hint});
        EXPECT_EQ(ending.exitCode, kExitGaveUp) << ending.ended;
        EXPECT_TRUE(ending.ended.starts_with("gave up after 10 s: ")) << ending.ended;
        // Counted from the last read before the cover, not from the start.
        EXPECT_GE(desktop->TickCount(), 28000u);
        EXPECT_LT(desktop->TickCount(), 34000u);
    }
}

TEST_F(PlaySessionTest, AGameReadAgainRestartsTheGiveUpTime)
{
    // Covered twice for 8 s, 16 s in all, with a give-up time of 10 s: play goes on.
    Cover(10000, 18000);
    Cover(22000, 30000);
    const PlayEnding ending = Run({.games = 2, .giveUpSeconds = 10});
    EXPECT_EQ(ending.exitCode, kExitCompleted) << ending.ended;
    EXPECT_EQ(ending.ended, "games played");
    EXPECT_EQ(board->m_nGames, 2);
    EXPECT_GT(desktop->TickCount(), 30000u);
}

// Needs the reads to set the wait reason.
TEST_F(PlaySessionTest, ACoveredGameIsReportedAsCovered)
{
    Cover(20000, 0);
    const PlayEnding ending = Run({.games = 100, .giveUpSeconds = 10});
    EXPECT_EQ(ending.ended, "gave up after 10 s: covered");
    EXPECT_EQ(ending.waitReason, "covered");
    EXPECT_NE(lines.find("status:  Waiting (covered)\n"), std::string::npos) << lines;
}

TEST(StatusPrinter, PrintsAChangeOfTheStatusOrOfTheReasonOnly)
{
    std::string out;
    StatusPrinter printer([&](const std::string& line) { out += line + "\n"; });
    const std::pair<const char*, const char*> reads[] = {
        {"Playing", ""},         {"Playing", ""},           {" Waiting", "covered"},
        {" Waiting", "covered"}, {" Waiting", "minimised"}, {"Game Not Found", "game not found"},
        {"Playing", ""},
    };
    for (const auto& [status, reason] : reads)
        printer.Print(status, reason);
    EXPECT_EQ(out, "status: Playing\n"
                   "status:  Waiting (covered)\n"
                   "status:  Waiting (minimised)\n"
                   "status: Game Not Found (game not found)\n"
                   "status: Playing\n");
}

} // namespace
