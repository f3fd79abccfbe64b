#pragma once
// What whole-game tests on the simulated desktop share: when play ends, and the counts checked
// against the game's own.
#include "board/CGlimmerhobBoard.h"
#include "sim/desktop/SimDesktop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

// Play ends once `games` games are counted, and fails instead of hanging when no game is
// counted for two minutes of the desktop's clock, or for a minute of wall time (a fault that
// keeps cycles slow, as reads at a scale are, would take far longer to spend virtual minutes).
inline void EndAfterGames(CGlimmerhobBoard& board, int games)
{
    using Wall = std::chrono::steady_clock;
    int counted = 0;
    std::uint32_t countedAt = board.m_desktop.TickCount();
    Wall::time_point countedAtWall = Wall::now();
    board.SetEndCheck([&board, games, counted, countedAt, countedAtWall]() mutable -> std::string {
        if (board.m_nGames >= games) return "enough";
        const std::uint32_t now = board.m_desktop.TickCount();
        if (board.m_nGames != counted) {
            counted = board.m_nGames;
            countedAt = now;
            countedAtWall = Wall::now();
        }
        const std::string after = "no progress: " + std::to_string(counted) + " of " + std::to_string(games) +
                                  " games counted, then none for ";
        if (now - countedAt > 120000u) return after + "120 s of the desktop's clock";
        if (Wall::now() - countedAtWall > std::chrono::seconds(60)) return after + "60 s of wall time";
        return "";
    });
}

// Quorrel counted what the game counted, and nothing was pressed beside the game.
inline void ExpectSameCount(const CGlimmerhobBoard& board, const sim::SimDesktop& desktop)
{
    const sim::GameTotals game = desktop.Totals();
    EXPECT_EQ(board.m_nGames, game.games);
    EXPECT_EQ(board.m_nTokens, game.tokens);
    EXPECT_EQ(board.m_nBest, game.best);
    EXPECT_TRUE(game.strayClicks.empty()) << game.strayClicks.size() << " stray clicks, the first at "
                                          << game.strayClicks[0].x << "," << game.strayClicks[0].y;
    EXPECT_TRUE(desktop.PressesOutsideGame().empty());
}
