// The board panel's picture of the playing board: every recognised piece redrawn from its
// attributes at its place, and a hint arrow on each piece of the planned move.
#include "board/CGlimmerhobBoard.h"
#include "resources/ResourceIds.h"

#include <mutex>

namespace {

// Panel coordinates of the grid's top-left piece and the step between columns and rows: column c,
// row r is drawn at (50 + 34c, 68 + 40r), so row 2, column 4 lands at (186, 148).
constexpr int kGridLeft = 50, kGridTop = 68, kStepX = 34, kStepY = 40;
// The held slots lie on one row above the grid and use the grid's column step, so slot 2 is drawn
// at (84 + 68, 20) = (152, 20).
constexpr int kHeldLeft = 84, kHeldTop = 20;
// The shape value of a held slot that is taken but has no piece to redraw; such slots are skipped.
constexpr int kOccupiedMarker = 4;

// Draws nothing for a null icon, so a body or stalk tip whose attributes are out of range simply
// leaves that part of the piece out.
void DrawIcon(Canvas& dc, const CExtBitmap* icon, int x, int y)
{
    if (icon) icon->DrawTransparent(dc, x, y, 0, false); // keyed on the icon's top-left pixel
}

} // namespace

// The table rows must follow Body's shape order (drop, round, notched) and the columns its colour
// order (red, blue, yellow), because Body indexes them as [shape - 1][color - 1].
PanelIcons::PanelIcons()
{
    const int bodies[3][3] = {
        {res::IDB_ICON_DROP_RED, res::IDB_ICON_DROP_BLUE, res::IDB_ICON_DROP_YELLOW},
        {res::IDB_ICON_ROUND_RED, res::IDB_ICON_ROUND_BLUE, res::IDB_ICON_ROUND_YELLOW},
        {res::IDB_ICON_NOTCHED_RED, res::IDB_ICON_NOTCHED_BLUE, res::IDB_ICON_NOTCHED_YELLOW}};
    for (std::size_t shape = 0; shape < 3; ++shape)
        for (std::size_t color = 0; color < 3; ++color)
            m_bmpBodies[shape][color].LoadFromResource(bodies[shape][color]);
    const int stalks[3] = {res::IDB_ICON_STALK_RED, res::IDB_ICON_STALK_BLUE, res::IDB_ICON_STALK_YELLOW};
    for (std::size_t color = 0; color < 3; ++color)
        m_bmpStalks[color].LoadFromResource(stalks[color]);
    m_bmpEye.LoadFromResource(res::IDB_ICON_EYE);
}

// Attributes are 1-based, so shape 2, colour 3 gives m_bmpBodies[1][2], the yellow round body;
// shape 0, which marks an empty place, gives null.
const CExtBitmap* PanelIcons::Body(int shape, int color) const
{
    if (shape < 1 || shape > 3 || color < 1 || color > 3) return nullptr;
    return &m_bmpBodies[std::size_t(shape - 1)][std::size_t(color - 1)];
}

const CExtBitmap* PanelIcons::Stalk(int color) const
{
    if (color < 1 || color > 3) return nullptr;
    return &m_bmpStalks[std::size_t(color - 1)];
}

// Holds m_csBoard for the whole drawing, so the pieces and the arrows all come from one snapshot.
// The grid is stored row by row with 5 places per row, so row 1, column 3 is index 8. Shape 0
// marks an empty place.
void CGlimmerhobBoard::DrawPieces(Canvas& dc)
{
    std::lock_guard lock(m_csBoard);
    for (int column = 0; column < 5; ++column)
        for (int row = 0; row < 3; ++row) {
            const Card& card = m_snapshot.m_grid[std::size_t(row * 5 + column)];
            if (card.m_nShape > 0) DrawPiece(dc, card, kGridLeft + kStepX * column, kGridTop + kStepY * row);
        }
    for (int slot = 0; slot < kHeldSlots; ++slot) {
        const Card& card = m_snapshot.m_held[std::size_t(slot)];
        if (card.m_nShape > 0 && card.m_nShape != kOccupiedMarker)
            DrawPiece(dc, card, kHeldLeft + kStepX * slot, kHeldTop);
    }
    // Hints only while the user plays: automatic play shows no arrows.
    if (m_snapshot.m_bReady && !m_bAutoPlay && m_bHintVisible)
        for (const Move& move : m_snapshot.m_moves)
            DrawIcon(dc, &m_bmpHintArrow, move.m_panelX, move.m_panelY);
}

// Draws the body first, then the eyes and the stalk tips on top of it, all placed from the piece's
// top-left; any count outside 1 to 3 draws no eyes or no tips.
void CGlimmerhobBoard::DrawPiece(Canvas& dc, const Card& card, int x, int y) const
{
    DrawIcon(dc, m_panelIcons.Body(card.m_nShape, card.m_nColor), x, y);
    const CExtBitmap* eye = &m_panelIcons.m_bmpEye;
    switch (card.m_nEyes) {
    case 1:
        DrawIcon(dc, eye, x + 7, y + 8);
        break;
    case 2:
        DrawIcon(dc, eye, x + 5, y + 8);
        DrawIcon(dc, eye, x + 10, y + 8);
        break;
    case 3:
        // With three eyes, two sit lower at y + 12 and the third takes the single eye's spot,
        // centred above them.
        DrawIcon(dc, eye, x + 5, y + 12);
        DrawIcon(dc, eye, x + 10, y + 12);
        DrawIcon(dc, eye, x + 7, y + 8);
        break;
    default:
        break;
    }
    if (card.m_nShape == 1) ++x; // a drop's tips stand one pixel further right
    // Stalk gives null for an unknown colour, so the tips are then left out like a missing body.
    const CExtBitmap* tip = m_panelIcons.Stalk(card.m_nColor);
    switch (card.m_nStalks) {
    case 1:
        DrawIcon(dc, tip, x + 7, y - 4);
        break;
    case 2:
        DrawIcon(dc, tip, x + 2, y - 4);
        DrawIcon(dc, tip, x + 10, y - 4);
        break;
    case 3:
        DrawIcon(dc, tip, x + 2, y - 4);
        DrawIcon(dc, tip, x + 10, y - 4);
        DrawIcon(dc, tip, x + 6, y - 5);
        break;
    default:
        break;
    }
}
