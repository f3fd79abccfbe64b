/*
 * Chooses grid pieces to pick: IsValidTriple scores three cards on four attributes, and FindTriple
 * completes the held pieces with the first qualifying grid places. PlanMoves lowers the required
 * score from 4 to 1 until a triple is found, then turns its grid indices into moves.
 */
#include "engine/MoveSearch.h"

namespace {

bool Satisfied(int a, int b, int c)
{
    // All equal or all pairwise different: 1,1,2 fails while 1,2,3 and 2,2,2 pass. Unread eyes or
    // stalks are 0 and count as an ordinary value.
    return (a == b && b == c) || (a != b && b != c && a != c);
}

} // namespace

bool IsValidTriple(Card card1, Card card2, Card card3, int need)
{
    if (card1.m_nShape == 0 || card2.m_nShape == 0 || card3.m_nShape == 0) return false;
    const int satisfied = int(Satisfied(card1.m_nShape, card2.m_nShape, card3.m_nShape)) +
                          int(Satisfied(card1.m_nColor, card2.m_nColor, card3.m_nColor)) +
                          int(Satisfied(card1.m_nEyes, card2.m_nEyes, card3.m_nEyes)) +
                          int(Satisfied(card1.m_nStalks, card2.m_nStalks, card3.m_nStalks));
    return satisfied >= need;
}

// held and indices change only on success, and indices come in ascending grid order.
bool FindTriple(CardSet& held, std::vector<int>& indices, const std::array<Card, kGridPlaces>& grid, int need)
{
    const int n = kGridPlaces;
    switch (held.GetSize()) {
    case 0:
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                for (int k = j + 1; k < n; ++k)
                    if (IsValidTriple(grid[i], grid[j], grid[k], need)) {
                        indices.insert(indices.end(), {i, j, k});
                        held.Add(grid[i]);
                        held.Add(grid[j]);
                        held.Add(grid[k]);
                        return true;
                    }
        return false;
    case 1:
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (IsValidTriple(grid[i], grid[j], held[0], need)) {
                    indices.insert(indices.end(), {i, j});
                    held.Add(grid[i]);
                    held.Add(grid[j]);
                    return true;
                }
        return false;
    case 2:
        for (int k = 0; k < n; ++k)
            if (IsValidTriple(grid[k], held[0], held[1], need)) {
                indices.push_back(k);
                held.Add(grid[k]);
                return true;
            }
        return false;
    default:
        return false; // the selection is already complete
    }
}

void PlanMoves(BoardSnapshot& snapshot)
{
    snapshot.m_moves.clear();
    if (!snapshot.m_bReady) return;
    CardSet held;
    // The marker in the third slot has shape 4, so it is copied too; with three held cards
    // FindTriple returns false.
    for (const Card& card : snapshot.m_held)
        if (card.m_nShape > 0) held.Add(card);
    // Failed attempts leave held untouched, so each lower requirement starts from the same pieces.
    for (int need = 4; need >= 1; --need) {
        std::vector<int> indices;
        if (FindTriple(held, indices, snapshot.m_grid, need)) {
            for (int index : indices) snapshot.AddMove(index);
            return;
        }
    }
}
