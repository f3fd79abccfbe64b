/*
 * Checks move planning. IsValidTriple scores three cards by how many of shape, colour, eyes and
 * stalks are all equal or all different, and PlanMoves fills a snapshot's moves with the grid
 * places that complete the held cards. The fixture gives each grid place its reference point, Put
 * swaps in a piece without moving that point, and Planned runs the planner and lists the chosen
 * indices. A brute-force search over every completion is the reference on random boards.
 */
#include "engine/MoveSearch.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Card Piece(int shape, int color, int eyes, int stalks)
{
    Card card;
    card.m_nShape = shape;
    card.m_nColor = color;
    card.m_nEyes = eyes;
    card.m_nStalks = stalks;
    return card;
}

struct MoveSearchTest : ::testing::Test
{
    std::recursive_mutex lock;
    BoardSnapshot snapshot{lock};

    void SetUp() override
    {
        snapshot.m_bReady = true;
        for (int i = 0; i < kGridPlaces; ++i) { // reference points of the grid places
            const int row = i / 5, column = i % 5;
            snapshot.m_grid[i].m_x = column * 76 + 142;
            // Rows are 75 apart and columns 76; columns 0 and 4 sit 0 lower, columns 1 and 3 sit 7
            // lower, and column 2 sits 10 lower. Place 7 (row 1, column 2) gets x = 2 * 76 + 142 =
            // 294 and y = 169 + 75 + 10 + 30 = 284.
            snapshot.m_grid[i].m_y = 169 + row * 75 + (column % 4 == 0 ? 0 : column == 2 ? 10 : 7) + 30;
        }
    }
    void Put(int index, const Card& card)
    {
        // The reference point is saved and restored because assigning the card would overwrite it
        // with the piece's own coordinates, and moves are placed from it.
        const int x = snapshot.m_grid[index].m_x, y = snapshot.m_grid[index].m_y;
        snapshot.m_grid[index] = card;
        snapshot.m_grid[index].m_x = x;
        snapshot.m_grid[index].m_y = y;
    }
    std::vector<int> Planned()
    {
        PlanMoves(snapshot);
        std::vector<int> indices;
        for (const Move& move : snapshot.m_moves) indices.push_back(move.m_nIndex);
        return indices;
    }
};

TEST(IsValidTripleTest, CountsSatisfiedAttributes)
{
    struct Case
    {
        Card a, b, c;
        int satisfied; // the largest need that passes
    };
    // In the third case eyes are the only attribute that is all equal or all different: shapes 1,
    // 1, 2, colours 1, 1, 2 and stalks 1, 2, 2 are mixed, while eyes 1, 1, 1 are equal.
    const Case cases[] = {
        {Piece(1, 1, 1, 1), Piece(1, 1, 2, 2), Piece(1, 1, 3, 3), 4},
        {Piece(1, 2, 3, 1), Piece(2, 3, 1, 2), Piece(3, 1, 2, 3), 4},
        {Piece(1, 1, 1, 1), Piece(1, 1, 1, 2), Piece(2, 2, 1, 2), 1}, // only eyes
        {Piece(1, 1, 0, 0), Piece(2, 2, 0, 0), Piece(3, 3, 0, 0), 4}, // 0 is a value like any other
        {Piece(1, 1, 1, 1), Piece(1, 1, 1, 1), Piece(2, 2, 2, 2), 0},
        {Piece(1, 1, 1, 1), Piece(1, 1, 1, 1), Piece(0, 1, 1, 1), -1}, // an empty place never
    };
    for (const Case& c : cases)
        for (int need = 1; need <= 4; ++need) {
            EXPECT_EQ(IsValidTriple(c.a, c.b, c.c, need), need <= c.satisfied) << "need " << need;
            // A rotation of the same three cards must score the same.
            EXPECT_EQ(IsValidTriple(c.c, c.a, c.b, need), need <= c.satisfied) << "symmetric";
        }
}

TEST_F(MoveSearchTest, ThreeMatchingPiecesArePickedInIncreasingOrder)
{
    Put(11, Piece(2, 3, 3, 1));
    Put(2, Piece(2, 3, 1, 3));
    Put(6, Piece(2, 3, 2, 2));
    // Shape and colour are equal across the three cards and eyes and stalks all differ, so all
    // four attributes pass; the indices come out ascending even though the pieces were put in
    // another order.
    EXPECT_EQ(Planned(), (std::vector<int>{2, 6, 11}));
    ASSERT_EQ(snapshot.m_moves.size(), 3u);
    EXPECT_EQ(snapshot.m_moves[0].m_clickX, snapshot.m_grid[2].m_x + 20);
}

TEST_F(MoveSearchTest, BestNeedWinsOverEnumerationOrder)
{
    // (0, 1, 2) satisfies two attributes; (0, 3, 4) three; no triple satisfies four.
    Put(0, Piece(1, 1, 1, 1));
    Put(1, Piece(1, 1, 2, 3));
    Put(2, Piece(2, 2, 1, 2));
    Put(3, Piece(1, 2, 2, 1));
    Put(4, Piece(1, 3, 3, 1));
    EXPECT_EQ(Planned(), (std::vector<int>{0, 3, 4}));
}

TEST_F(MoveSearchTest, HeldPiecesAreCompleted)
{
    for (int i = 0; i < kGridPlaces; ++i) Put(i, Piece(1 + i % 3, 1 + i / 3 % 3, 1 + i / 9, 1 + i % 2));
    snapshot.m_held[0] = Piece(3, 2, 1, 2);
    snapshot.m_held[1] = Piece(3, 2, 2, 2);
    const auto two = Planned();
    ASSERT_EQ(two.size(), 1u);
    EXPECT_TRUE(IsValidTriple(snapshot.m_grid[two[0]], snapshot.m_held[0], snapshot.m_held[1], 3));

    // A shape of 0 empties the second slot, so the planner must pick two grid places.
    snapshot.m_held[1].m_nShape = 0;
    const auto one = Planned();
    ASSERT_EQ(one.size(), 2u);
    EXPECT_LT(one[0], one[1]);

    snapshot.m_held[1].m_nShape = 3;
    // With all three slots non-zero, the planner has nothing to complete.
    snapshot.m_held[2].m_nShape = 4; // the occupied marker: the selection is complete
    EXPECT_TRUE(Planned().empty());
}

TEST_F(MoveSearchTest, NothingPlannedWhenUnreadyOrImpossible)
{
    for (int i = 0; i < kGridPlaces; ++i) Put(i, Piece(1, 2, 3, 1));
    snapshot.m_bReady = false;
    // Two stale moves are put in first, so an empty result shows that planning on an unready
    // snapshot clears the list.
    snapshot.m_moves.resize(2);
    EXPECT_TRUE(Planned().empty());
    snapshot.m_bReady = true;
    // Identical pieces satisfy all four attributes, and the lowest indices win.
    EXPECT_EQ(Planned(), (std::vector<int>{0, 1, 2}));

    // Empty places are never chosen, whatever their other fields say.
    snapshot.ResetBoard();
    Put(7, Piece(1, 1, 1, 1));
    Put(8, Piece(1, 1, 1, 1));
    EXPECT_TRUE(Planned().empty());

    // Two held copies of one piece and a grid piece that differs from them in every
    // attribute: no attribute is all equal or all different, so nothing satisfies even one.
    snapshot.ResetBoard();
    snapshot.m_held[0] = Piece(1, 1, 1, 1);
    snapshot.m_held[1] = Piece(1, 1, 1, 1);
    Put(3, Piece(2, 2, 2, 2));
    EXPECT_TRUE(Planned().empty());
}

// The reference: among all completions of the held pieces by non-empty grid places, the one
// with the most satisfied attributes (at least one), ties to the smallest indices in order.
std::vector<int> BruteForce(const BoardSnapshot& s)
{
    std::vector<Card> held;
    for (const Card& card : s.m_held)
        if (card.m_nShape > 0) held.push_back(card);
    // A third held card, the marker included, or an unready snapshot means there is nothing to
    // plan.
    if (!s.m_bReady || held.size() >= 3) return {};
    const std::size_t picks = 3 - held.size();
    std::vector<int> best;
    int bestScore = 0;
    auto consider = [&](std::vector<int> indices) {
        std::vector<Card> cards = held;
        for (int i : indices) {
            if (s.m_grid[i].m_nShape == 0) return;
            cards.push_back(s.m_grid[i]);
        }
        int score = 0;
        for (int need = 1; need <= 4; ++need)
            if (IsValidTriple(cards[0], cards[1], cards[2], need)) score = need;
        // Only a strictly better score replaces the best, so among equal scores the first triple
        // in enumeration order, with the smallest indices, is kept; a board where nothing scores
        // above 0 returns nothing.
        if (score > bestScore) bestScore = score, best = indices;
    };
    // Picks decides how deep the loops combine: 1 uses i alone, 2 pairs i with j, and 3 adds k.
    for (int i = 0; i < kGridPlaces; ++i) {
        if (picks == 1) consider({i});
        for (int j = i + 1; j < kGridPlaces && picks >= 2; ++j) {
            if (picks == 2) consider({i, j});
            for (int k = j + 1; k < kGridPlaces && picks == 3; ++k) consider({i, j, k});
        }
    }
    return best;
}

TEST_F(MoveSearchTest, AgreesWithBruteForceOnRandomBoards)
{
    std::mt19937 rng(20261212);
    auto roll = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 3000; ++round) {
        const int emptyChance = roll(0, 6);
        for (int i = 0; i < kGridPlaces; ++i)
            Put(i, Piece(roll(0, 9) < emptyChance ? 0 : roll(1, 3), roll(1, 3), roll(0, 3), roll(0, 3)));
        const int held = roll(0, 3);
        for (int slot = 0; slot < 3; ++slot) snapshot.m_held[slot] = Card();
        if (held >= 1) snapshot.m_held[0] = Piece(roll(1, 3), roll(1, 3), roll(1, 3), roll(1, 3));
        if (held >= 2) snapshot.m_held[1] = Piece(roll(1, 3), roll(1, 3), roll(1, 3), roll(1, 3));
        // Three held means slot 2 carries the occupied marker, shape 4.
        if (held == 3) snapshot.m_held[2] = Piece(4, 0, 0, 0);
        snapshot.m_bReady = roll(0, 9) > 0;
        ASSERT_EQ(Planned(), BruteForce(snapshot)) << "round " << round;
    }
}

} // namespace
