#include "textrecog/RegionOps.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Pixels outside the capture read black (as in the cut); these helpers answer for a region
// that reaches past the right or bottom edge without cutting it.
bool NearBlack(COLORREF color, int tolerance)
{
    return IsNearColor(0, color, tolerance);
}

// The plain comparison of one candidate whose rectangle leaves the capture.
bool MatchesWithBlackOutside(const PixelImage& image, const PixelImage& needle, int x, int y, int tolerance)
{
    for (int r = 0; r < needle.Height(); ++r)
        for (int c = 0; c < needle.Width(); ++c)
            if (!IsNearColor(image.GetPixel(x + c, y + r), needle.GetPixel(c, r), tolerance)) return false;
    return true;
}

} // namespace

int CountColorInRegion(const WindowCapture& source, COLORREF color, int left, int top, int right, int bottom,
                       int tolerance)
{
    const PixelImage& image = source.Image();
    const std::int64_t width = std::int64_t(right) - left + 1, height = std::int64_t(bottom) - top + 1;
    // Paletted captures, and rectangles the cut would refuse, go the way of the cut.
    constexpr std::int64_t kMaxPixels = 8192LL * 8192LL;
    if (image.IsPaletted() || width <= 0 || height <= 0 || width * height > kMaxPixels)
        return CountColor(CaptureRect(source, left, top, right, bottom), color, tolerance);
    // The part inside the capture is counted in place; the rest is black.
    const int x0 = int(std::max<std::int64_t>(left, 0)), y0 = int(std::max<std::int64_t>(top, 0));
    const int x1 = int(std::min<std::int64_t>(right, image.Width() - 1)),
              y1 = int(std::min<std::int64_t>(bottom, image.Height() - 1));
    std::int64_t inside = 0;
    int count = 0;
    if (x0 <= x1 && y0 <= y1) {
        inside = std::int64_t(x1 - x0 + 1) * (y1 - y0 + 1);
        const int b = int(color >> 16 & 0xFF), g = int(color >> 8 & 0xFF), r = int(color & 0xFF);
        for (int y = y0; y <= y1; ++y) {
            const std::uint8_t* p = image.Row(y) + std::size_t(x0) * 3;
            for (int x = x0; x <= x1; ++x, p += 3)
                count += std::abs(p[0] - b) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                         std::abs(p[2] - r) <= tolerance;
        }
    }
    if (NearBlack(color, tolerance)) count += int(width * height - inside);
    return count;
}

bool FindTemplateInRegion(const WindowCapture& source, const PixelImage& needle, int left, int top, int right,
                          int bottom, ImagePoint& centre)
{
    // A region inside the capture is searched in place; so is one reaching past the right or
    // bottom edge (the game-window search's regions end one past them): its candidates that
    // stay inside are searched in place, the few that leave it compared one by one, black
    // outside as in the cut. Anything else is cut, so that its outside reads black.
    const PixelImage& image = source.Image();
    const int w = image.Width(), h = image.Height();
    if (left >= 0 && top >= 0 && left <= right && top <= bottom && right < w && bottom < h)
        return FindTemplateInRect(image, needle, left, top, right, bottom, centre);
    const bool plainColors = !image.IsPaletted() && !needle.IsPaletted() && MatchTolerance >= 0;
    if (plainColors && !needle.IsEmpty() && left >= 0 && top >= 0 && left < w && top < h && right >= left &&
        bottom >= top && right - w < needle.Width() && bottom - h < needle.Height()) {
        const int nw = needle.Width(), nh = needle.Height();
        // Candidates (top-left corners) of the whole region, and those that stay inside.
        const int lastX = right - nw + 1, lastY = bottom - nh + 1;
        if (lastX < left || lastY < top) return false;
        const int insideX = std::min(lastX, w - nw), insideY = std::min(lastY, h - nh);
        ImagePoint found{0, 0};
        bool have = false;
        if (insideX >= left && insideY >= top) {
            ImagePoint c;
            if (FindTemplateInRect(image, needle, left, top, insideX + nw - 1, insideY + nh - 1, c)) {
                found = {c.x - nw / 2, c.y - nh / 2};
                have = true;
            }
        }
        // The candidates that leave the capture, in raster order, up to the row of the first
        // inside one (on that row they all lie right of it).
        for (int y = top; y <= lastY && (!have || y < found.y); ++y)
            for (int x = y > insideY ? left : std::max(left, insideX + 1); x <= lastX; ++x)
                if (MatchesWithBlackOutside(image, needle, x, y, MatchTolerance)) {
                    centre = {x + nw / 2, y + nh / 2};
                    return true;
                }
        if (have) centre = {found.x + nw / 2, found.y + nh / 2};
        return have;
    }
    ImagePoint found;
    if (!FindTemplate(CaptureRect(source, left, top, right, bottom), needle, found)) return false;
    centre = {found.x + left, found.y + top};
    return true;
}

bool FindResourceTemplate(const WindowCapture& source, int bitmapId, int left, int top, int right, int bottom,
                          ImagePoint& centre)
{
    // Each picture is decoded once (an id without one is never kept).
    static std::mutex lock;
    static std::map<int, std::shared_ptr<const PixelImage>> pictures;
    std::shared_ptr<const PixelImage> picture;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (const auto it = pictures.find(bitmapId); it != pictures.end()) picture = it->second;
    }
    if (!picture) {
        picture = std::make_shared<const PixelImage>(LoadPictureResource(bitmapId));
        if (picture->IsEmpty()) return false;
        const std::lock_guard<std::mutex> guard(lock);
        pictures.emplace(bitmapId, picture);
    }
    return FindTemplateInRegion(source, *picture, left, top, right, bottom, centre);
}
