// Long play on virtual time on a desktop that behaves like a busy user's: a browser that draws
// each press late and a seeded schedule of every fault a desktop brings (moves, covers, a user's
// press mid-move, a closed browser, odd frames between the end screens, failed copies). A
// thousand games on each of three seeds must count exactly as the game does, with no stray click
// and no press anywhere but on the game. Label soak: run on an optimised build.
#include "board/CGlimmerhobBoard.h"
#include "sim/desktop/SimDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class Soak : public ::testing::TestWithParam<std::uint32_t>
{
};

TEST_P(Soak, AThousandGamesOnALateBrowserAndAFaultyDesktopCountAsTheGameDoes)
{
    constexpr int kGames = 1000;
    sim::SimDesktopOptions options;
    options.rules.seed = GetParam();
    options.rules.triplesPerGame = 2;
    options.rules.interruptPercent = 10;
    options.lagMs = 150;
    options.faults = true;
    sim::SimDesktop desktop(options);
    CGlimmerhobBoard board(desktop);
    board.SetEndCheck([&board] { return board.m_nGames >= kGames ? "enough" : ""; });
    board.m_nHalfPeriod = 500;
    board.m_bAutoPlay = true;
    // A closed browser ends play with "Game Not Found"; the user starts it again once the
    // browser is back, as often as the schedule closes it.
    int restarts = 0;
    for (;;) {
        board.StartPlay();
        while (board.IsPlaying())
            std::this_thread::sleep_for(5ms);
        if (board.WorkerEndReason() != "Game Not Found" || ++restarts > kGames) break;
        desktop.Sleep(500);
    }

    EXPECT_EQ(board.WorkerEndReason(), "enough");
    const sim::GameTotals game = desktop.Totals();
    EXPECT_EQ(board.m_nGames, game.games);
    EXPECT_EQ(board.m_nTokens, game.tokens);
    EXPECT_EQ(board.m_nBest, game.best);
    EXPECT_EQ(game.strayClicks.size(), 0u);
    EXPECT_EQ(desktop.PressesElsewhere(), 0);
    EXPECT_FALSE(desktop.IsButtonDown(MouseButton::Left));
    // Every kind of fault came, many times over.
    for (const auto& [kind, count] : desktop.FaultCounts())
        EXPECT_GE(count, kGames / 50) << kind;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Soak, ::testing::Values(1u, 2u, 3u));

} // namespace
