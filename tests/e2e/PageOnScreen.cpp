/*
 * Captures the screen as top-down COLORREF pixels and finds a rendered page in it. FindPage first
 * scans candidate origins for an exact 24 x 24 block around the game frame's badge, which fixes
 * where the page sits on the screen. It then compares every page pixel from that origin and counts
 * the differences outside the ignored rectangle.
 */
#include "tests/e2e/PageOnScreen.h"

#include <algorithm>

CExtBitmap ScreenShot::ToBitmap() const
{
    CExtBitmap bitmap;
    bitmap.SetPixelsTopDown(width, height, pixels);
    return bitmap;
}

ScreenShot CaptureScreen(Desktop& desktop)
{
    ScreenShot shot;
    const Point size = desktop.ScreenSize();
    // Capture writes 4 bytes per pixel in blue, green, red, unused order, with rows size.x * 4
    // bytes apart.
    std::vector<std::uint8_t> bgrx(std::size_t(size.x) * size.y * 4);
    // On failure the shot stays empty, with width and height 0.
    if (size.x <= 0 || size.y <= 0 || !desktop.Capture({0, 0, size.x, size.y}, bgrx.data(), size.x * 4))
        return shot;
    shot.width = size.x;
    shot.height = size.y;
    shot.pixels.resize(std::size_t(size.x) * size.y);
    for (std::size_t i = 0; i < shot.pixels.size(); ++i)
        shot.pixels[i] =
            COLORREF(bgrx[i * 4 + 2]) | COLORREF(bgrx[i * 4 + 1]) << 8 | COLORREF(bgrx[i * 4]) << 16;
    return shot;
}

PageMatch FindPage(const ScreenShot& shot, const CExtBitmap& page, const sim::PageLayout& layout,
                   const Rect& searchIn, const Rect& ignore)
{
    PageMatch match;
    const auto [width, height] = page.GetSize();
    // A 24 x 24 block around the badge of the game's frame: drawn once on the page.
    constexpr int kProbe = 24;
    // The probe block is centred on the anchor, 117, 429 from the layout's origin, in page
    // coordinates.
    const int probeX = layout.originX + 117 - kProbe / 2, probeY = layout.originY + 429 - kProbe / 2;
    const int left = std::max(searchIn.left, 0), top = std::max(searchIn.top, 0);
    // Origins stop where the whole page still fits on the screen: with a 1920-wide shot and a
    // 1280-wide page, x goes no further than 640.
    const int right = std::min(searchIn.right, shot.width - width + 1);
    const int bottom = std::min(searchIn.bottom, shot.height - height + 1);
    // The first origin in row order whose probe matches wins, and both loops stop there.
    for (int y = top; y < bottom && !match.found; ++y)
        for (int x = left; x < right && !match.found; ++x) {
            bool same = true;
            for (int py = 0; py < kProbe && same; ++py)
                for (int px = 0; px < kProbe && same; ++px)
                    same =
                        shot.At(x + probeX + px, y + probeY + py) == page.GetPixel(probeX + px, probeY + py);
            if (same) {
                match.found = true;
                match.origin = {x, y};
            }
        }
    if (!match.found) return match;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!ignore.Contains({x, y}) &&
                shot.At(match.origin.x + x, match.origin.y + y) != page.GetPixel(x, y))
                ++match.differing;
    return match;
}
