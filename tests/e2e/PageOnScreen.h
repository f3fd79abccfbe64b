#pragma once
// Finds the practice game's page on the screen and counts the pixels that differ from what the
// renderer drew: the proof that a browser shows the page pixel-exactly.
#include "engine/CExtBitmap.h"
#include "platform/Desktop.h"
#include "sim/render/PageArt.h"

#include <vector>

struct ScreenShot
{
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels; // top row first, 0x00BBGGRR like CExtBitmap::GetPixel

    COLORREF At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    CExtBitmap ToBitmap() const;
};

// The whole screen; empty when the capture fails.
ScreenShot CaptureScreen(Desktop& desktop);

struct PageMatch
{
    bool found = false; // the page's badge was seen at scale 1
    Point origin;       // the screen point of page point (0, 0)
    int differing = 0;  // page pixels, outside `ignore`, that differ on the screen
};

// Looks for `page` (drawn with `layout`) at scale 1 with its origin inside `searchIn`, by the
// game frame's badge, then compares every page pixel outside `ignore` (page coordinates).
PageMatch FindPage(const ScreenShot& shot, const CExtBitmap& page, const sim::PageLayout& layout,
                   const Rect& searchIn, const Rect& ignore = {});
