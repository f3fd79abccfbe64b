/*
 * Builds the panel's small icons as bitmaps whose pure white is the transparent key. Paint turns
 * an inside test into an outlined body that darkens downward and has a light spot; DrawBodyIcon
 * and DrawStalkIcon choose the test and the colour. A colour of 0 from BodyColor marks an unknown
 * colour number, so those two return an empty bitmap for it. The eye and the arrow are set pixel
 * by pixel.
 */
#include "sim/render/PanelArt.h"

#include "sim/render/ScreenPaint.h"

#include <functional>

namespace sim {
namespace {

using paint::Rgb;

constexpr COLORREF kKey = 0x00FFFFFF;
constexpr COLORREF kEye = Rgb(34, 26, 44);

// The panel's own palette, separate from the piece art's; 0 means the colour number was not 1 to
// 3.
COLORREF BodyColor(int color)
{
    switch (color) {
    case 1:
        return Rgb(226, 72, 72);
    case 2:
        return Rgb(64, 124, 226);
    case 3:
        return Rgb(244, 196, 48);
    default:
        return 0;
    }
}

// The r * r + r threshold rounds the disc out by about half a pixel: with r = 2, the offset (2, 1)
// gives 5 <= 6 and counts, while (2, 2) gives 8 and does not.
bool InDisc(int x, int y, int cx, int cy, int r)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r + r;
}

// Fills the pixels `inside` accepts: outline where a 4-neighbour lies outside, a soft light
// spot up and left, the body colour elsewhere.
CExtBitmap Paint(int width, int height, COLORREF color, const std::function<bool(int, int)>& inside, int lx,
                 int ly)
{
    CExtBitmap icon;
    icon.Create(width, height, kKey);
    const COLORREF outline = paint::Mix(color, 0, 2, 5);
    const COLORREF light = paint::Mix(color, Rgb(255, 255, 240), 1, 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!inside(x, y)) continue;
            // Every inside test checks its own bounds, so neighbours beyond the bitmap count as
            // outside and body pixels on the bitmap's border become outline.
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            // The body colour is mixed towards a darker shade in proportion to the row, so it
            // darkens from top to bottom.
            COLORREF c = paint::Mix(color, paint::Mix(color, 0, 1, 4), y, height);
            if (InDisc(x, y, lx, ly, 2)) c = light;
            icon.SetPixel(x, y, edge ? outline : c);
        }
    return icon;
}

} // namespace

CExtBitmap DrawBodyIcon(int shape, int color)
{
    const COLORREF c = BodyColor(color);
    if (c == 0) return {};
    switch (shape) {
    case 1: // a drop: round below, pointed on top
        return Paint(
            20, 25, c,
            [](int x, int y) {
                if (x < 0 || y < 0 || x >= 20 || y >= 25) return false;
                if (InDisc(x, y, 10, 15, 9)) return true;
                // Above the disc the point widens with depth: the half-width |x - 10| may reach
                // (18y - 10) / 30, so row 1 keeps only column 10 and row 14 spans columns 2 to 18.
                return y < 15 && 2 * (x > 10 ? x - 10 : 10 - x) * 15 <= 18 * y - 10;
            },
            7, 13);
    case 2: // round, with a little tail curling down to the right
        return Paint(
            20, 25, c,
            [](int x, int y) {
                if (x < 0 || y < 0 || x >= 20 || y >= 25) return false;
                if (InDisc(x, y, 9, 11, 9)) return true;
                // The tail is a diagonal band four pixels wide, for example columns 15 to 18 on
                // row 20.
                return y >= 18 && y <= 23 && x >= y - 5 && x <= y - 2;
            },
            6, 7);
    case 3: // round shoulders and two feet with an arch between them
        return Paint(
            18, 24, c,
            [](int x, int y) {
                if (x < 1 || y < 2 || x >= 17 || y >= 24) return false;
                // Pixels outside the discs at (7, 8) and (10, 8) are cut from the top corners,
                // giving round shoulders.
                if (y < 8 && x < 7 && !InDisc(x, y, 7, 8, 6)) return false;
                if (y < 8 && x > 10 && !InDisc(x, y, 10, 8, 6)) return false;
                // Doubled coordinates keep the arch's centre (8.5, 24) in integers, and 64 is
                // radius 4 squared in half-pixels, so (8, 22) gives 1 + 16 and lies in the arch.
                const int dx2 = 2 * x - 17;
                const int dy2 = 2 * (24 - y);
                return dx2 * dx2 + dy2 * dy2 > 64;
            },
            6, 7);
    default:
        return {};
    }
}

CExtBitmap DrawEyeIcon()
{
    CExtBitmap eye;
    eye.Create(3, 2, kEye);
    // Clearing the two top corners to the key rounds the eye and leaves its top-left pixel
    // transparent.
    eye.SetPixel(0, 0, kKey);
    eye.SetPixel(2, 0, kKey);
    return eye;
}

CExtBitmap DrawStalkIcon(int color)
{
    const COLORREF c = BodyColor(color);
    if (c == 0) return {};
    return Paint(
        5, 5, c, [](int x, int y) { return x >= 0 && y >= 0 && x < 5 && y < 5 && InDisc(x, y, 2, 2, 2); }, 1,
        1);
}

CExtBitmap DrawHintArrow()
{
    CExtBitmap arrow;
    arrow.Create(23, 23, kKey);
    const COLORREF fill = Rgb(48, 120, 236);
    const COLORREF rim = Rgb(20, 58, 150);
    const COLORREF shine = Rgb(150, 196, 255);
    // Rows 2..20: the triangle narrows from 21 pixels to a point.
    for (int y = 2; y <= 20; ++y) {
        // Integer division sets the half-width: row 2 gives 10 (columns 1 to 21) and row 20 gives
        // 0, the tip.
        const int half = (20 - y) * 10 / 18;
        for (int x = 11 - half; x <= 11 + half; ++x) {
            const bool edge = y == 2 || x == 11 - half || x == 11 + half;
            // A lighter band on rows 3 to 5, two pixels inside the rim.
            const bool inner = !edge && y <= 5 && x >= 11 - half + 2 && x <= 11 + half - 2;
            arrow.SetPixel(x, y, edge ? rim : inner ? shine : fill);
        }
    }
    return arrow;
}

} // namespace sim
