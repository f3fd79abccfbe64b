#pragma once
// The board panel's icons: a piece is redrawn there from its recognised attributes, so each
// body, the eye and the stalk tips are separate pictures, keyed on their top-left pixel.
#include "engine/CExtBitmap.h"

#include <array>

struct PanelIcons
{
    PanelIcons();

    // By shape (1 drop, 2 round with a tail, 3 notched) and colour (1 red, 2 blue, 3 yellow);
    // null for any other value.
    const CExtBitmap* Body(int shape, int color) const;
    // The stalk tip of a colour; null for any other value.
    const CExtBitmap* Stalk(int color) const;

    std::array<std::array<CExtBitmap, 3>, 3> m_bmpBodies;
    std::array<CExtBitmap, 3> m_bmpStalks;
    CExtBitmap m_bmpEye;
};
