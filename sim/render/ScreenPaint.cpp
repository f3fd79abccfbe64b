/*
 * Integer-only painting into CExtBitmap pictures. The solid and gradient fills go through FillRow,
 * which clips a row span and writes its bytes straight into the bottom-up pixel buffer. The blends
 * read each pixel back with GetPixel and mix the colour in by weight / 256. DrawPanel builds a
 * card in order: shadow rings first, then a solid rim, then a gradient face inset inside it. Mix
 * is the one colour formula used by every gradient and blend.
 */
#include "sim/render/ScreenPaint.h"

#include <cstddef>
#include <cstdint>

namespace sim::paint {
namespace {

int Channel(COLORREF c, int shift)
{
    // Channel returns the byte at bit offset `shift` (0, 8 or 16).
    return int(c >> shift & 0xFF);
}

// True when pixel (x, y) lies inside the rounded rectangle; corners are tested at pixel centres.
bool InsideRound(const Rect& r, int radius, int x, int y)
{
    if (!r.Contains(x, y)) return false;
    // dx is how many pixels x lies outside the straight middle, counted from the arc's centre
    // line. With radius 4 and left 0: x = 0 gives 4, x = 3 gives 1, x = 4 gives 0.
    const int dx = x < r.left + radius       ? r.left + radius - x
                   : x >= r.Right() - radius ? x - (r.Right() - radius - 1)
                                             : 0;
    const int dy = y < r.top + radius         ? r.top + radius - y
                   : y >= r.Bottom() - radius ? y - (r.Bottom() - radius - 1)
                                              : 0;
    // A pixel in the straight bands beside the corners is always inside.
    if (dx == 0 || dy == 0) return true;
    const int ex = 2 * dx - 1;
    const int ey = 2 * dy - 1;
    // This is (dx - 0.5)² + (dy - 0.5)² <= r², doubled to stay in integers. With r = 4, dx = dy =
    // 4 gives 98 > 64, so it is outside; dx = 4 and dy = 1 gives 50, so it is inside.
    return ex * ex + ey * ey <= 4 * radius * radius;
}

// Pixels [left, right) of row y, clipped to the image; written straight into the pixel copy.
void FillRow(CExtBitmap& image, int left, int right, int y, COLORREF color)
{
    if (y < 0 || y >= image.m_nHeight) return;
    left = left < 0 ? 0 : left;
    right = right > image.m_nWidth ? image.m_nWidth : right;
    // Row y is stored at buffer row height - 1 - y, 4 bytes per pixel. The bytes are written blue,
    // green, red, and the fourth byte is left as it is.
    std::uint8_t* p = image.m_pBits + ((std::size_t(image.m_nHeight) - 1 - y) * image.m_nWidth + left) * 4;
    for (int x = left; x < right; ++x, p += 4) {
        p[0] = std::uint8_t(color >> 16);
        p[1] = std::uint8_t(color >> 8);
        p[2] = std::uint8_t(color);
    }
}

} // namespace

COLORREF Mix(COLORREF a, COLORREF b, int num, int den)
{
    COLORREF out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = Channel(a, shift);
        const int cb = Channel(b, shift);
        // Adding ±den before truncating division rounds half away from zero. For example, 0 to 255
        // with num 1 and den 2 gives 512 / 4 = 128.
        const int v = ca + ((cb - ca) * num * 2 + (cb >= ca ? den : -den)) / (2 * den);
        out |= COLORREF(v) << shift;
    }
    return out;
}

void FillRect(CExtBitmap& image, const Rect& rect, COLORREF color)
{
    for (int y = rect.top; y < rect.Bottom(); ++y)
        FillRow(image, rect.left, rect.Right(), y, color);
}

void FillGradient(CExtBitmap& image, const Rect& rect, COLORREF top, COLORREF bottom)
{
    // Dividing by height - 1 makes the last row exactly `bottom`. A one-row rectangle uses span 1
    // instead of dividing by zero, so it gets `top`.
    const int span = rect.height > 1 ? rect.height - 1 : 1;
    for (int y = rect.top; y < rect.Bottom(); ++y)
        FillRow(image, rect.left, rect.Right(), y, Mix(top, bottom, y - rect.top, span));
}

void FillRoundRect(CExtBitmap& image, const Rect& rect, int radius, COLORREF top, COLORREF bottom)
{
    const int span = rect.height > 1 ? rect.height - 1 : 1;
    for (int y = rect.top; y < rect.Bottom(); ++y) {
        // Rows are symmetric: the corner cuts as many pixels on the right as on the left.
        int inset = 0;
        // If a whole row lies outside the shape, inset reaches width and FillRow gets an empty
        // span.
        while (inset < rect.width && !InsideRound(rect, radius, rect.left + inset, y))
            ++inset;
        FillRow(image, rect.left + inset, rect.Right() - inset, y, Mix(top, bottom, y - rect.top, span));
    }
}

void BlendRoundRect(CExtBitmap& image, const Rect& rect, int radius, COLORREF color, int alpha,
                    const Rect& skip)
{
    // The default `skip` is an empty rectangle, which contains no pixel.
    for (int y = rect.top; y < rect.Bottom(); ++y)
        for (int x = rect.left; x < rect.Right(); ++x)
            if (!skip.Contains(x, y) && InsideRound(rect, radius, x, y))
                image.SetPixel(x, y, Mix(image.GetPixel(x, y), color, alpha, 256));
}

void FillDisc(CExtBitmap& image, int cx, int cy, int radius, COLORREF color)
{
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius + radius) image.SetPixel(cx + x, cy + y, color);
}

void BlendDisc(CExtBitmap& image, int cx, int cy, int radius, COLORREF color, int alpha)
{
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius + radius) {
                const COLORREF under = image.GetPixel(cx + x, cy + y);
                image.SetPixel(cx + x, cy + y, Mix(under, color, alpha, 256));
            }
}

void DrawPanel(CExtBitmap& image, const Rect& rect, int radius, COLORREF rim, COLORREF top, COLORREF bottom)
{
    // The shadow shows only around the card: skip what the card's straight middle covers.
    const Rect inner{rect.left + radius, rect.top + radius, rect.width - 2 * radius,
                     rect.height - 2 * radius};
    // Each ring is shifted 3 right and 5 down and grows by i on every side. The four rings, each
    // at weight 14 / 256, overlap and build up, so the shadow is darkest nearest the card.
    for (int i = 4; i >= 1; --i)
        BlendRoundRect(image, {rect.left - i + 3, rect.top - i + 5, rect.width + 2 * i, rect.height + 2 * i},
                       radius + i, Rgb(20, 30, 60), 14, inner);
    FillRoundRect(image, rect, radius, rim, rim);
    // The face is inset two pixels on every side, and its radius is two less so its corners follow
    // the rim.
    FillRoundRect(image, {rect.left + 2, rect.top + 2, rect.width - 4, rect.height - 4}, radius - 2, top,
                  bottom);
}

void Blit(CExtBitmap& target, const CExtBitmap& source, int x, int y)
{
    for (int sy = 0; sy < source.m_nHeight; ++sy)
        for (int sx = 0; sx < source.m_nWidth; ++sx)
            target.SetPixel(x + sx, y + sy, source.GetPixel(sx, sy));
}

CExtBitmap Crop(const CExtBitmap& source, const Rect& rect)
{
    CExtBitmap out;
    // Parts of `rect` that fall outside `source` stay 0.
    out.Create(rect.width, rect.height, 0);
    for (int y = 0; y < rect.height; ++y)
        for (int x = 0; x < rect.width; ++x) {
            const int sx = rect.left + x;
            const int sy = rect.top + y;
            const bool inside = sx >= 0 && sy >= 0 && sx < source.m_nWidth && sy < source.m_nHeight;
            out.SetPixel(x, y, inside ? source.GetPixel(sx, sy) : 0);
        }
    return out;
}

} // namespace sim::paint
