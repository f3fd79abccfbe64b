#pragma once
// One piece of the game drawn from its four attributes: a smooth body (drop, round with a
// tail, or notched with two feet) in red, blue or yellow, with a light highlight, dark eyes
// and stalks with round tips.
#include "engine/CExtBitmap.h"
#include "sim/render/Scene.h"

namespace sim {

// The colour a piece's body is drawn in.
COLORREF BodyColor(int color);

// Draws `piece` with its place's origin at (x, y): the point where the game's shape test
// starts (capture coordinates). The piece fills x .. x + 50 and y - 4 .. y + 62 and leaves
// the background around it as it was.
void DrawPiece(CExtBitmap& area, int x, int y, const Piece& piece);

} // namespace sim
