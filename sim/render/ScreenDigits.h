#pragma once
// The two digit styles of the game-end number, drawn where the engine's digit scan reads them:
// light digits on the ribbon and dark digits in a white box. The engine's digit templates are
// cut from these same drawings, so every number the game writes reads back exactly.
#include "engine/CExtBitmap.h"
#include "sim/render/ScreenPaint.h"

#include <vector>

namespace sim {

enum class DigitStyle {
    Light, // pale gold on the dark-red ribbon; templates keep a one-pixel halo, the rest pure red
    Dark,  // bold ink on white; templates are the whole cell
};

// One drawn digit and the rectangle its template covers.
struct DigitCell
{
    int digit = 0;
    paint::Rect templateRect;
};

// Draws the decimal digits of `number` (0 or more) left to right, the first template's
// top-left corner at (x, y). Only the strokes are drawn; the caller paints the ground first.
std::vector<DigitCell> DrawNumber(CExtBitmap& image, int x, int y, int number, DigitStyle style);

// The template of `cell` cut from `image`: pixels that are neither stroke nor, for the light
// style, next to a stroke become pure red (the digit templates' transparent colour).
CExtBitmap CutDigit(const CExtBitmap& image, const DigitCell& cell, DigitStyle style);

} // namespace sim
