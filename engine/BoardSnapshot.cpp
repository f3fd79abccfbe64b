/*
 * Holds the cards of one board read and the picks planned from them. SaveMoves keeps a copy of the
 * plan so that SameMovesAsBefore can tell whether a newer plan differs, and both do so under the
 * owning board's recursive lock.
 */
#include "engine/BoardSnapshot.h"

#include <algorithm>

BoardSnapshot::BoardSnapshot(std::recursive_mutex& boardLock) : m_csBoard(boardLock)
{
    ResetBoard();
}

void BoardSnapshot::ResetBoard()
{
    for (Card& card : m_grid) card.m_nShape = 0;
    for (Card& card : m_held) card.m_nShape = 0;
}

void BoardSnapshot::ClearMoves()
{
    std::lock_guard lock(m_csBoard);
    m_moves.clear();
}

void BoardSnapshot::SaveMoves()
{
    std::lock_guard lock(m_csBoard);
    m_prevMoves = m_moves;
}

bool BoardSnapshot::SameMovesAsBefore() const
{
    std::lock_guard lock(m_csBoard);
    return std::equal(m_moves.begin(), m_moves.end(), m_prevMoves.begin(), m_prevMoves.end(),
                      [](const Move& a, const Move& b) {
                          return a.m_panelX == b.m_panelX && a.m_panelY == b.m_panelY &&
                                 a.m_clickX == b.m_clickX && a.m_clickY == b.m_clickY;
                      });
}

void BoardSnapshot::AddMove(int index)
{
    const Card& card = m_grid[static_cast<std::size_t>(index)];
    Move move;
    // Grid place 7 is column 2, row 1, so the panel point is (2*34+49, 1*40+74) = (117, 114); the
    // click point is an offset from the card's own position.
    move.m_panelX = (index % 5) * 34 + 49;
    move.m_panelY = (index / 5) * 40 + 74;
    move.m_clickX = card.m_x + 20;
    move.m_clickY = card.m_y + 50;
    move.m_nAux3 = 1;
    move.m_nIndex = index;
    m_moves.push_back(move);
}
