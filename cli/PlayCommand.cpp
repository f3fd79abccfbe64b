// quorrel-cli play: automatic play without the window, on the chosen desktop; the session itself
// is PlaySession, this adds the arguments, the stop requests and the output.
#include "cli/CommandLine.h"
#include "cli/DesktopTotals.h"
#include "cli/PlaySession.h"
#include "cli/StopSignals.h"
#include "launch/MakeDesktop.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// The codes as --help and the README give them.
constexpr const char* kExitCodes = R"(Exit codes:
  0    the asked games or minutes were played (or --help)
  1    the desktop could not be opened, or an error ended play
  2    bad arguments
  3    the game was not found, or its window went away ("Game Not Found")
  4    gave up: no game could be read for --give-up seconds (covered, another page, zoomed, ...)
  130  stopped by SIGINT or Ctrl+C, or by the stop key (Pause or Ctrl+Alt+Q on X11 and Windows)
  143  stopped by SIGTERM, or on Windows by Ctrl+Break or the console closing
       (a stop by signal is 128 + its number, as shells report it))";

} // namespace

int RunPlay(const Args& args)
{
    // Options that are not given keep PlayOptions' defaults.
    PlayOptions options;
    bool json = false;
    CLI::App app{
        "Plays Glimmerhob automatically on the desktop (X11; Wayland: wlroots compositors directly, GNOME "
        "and KDE through their portals; Windows; or the one QUORREL_DESKTOP names, such as the simulated "
        "game with sim[:SEED]): prints each status change with the reason it waits, then how play ended "
        "and the games, tokens and best result. SIGINT or SIGTERM (on Windows Ctrl+C, Ctrl+Break or "
        "closing the console) stops as Stop does, and so does the stop key on X11 and Windows: Pause or "
        "Ctrl+Alt+Q, whichever window has the focus.",
        "quorrel-cli play"};
    // Zero and negative counts are refused here, so the session never gets a limit below 1.
    app.add_option("--games", options.games, "stop after this many games")->check(CLI::PositiveNumber);
    app.add_option("--minutes", options.minutes, "stop after this much play time")
        ->check(CLI::PositiveNumber);
    app.add_option("--period", options.period, "milliseconds from one cycle to the next (at least 400)")
        ->check(CLI::PositiveNumber);
    // At most 49 days: the desktop's millisecond clock is 32 bits.
    app.add_option("--give-up", options.giveUpSeconds,
                   "end (exit 4) when no game could be read for this many seconds; 0 waits for ever")
        ->check(CLI::Range(0, 4'000'000))
        ->default_val(options.giveUpSeconds)
        ->type_name("SECONDS");
    app.add_flag("--hint", options.hint, "read and plan, never click");
    app.add_flag("--json", json, "print one JSON object at the end");
    app.footer(kExitCodes);
    // Returns here with 0 after --help or 2 after bad arguments; -1 means play goes on.
    if (const int exit = ParseArguments(app, args); exit >= 0) return exit;
    // The shortest period the options allow: a play speed of 200.
    options.period = std::max(options.period, 400);

    std::string error;
    // A desktop that cannot be opened ends play with kExitError before any stop signal is caught
    // or any board is built.
    auto desktop = MakeDesktop(error);
    if (!desktop) {
        std::fprintf(stderr, "quorrel-cli play: %s\n", error.c_str());
        return kExitError;
    }
    // From here on stop signals are caught, and the session learns of them through
    // hooks.stopSignal.
    CatchStopSignals();

    PlayHooks hooks;
    // With --json no status lines are printed, so stdout holds only the final object; warnings
    // still go to stderr. Each line is flushed so a pipe sees status changes as they happen.
    if (!json)
        hooks.print = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
    hooks.warn = [](const std::string& line) {
        std::fprintf(stderr, "quorrel-cli play: %s\n", line.c_str());
    };
    hooks.stopSignal = CaughtStopSignal;
    // The board is built inside the try, so an exception thrown while constructing it also ends
    // with the message and kExitError.
    try {
        CGlimmerhobBoard board(*desktop);
        // The session's ending gives both the text printed as "ended" and the process's exit code.
        const PlayEnding ending = RunPlaySession(options, board, *desktop, hooks);
        if (json) {
            // ordered_json keeps the keys in the order written; the counters are atomics and are
            // read with load().
            nlohmann::ordered_json out = {
                {"games", board.m_nGames.load()}, {"tokens", board.m_nTokens.load()},
                {"best", board.m_nBest.load()},   {"status", board.GetStatusText()},
                {"ended", ending.ended},          {"wait_reason", ending.waitReason},
                {"exit", ending.exitCode}};
            // "game" is present only on the simulated desktop, so the two counts can be compared.
            if (auto game = DesktopGameTotals(*desktop)) out["game"] = *game;
            std::printf("%s\n", out.dump().c_str());
        } else {
            std::printf("ended: %s\ngames %d, tokens %d, best %d\n", ending.ended.c_str(),
                        board.m_nGames.load(), board.m_nTokens.load(), board.m_nBest.load());
            // The text form adds the game's own line only when the desktop knows the game.
            if (auto game = DesktopGameTotals(*desktop))
                std::printf("the game's own count: games %d, tokens %d, best %d, stray clicks %zu\n",
                            (*game)["games"].get<int>(), (*game)["tokens"].get<int>(),
                            (*game)["best"].get<int>(), (*game)["stray_clicks"].size());
        }
        std::fflush(stdout);
        // The exit code is the one the session chose, one of the codes listed in kExitCodes.
        return ending.exitCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorrel-cli play: %s\n", e.what());
        return kExitError;
    }
}
