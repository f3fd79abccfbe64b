/*
 * Unit checks for the engine's card and board-snapshot types: how a highlight mode picks the
 * highlight colour, how a card set stores cards, and how a snapshot starts out, clears its board,
 * turns a grid place into a move and compares its moves with the saved ones.
 */
#include "engine/BoardSnapshot.h"

#include <gtest/gtest.h>

namespace {

TEST(CardTest, HighlightModes)
{
    Card card;
    // Mode 1 and mode 0 each set their own colour; any other mode is stored but leaves the colour
    // as it was.
    card.SetHighlightMode(1);
    EXPECT_EQ(card.m_crHighlight, 0x0000FF00u);
    card.SetHighlightMode(7); // unknown mode: colour stays
    EXPECT_EQ(card.m_nHighlightMode, 7u);
    EXPECT_EQ(card.m_crHighlight, 0x0000FF00u);
    card.SetHighlightMode(0);
    EXPECT_EQ(card.m_crHighlight, 0x00DDBDADu);
}

TEST(CardTest, CardSetAddReturnsIndexAndCopies)
{
    CardSet set;
    Card card;
    card.m_nShape = 2;
    EXPECT_EQ(set.Add(card), 0);
    // Changing the local card after Add must not touch the stored one, so set[0] keeps shape 2.
    card.m_nShape = 3;
    EXPECT_EQ(set.Add(card), 1);
    EXPECT_EQ(set.GetSize(), 2);
    EXPECT_EQ(set[0].m_nShape, 2);
}

struct SnapshotTest : ::testing::Test
{
    std::recursive_mutex lock;
    // The snapshot takes the lock by reference, so the lock is declared first and is constructed
    // before the snapshot.
    BoardSnapshot snapshot{lock};
};

TEST_F(SnapshotTest, FreshSnapshotIsEmptyAndUnready)
{
    for (const Card& card : snapshot.m_grid) EXPECT_EQ(card.m_nShape, 0);
    for (const Card& card : snapshot.m_held) EXPECT_EQ(card.m_nShape, 0);
    EXPECT_FALSE(snapshot.m_bReady);
    EXPECT_TRUE(snapshot.m_moves.empty());
    EXPECT_TRUE(snapshot.m_prevMoves.empty());
    // With both move lists empty, the comparison already reports them equal.
    EXPECT_TRUE(snapshot.SameMovesAsBefore());
}

TEST_F(SnapshotTest, ResetBoardClearsOnlyTheShape)
{
    Card& card = snapshot.m_grid[4];
    card.m_nShape = 1;
    card.m_nColor = 3;
    card.m_nEyes = 2;
    card.m_x = 446;
    snapshot.m_held[1].m_nShape = 2;
    // Only shapes are zeroed, in the grid and the held slots alike; colour, eyes and the reference
    // point survive.
    snapshot.ResetBoard();
    EXPECT_EQ(card.m_nShape, 0);
    EXPECT_EQ(card.m_nColor, 3);
    EXPECT_EQ(card.m_nEyes, 2);
    EXPECT_EQ(card.m_x, 446);
    EXPECT_EQ(snapshot.m_held[1].m_nShape, 0);
}

TEST_F(SnapshotTest, AddMoveForPlaceSeven)
{
    snapshot.m_grid[7].m_x = 294;
    snapshot.m_grid[7].m_y = 284;
    snapshot.AddMove(7);
    ASSERT_EQ(snapshot.m_moves.size(), 1u);
    const Move& move = snapshot.m_moves[0];
    // Every point is an offset from the place's reference point (294, 284): the click is 20 right
    // and 50 down (314, 334), and the panel point is 177 left and 170 up (117, 114).
    EXPECT_EQ(move.m_panelX, 117);
    EXPECT_EQ(move.m_panelY, 114);
    EXPECT_EQ(move.m_clickX, 314);
    EXPECT_EQ(move.m_clickY, 334);
    EXPECT_EQ(move.m_nAux1, 0);
    EXPECT_EQ(move.m_nAux2, 0);
    EXPECT_FALSE(move.m_bAux);
    EXPECT_EQ(move.m_nAux3, 1);
    EXPECT_EQ(move.m_wAux, 0);
    EXPECT_EQ(move.m_nIndex, 7);
}

TEST_F(SnapshotTest, SameMovesAsBeforeComparesOnlyPoints)
{
    snapshot.m_grid[0].m_x = 142;
    snapshot.m_grid[1].m_x = 218;
    snapshot.AddMove(0);
    snapshot.AddMove(1);
    snapshot.SaveMoves();
    EXPECT_TRUE(snapshot.SameMovesAsBefore());

    // The index and auxiliary fields are not compared.
    snapshot.m_moves[0].m_nIndex = 9;
    snapshot.m_moves[0].m_nAux1 = 5;
    snapshot.m_moves[0].m_bAux = true;
    snapshot.m_moves[1].m_wAux = 3;
    EXPECT_TRUE(snapshot.SameMovesAsBefore());

    snapshot.m_moves[1].m_clickY += 1;
    EXPECT_FALSE(snapshot.SameMovesAsBefore());
    snapshot.m_moves[1].m_clickY -= 1;

    snapshot.m_moves.pop_back(); // length differs
    EXPECT_FALSE(snapshot.SameMovesAsBefore());

    snapshot.ClearMoves();
    snapshot.SaveMoves();
    EXPECT_TRUE(snapshot.m_prevMoves.empty());
    EXPECT_TRUE(snapshot.SameMovesAsBefore());
}

} // namespace
