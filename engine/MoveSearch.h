#pragma once
// The rule of a good triple and the search that completes the held pieces with grid pieces.
#include "engine/BoardSnapshot.h"

#include <vector>

// True when at least `need` of the four attributes are all equal or all different on the
// three pieces; never when one of them is an empty place.
bool IsValidTriple(Card card1, Card card2, Card card3, int need);

// Completes `held` (0 to 2 pieces) with grid pieces in enumeration order, first success wins.
// On success appends the chosen grid indices to `indices` and copies of their Cards to `held`.
bool FindTriple(CardSet& held, std::vector<int>& indices, const std::array<Card, kGridPlaces>& grid, int need);

// Rebuilds snapshot.m_moves with the best triple's remaining picks; the caller holds the lock.
void PlanMoves(BoardSnapshot& snapshot);
