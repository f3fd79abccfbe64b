#pragma once
// What whole-game tests on the simulated desktop share: when play ends, and the counts checked
// against the game's own.
#include "board/CGlimmerhobBoard.h"
#include "sim/desktop/SimDesktop.h"

#include <gtest/gtest.h>

#include <cstdint>

// Play ends once `games` games are counted, and fails instead of hanging when no game is
// counted for two minutes of the desktop's clock.
inline void EndAfterGames(CGlimmerhobBoard& board, int games)
{
    int counted = 0;
    std::uint32_t countedAt = board.m_desktop.TickCount();
    board.SetEndCheck([&board, games, counted, countedAt]() mutable {
        if (board.m_nGames >= games) return "enough";
        const std::uint32_t now = board.m_desktop.TickCount();
        if (board.m_nGames != counted) {
            counted = board.m_nGames;
            countedAt = now;
        }
        return now - countedAt > 120000u ? "no progress" : "";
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
