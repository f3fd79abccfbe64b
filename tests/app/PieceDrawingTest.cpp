// The board panel's picture of the playing board: each piece redrawn from its icons at the
// offsets of its place, the held pieces above the grid, and hint arrows only for a ready read
// while the user plays.
#include "board/CGlimmerhobBoard.h"
#include "engine/Canvas.h"
#include "platform/picture/PictureDesktop.h"
#include "resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Fill for both the drawn and the composed canvas, so pixels no icon covers compare equal.
constexpr COLORREF kGround = 0x00402010;

// One icon resource and the panel position where its picture is placed.
struct Icon
{
    int id;
    int x, y;
};

// The panel as the icons at the given places make it.
CExtBitmap Composed(const std::vector<Icon>& icons)
{
    // Uses the same size and ground as Draw, since Difference compares over the expected image's
    // size. Icons are laid down in list order, so a later icon covers an earlier one where they
    // overlap.
    PixelCanvas canvas(227, 232, kGround);
    for (const Icon& icon : icons) {
        CExtBitmap picture;
        picture.LoadFromResource(icon.id);
        picture.DrawTransparent(canvas, icon.x, icon.y, 0, false);
    }
    return canvas.Image();
}

std::string Difference(const CExtBitmap& actual, const CExtBitmap& expected)
{
    // Scans row by row within the expected image's bounds and reports only the first mismatch. An
    // empty result means every pixel matched, so EXPECT_EQ against "" prints the spot on failure.
    for (int y = 0; y < expected.m_nHeight; ++y)
        for (int x = 0; x < expected.m_nWidth; ++x)
            if (actual.GetPixel(x, y) != expected.GetPixel(x, y))
                return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
    return {};
}

Card MakeCard(int shape, int color, int eyes, int stalks)
{
    Card card;
    card.m_nShape = shape;
    card.m_nColor = color;
    card.m_nEyes = eyes;
    card.m_nStalks = stalks;
    return card;
}

class PieceDrawingTest : public ::testing::Test
{
  protected:
    CExtBitmap Draw()
    {
        // Only the pieces are drawn, onto a fresh canvas matching Composed, so nothing else on the
        // panel enters the comparison.
        PixelCanvas canvas(227, 232, kGround);
        board.DrawPieces(canvas);
        return canvas.Image();
    }

    PictureDesktop desktop;
    CGlimmerhobBoard board{desktop};
};

struct PieceCase
{
    const char* what;
    int place; // grid index, or -1 - slot for a held piece
    Card card;
    std::vector<Icon> icons;
};

TEST_F(PieceDrawingTest, EachPieceIsItsIconsAtTheOffsetsOfItsPlace)
{
    // Grid places step 34 pixels across and 40 down. Grid 0 puts the body at (50, 68), grid 6 (row
    // 1, column 1) at (84, 108), and grid 13 at (50 + 3 × 34, 68 + 2 × 40) = (152, 148). Relative
    // to the body, one eye sits at (+7, +8); two at (+5, +8) and (+10, +8); three at (+5, +12),
    // (+10, +12) and (+7, +8). Stalks sit 4 up at +2 and +10, with a third at (+6, −5); a single
    // stalk sits at +7, or +8 on a drop.
    const PieceCase cases[] = {
        {"round red, three eyes, two stalks, grid 0",
         0,
         MakeCard(2, 1, 3, 2),
         {{res::IDB_ICON_ROUND_RED, 50, 68},
          {res::IDB_ICON_EYE, 55, 80},
          {res::IDB_ICON_EYE, 60, 80},
          {res::IDB_ICON_EYE, 57, 76},
          {res::IDB_ICON_STALK_RED, 52, 64},
          {res::IDB_ICON_STALK_RED, 60, 64}}},
        {"a drop's single tip one pixel further right",
         0,
         MakeCard(1, 2, 1, 1),
         {{res::IDB_ICON_DROP_BLUE, 50, 68},
          {res::IDB_ICON_EYE, 57, 76},
          {res::IDB_ICON_STALK_BLUE, 58, 64}}},
        {"notched yellow, two eyes, three stalks, row 2 column 3",
         13,
         MakeCard(3, 3, 2, 3),
         {{res::IDB_ICON_NOTCHED_YELLOW, 152, 148},
          {res::IDB_ICON_EYE, 157, 156},
          {res::IDB_ICON_EYE, 162, 156},
          {res::IDB_ICON_STALK_YELLOW, 154, 144},
          {res::IDB_ICON_STALK_YELLOW, 162, 144},
          {res::IDB_ICON_STALK_YELLOW, 158, 143}}},
        {"no eyes and no stalks: the body alone",
         6,
         MakeCard(2, 2, 0, 0),
         {{res::IDB_ICON_ROUND_BLUE, 84, 108}}},
        {"held piece in slot 1",
         -2,
         MakeCard(2, 3, 1, 0),
         {{res::IDB_ICON_ROUND_YELLOW, 118, 20}, {res::IDB_ICON_EYE, 125, 28}}},
        {"the occupied marker is never drawn", -3, MakeCard(4, 0, 0, 0), {}},
        {"an unknown colour draws eyes but no body and no tips",
         0,
         MakeCard(2, 7, 1, 1),
         {{res::IDB_ICON_EYE, 57, 76}}},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a reset board, so only the piece it places is expected.
        board.m_snapshot.ResetBoard();
        // Negative places pick a held slot: −2 goes to slot 1, −3 to slot 2.
        if (c.place >= 0)
            board.m_snapshot.m_grid[std::size_t(c.place)] = c.card;
        else
            board.m_snapshot.m_held[std::size_t(-1 - c.place)] = c.card;
        EXPECT_EQ(Difference(Draw(), Composed(c.icons)), "");
    }
}

TEST_F(PieceDrawingTest, HintArrowsOnlyForAReadyReadWhileTheUserPlays)
{
    board.m_snapshot.m_grid[0] = MakeCard(2, 1, 1, 1);
    board.m_snapshot.AddMove(0);
    board.m_snapshot.AddMove(7);
    const Move first = board.m_snapshot.m_moves[0], second = board.m_snapshot.m_moves[1];
    // Pins the first arrow at (49, 74), one left and six below grid 0's body at (50, 68). This
    // checks the arrow's position rather than only copying it from the snapshot.
    EXPECT_EQ(std::make_pair(first.m_panelX, first.m_panelY), std::make_pair(49, 74));
    const std::vector<Icon> piece = {
        {res::IDB_ICON_ROUND_RED, 50, 68}, {res::IDB_ICON_EYE, 57, 76}, {res::IDB_ICON_STALK_RED, 57, 64}};
    std::vector<Icon> withArrows = piece;
    // Arrows are appended after the piece, so they are composed on top of it.
    withArrows.push_back({res::IDB_HINT_ARROW, first.m_panelX, first.m_panelY});
    withArrows.push_back({res::IDB_HINT_ARROW, second.m_panelX, second.m_panelY});

    struct Flags
    {
        bool ready, hint, autoPlay, arrows;
    };
    // The first set shows arrows. Each other set changes one flag from it (not ready, no hint,
    // automatic play), and each must leave the piece alone.
    for (const Flags flags : {Flags{true, true, false, true}, Flags{false, true, false, false},
                              Flags{true, false, false, false}, Flags{true, true, true, false}}) {
        board.m_snapshot.m_bReady = flags.ready;
        board.m_bHintVisible = flags.hint;
        board.m_bAutoPlay = flags.autoPlay;
        EXPECT_EQ(Difference(Draw(), Composed(flags.arrows ? withArrows : piece)), "")
            << "ready " << flags.ready << ", hint " << flags.hint << ", automatic play " << flags.autoPlay;
    }
}

} // namespace
