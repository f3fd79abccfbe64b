#pragma once
// The browser page around the game: background, the strip left of the game's origin, the
// frame with the anchor picture, and the final result written white on black.
#include "engine/CExtBitmap.h"
#include "sim/render/ScreenArt.h"
#include "sim/render/ScreenPaint.h"

namespace sim {

struct PageLayout
{
    int width = 1024; // the page (window client) size
    int height = 768;
    int originX = 200; // the game's origin in page coordinates; the game area starts at origin + (20, 50)
    int originY = 40;
};

// Draws everything of the page except the game area itself, which the caller draws over it.
void DrawPage(CExtBitmap& page, const PageLayout& layout, const ScreenScene& screen);

// The box, in page coordinates, that holds the final result: 70 x 21 pixels whose top-left
// lies 59 left of and 283 below the game's origin (the result reader's rectangle).
paint::Rect ResultBox(const PageLayout& layout);

// Writes `number` white on black into the result box with the recogniser's own digit shapes.
void DrawResult(CExtBitmap& page, const PageLayout& layout, int number);

} // namespace sim
