// quorrel-cli play: automatic play without the window, on the chosen desktop.
#include "board/CGlimmerhobBoard.h"
#include "cli/Commands.h"
#include "cli/DesktopTotals.h"
#include "launch/MakeDesktop.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int)
{
    g_stopSignal = 1;
}

struct PlayOptions
{
    int games = 0;      // 0: no limit
    double minutes = 0; // 0: no limit
    int period = 2000;
    bool hint = false;
    bool json = false;
};

// Prints the board's status whenever it differs from the last one printed.
class StatusPrinter
{
  public:
    explicit StatusPrinter(bool quiet) : m_bQuiet(quiet) {}
    void Print(const std::string& status)
    {
        std::lock_guard lock(m_mutex);
        if (status == m_strLast) return;
        m_strLast = status;
        if (!m_bQuiet) std::printf("status: %s\n", status.c_str());
        std::fflush(stdout);
    }

  private:
    bool m_bQuiet;
    std::mutex m_mutex;
    std::string m_strLast;
};

// The end of play the options ask for: enough games, or the time is up.
std::string LimitReached(const PlayOptions& options, Board& board, Desktop& desktop, std::uint32_t start)
{
    if (options.games > 0 && board.m_nGames >= options.games) return "games played";
    if (options.minutes > 0 && double(desktop.TickCount() - start) >= options.minutes * 60000.0)
        return "time is up";
    return {};
}

// Hints: the idle reading of the window, at the period, never clicking.
std::string RunHints(const PlayOptions& options, CGlimmerhobBoard& board, Desktop& desktop,
                     StatusPrinter& status)
{
    const std::uint32_t start = desktop.TickCount();
    std::string lastPlan;
    while (!g_stopSignal) {
        board.SaveMoves();
        board.FindMove(true, false);
        status.Print(board.GetStatusText());
        if (!board.SameMovesAsBefore() && !options.json) {
            std::string plan = "hint:";
            std::lock_guard lock(board.m_csBoard);
            for (const Move& move : board.m_snapshot.m_moves)
                plan += " " + std::to_string(move.m_nIndex);
            std::printf("%s\n", plan.c_str());
        }
        if (std::string reason = LimitReached(options, board, desktop, start); !reason.empty()) return reason;
        desktop.Sleep(std::uint32_t(options.period));
    }
    return "stopped";
}

std::string RunPlay(const PlayOptions& options, CGlimmerhobBoard& board, Desktop& desktop,
                    StatusPrinter& status)
{
    const std::uint32_t start = desktop.TickCount();
    board.SetEndCheck([&] {
        status.Print(board.GetStatusText());
        return LimitReached(options, board, desktop, start);
    });
    board.m_nHalfPeriod = options.period / 2;
    board.m_bAutoPlay = true;
    board.StartPlay();
    while (board.IsPlaying()) {
        if (g_stopSignal) {
            board.StopPlay(false);
            return "stopped";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    status.Print(board.GetStatusText());
    return board.WorkerEndReason();
}

} // namespace

int RunPlay(const Args& args)
{
    PlayOptions options;
    CLI::App app{"Plays Glimmerhob automatically on the desktop (X11, or the simulated one with "
                 "QUORREL_DESKTOP=sim[:SEED]): prints each status change, then the games, tokens and best "
                 "result. SIGINT or SIGTERM stops as Stop does.",
                 "quorrel-cli play"};
    app.add_option("--games", options.games, "stop after this many games")->check(CLI::PositiveNumber);
    app.add_option("--minutes", options.minutes, "stop after this much play time")
        ->check(CLI::PositiveNumber);
    app.add_option("--period", options.period, "milliseconds from one cycle to the next (at least 400)")
        ->check(CLI::PositiveNumber);
    app.add_flag("--hint", options.hint, "read and plan, never click");
    app.add_flag("--json", options.json, "print one JSON object at the end");
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "quorrel-cli play: %s\n", e.what());
        return 2;
    }
    // The shortest period the options allow: a play speed of 200.
    options.period = std::max(options.period, 400);

    std::string error;
    auto desktop = MakeDesktop(error);
    if (!desktop) {
        std::fprintf(stderr, "quorrel-cli play: %s\n", error.c_str());
        return 1;
    }
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    StatusPrinter status(options.json);
    std::string reason;
    {
        CGlimmerhobBoard board(*desktop);
        reason = options.hint ? RunHints(options, board, *desktop, status)
                              : RunPlay(options, board, *desktop, status);
        board.StopPlay(false);
        if (options.json) {
            nlohmann::ordered_json out = {{"games", board.m_nGames.load()},
                                          {"tokens", board.m_nTokens.load()},
                                          {"best", board.m_nBest.load()},
                                          {"status", board.GetStatusText()},
                                          {"ended", reason}};
            if (auto game = DesktopGameTotals(*desktop)) out["game"] = *game;
            std::printf("%s\n", out.dump().c_str());
        } else {
            std::printf("ended: %s\ngames %d, tokens %d, best %d\n", reason.c_str(), board.m_nGames.load(),
                        board.m_nTokens.load(), board.m_nBest.load());
            if (auto game = DesktopGameTotals(*desktop))
                std::printf("the game's own count: games %d, tokens %d, best %d, stray clicks %zu\n",
                            (*game)["games"].get<int>(), (*game)["tokens"].get<int>(),
                            (*game)["best"].get<int>(), (*game)["stray_clicks"].size());
        }
    }
    return 0;
}
