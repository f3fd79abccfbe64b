/*
 * Counts, binarises and searches colours in PixelImage, reading 24-bit rows directly as blue,
 * green and red bytes and sending paletted images through GetPixel. FindColor reads the global
 * MatchTolerance, so a MatchToleranceScope around one search sets it and puts 0 back.
 */
#include "textrecog/ImageOps.h"

#include <algorithm>

std::int32_t MatchTolerance = 0;

namespace {

// Each channel passes only when its difference lies within plus or minus tolerance, so a negative
// tolerance matches nothing.
bool NearBgr(const std::uint8_t* p, int b, int g, int r, int tolerance)
{
    const int db = p[0] - b, dg = p[1] - g, dr = p[2] - r;
    return db <= tolerance && -db <= tolerance && dg <= tolerance && -dg <= tolerance && dr <= tolerance &&
           -dr <= tolerance;
}

// A COLORREF holds red in its low byte and blue in bits 16 to 23; these match bytes p[2] and p[0]
// of a stored pixel.
int Blue(COLORREF c)
{
    return int(c >> 16 & 0xFF);
}
int Green(COLORREF c)
{
    return int(c >> 8 & 0xFF);
}
int Red(COLORREF c)
{
    return int(c & 0xFF);
}

} // namespace

int CountColor(const PixelImage& image, COLORREF color, int tolerance)
{
    int count = 0;
    // Paletted pixels go through the palette one at a time; 24-bit rows are walked byte by byte
    // with the colour split only once.
    if (image.IsPaletted()) {
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                count += IsNearColor(image.GetPixel(x, y), color, tolerance);
        return count;
    }
    const int b = Blue(color), g = Green(color), r = Red(color);
    for (int y = 0; y < image.Height(); ++y) {
        const std::uint8_t* p = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, p += 3)
            count += NearBgr(p, b, g, r, tolerance);
    }
    return count;
}

bool Binarise(const PixelImage& image, COLORREF keepColor, COLORREF otherColor, int tolerance,
              PixelImage& result)
{
    result = PixelImage(image.Width(), image.Height());
    if (image.IsEmpty() || result.IsEmpty()) {
        result = PixelImage();
        return false;
    }
    bool kept = false;
    for (int y = 0; y < image.Height(); ++y) {
        std::uint8_t* out = result.Row(y);
        // A null row pointer marks a paletted input and sends each of its pixels through GetPixel.
        const std::uint8_t* in = image.IsPaletted() ? nullptr : image.Row(y);
        for (int x = 0; x < image.Width(); ++x, out += 3) {
            const bool near = in ? NearBgr(in + std::size_t(x) * 3, Blue(keepColor), Green(keepColor),
                                           Red(keepColor), tolerance)
                                 : IsNearColor(image.GetPixel(x, y), keepColor, tolerance);
            const COLORREF c = near ? keepColor : otherColor;
            kept |= near;
            out[0] = std::uint8_t(Blue(c));
            out[1] = std::uint8_t(Green(c));
            out[2] = std::uint8_t(Red(c));
        }
    }
    return kept;
}

bool FindColor(const PixelImage& image, COLORREF color, int left, int top, int right, int bottom,
               bool fromBottom, ImagePoint& point)
{
    const int width = image.Width(), height = image.Height();
    if (left >= width || top >= height) return false;
    // Callers never pass negative edges; reading before the image would be the only harm.
    const int x0 = std::max(left, 0), y0 = std::max(top, 0);
    const int x1 = std::min(right, width), y1 = std::min(bottom, height);
    point = {-1, -1};
    // Paletted images are always matched exactly, whatever MatchTolerance holds.
    const int tolerance = image.IsPaletted() ? 0 : MatchTolerance;
    for (int i = 0; i < y1 - y0; ++i) {
        // From the bottom, i = 0 reads row y1 - 1: with top 10 and bottom 20, rows 19 down to 10.
        const int y = fromBottom ? y1 - 1 - i : y0 + i;
        for (int x = x0; x < x1; ++x) {
            if (IsNearColor(image.GetPixel(x, y), color, tolerance)) {
                point = {x, y};
                return true;
            }
        }
    }
    return false;
}
