#pragma once
// What one read of the playing board found, and the moves planned from it.
#include "engine/Card.h"

#include <array>
#include <mutex>
#include <vector>

inline constexpr int kGridPlaces = 15;
inline constexpr int kHeldSlots = 3;

class BoardSnapshot
{
public:
    // `boardLock` guards the move lists; the board that owns the snapshot owns the lock.
    explicit BoardSnapshot(std::recursive_mutex& boardLock);

    // Empties all 18 places: only the shape becomes 0, every other field stays.
    void ResetBoard();
    void ClearMoves();
    void SaveMoves();
    // The two lists agree in length and, move by move, in panel and click points.
    bool SameMovesAsBefore() const;
    // Appends the move that picks grid place `index`; the caller holds the board lock.
    void AddMove(int index);

    std::array<Card, kGridPlaces> m_grid; // index = row * 5 + column
    std::array<Card, kHeldSlots> m_held;  // slot 2 holds only the occupied marker (shape 4)
    bool m_bReady = false;
    std::vector<Move> m_moves;     // planned picks, in click order
    std::vector<Move> m_prevMoves; // m_moves as at the last SaveMoves

    std::recursive_mutex& m_csBoard;
};
