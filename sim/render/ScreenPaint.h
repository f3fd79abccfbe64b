#pragma once
// Small integer-only drawing helpers for the reference game's screens and page. Everything is
// deterministic: the same call always yields the same pixels, so cut templates stay exact.
#include "engine/CExtBitmap.h"

namespace sim::paint {

constexpr COLORREF Rgb(int r, int g, int b)
{
    return COLORREF(b) << 16 | COLORREF(g) << 8 | COLORREF(r);
}

// a + (b - a) * num / den per channel, rounded to nearest.
COLORREF Mix(COLORREF a, COLORREF b, int num, int den);

struct Rect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int Right() const { return left + width; } // exclusive
    int Bottom() const { return top + height; }
    bool Contains(int x, int y) const { return x >= left && x < Right() && y >= top && y < Bottom(); }
};

void FillRect(CExtBitmap& image, const Rect& rect, COLORREF color);
// Rows blend from `top` to `bottom` colour.
void FillGradient(CExtBitmap& image, const Rect& rect, COLORREF top, COLORREF bottom);
// A rectangle with round corners of `radius`, filled with a vertical gradient.
void FillRoundRect(CExtBitmap& image, const Rect& rect, int radius, COLORREF top, COLORREF bottom);
// Blends `color` over the rounded rectangle with weight alpha / 256 (soft shadows, glows),
// leaving out the pixels of `skip`.
void BlendRoundRect(CExtBitmap& image, const Rect& rect, int radius, COLORREF color, int alpha,
                    const Rect& skip = {});
// A disc centred on pixel (cx, cy) with the given radius.
void FillDisc(CExtBitmap& image, int cx, int cy, int radius, COLORREF color);
void BlendDisc(CExtBitmap& image, int cx, int cy, int radius, COLORREF color, int alpha);
// A card: soft shadow, a one-pixel rim, and a gradient face.
void DrawPanel(CExtBitmap& image, const Rect& rect, int radius, COLORREF rim, COLORREF top, COLORREF bottom);
// Copies `source` into `target` with its top-left corner at (x, y).
void Blit(CExtBitmap& target, const CExtBitmap& source, int x, int y);
// The `rect` part of `source` as a new picture.
CExtBitmap Crop(const CExtBitmap& source, const Rect& rect);

} // namespace sim::paint
