/*
 * Implements the drawing primitives: integer colour arithmetic on the three packed channels,
 * anti-aliased fills, hard-edged and rectangle fills, a clipped copy, and the shape tests. The
 * anti-aliased fills test 4 x 4 sample points inside each pixel of a clipped box and blend by the
 * covered share. FillRoundRect, FillEllipse and DrawLine each wrap InRoundRect, InEllipse or
 * SegmentDistance in an Inside test and hand it to FillShape. Only the tests themselves use
 * doubles; every colour result is computed in integers.
 */
#include "sim/render/Raster.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// Each pixel is judged on 16 points, so coverage runs from 0 to 16.
constexpr int kSamples = 4; // per axis

int MixChannel(int a, int b, int num, int den)
{
    // Adding den / 2 rounds half up. For example, a = 0, b = 255, num = 1 and den = 3 give v =
    // 255, and (255 + 1) / 3 = 85.
    const int v = a * den + (b - a) * num;
    return (v + den / 2) / den;
}

} // namespace

COLORREF Mix(COLORREF a, COLORREF b, int num, int den)
{
    return Rgb(MixChannel(Red(a), Red(b), num, den), MixChannel(Green(a), Green(b), num, den),
               MixChannel(Blue(a), Blue(b), num, den));
}

COLORREF Scale(COLORREF c, int percent)
{
    // For example, a channel of 200 at 150 percent gives (30000 + 50) / 100 = 300, which is
    // clamped to 255.
    auto channel = [percent](int v) { return std::clamp((v * percent + 50) / 100, 0, 255); };
    return Rgb(channel(Red(c)), channel(Green(c)), channel(Blue(c)));
}

void FillShape(CExtBitmap& image, Box box, const Inside& inside, const Paint& paint)
{
    // The box is clipped to the image first, so the sampling loops only touch pixels that exist.
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, image.m_nWidth);
    box.bottom = std::min(box.bottom, image.m_nHeight);
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++covered;
            // Untouched pixels keep their colour and never call paint. A fully covered pixel gets
            // exactly the paint colour, since Mix with num equal to den returns b.
            if (covered == 0) continue;
            image.SetPixel(x, y, Mix(image.GetPixel(x, y), paint(x, y), covered, kSamples * kSamples));
        }
}

void FillShape(CExtBitmap& image, Box box, const Inside& inside, COLORREF color)
{
    FillShape(image, box, inside, [color](int, int) { return color; });
}

// Uses one sample at the pixel centre and overwrites instead of blending, so no partial colours
// appear along the edge.
void FillShapeHard(CExtBitmap& image, Box box, const Inside& inside, COLORREF color)
{
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, image.m_nHeight); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, image.m_nWidth); ++x)
            if (inside(x + 0.5, y + 0.5)) image.SetPixel(x, y, color);
}

void CopyRect(const CExtBitmap& from, int fromX, int fromY, CExtBitmap& to, int toX, int toY, int width,
              int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int fx = fromX + x, fy = fromY + y;
            // Only the source is bounds-checked here. Destination coordinates go to SetPixel as
            // they are.
            const bool inside = fx >= 0 && fy >= 0 && fx < from.m_nWidth && fy < from.m_nHeight;
            to.SetPixel(toX + x, toY + y, inside ? from.GetPixel(fx, fy) : 0);
        }
}

void FillRect(CExtBitmap& image, Box box, COLORREF color)
{
    for (int y = std::max(box.top, 0); y < std::min(box.bottom, image.m_nHeight); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, image.m_nWidth); ++x)
            image.SetPixel(x, y, color);
}

// The point is clamped into the rectangle shrunk by the radius, and it counts as inside when it
// lies within the radius of that clamped point. For example, with a rectangle from 0 to 10 and
// radius 2, the point (0.5, 0.5) clamps to (2, 2) and has squared distance 4.5 > 4, so it is
// outside the corner.
bool InRoundRect(double x, double y, double left, double top, double right, double bottom, double radius)
{
    if (x < left || x > right || y < top || y > bottom) return false;
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    const double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1)
{
    const double vx = x1 - x0, vy = y1 - y0;
    const double length2 = vx * vx + vy * vy;
    // Projects the point onto the segment. A zero-length segment measures to (x0, y0).
    double t = length2 > 0 ? ((x - x0) * vx + (y - y0) * vy) / length2 : 0.0;
    // Clamping t to 0..1 makes points past either end measure to that endpoint, which gives lines
    // their round caps.
    t = std::clamp(t, 0.0, 1.0);
    const double dx = x - (x0 + t * vx), dy = y - (y0 + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

namespace {

// Grows the shape's bounds by one whole pixel on every side, so all edge pixels a fill can partly
// cover are inside the box.
Box Around(double left, double top, double right, double bottom)
{
    return {int(std::floor(left)) - 1, int(std::floor(top)) - 1, int(std::ceil(right)) + 1,
            int(std::ceil(bottom)) + 1};
}

} // namespace

void FillRoundRect(CExtBitmap& image, double left, double top, double right, double bottom, double radius,
                   COLORREF color)
{
    // Whole pixels of the straight parts are set directly; only the rim is sampled.
    const int l = int(std::ceil(left)), r = int(std::floor(right));
    const int t = int(std::ceil(top)), b = int(std::floor(bottom));
    const int c = int(std::ceil(radius));
    // Together the two solid rectangles form a cross: one spans the full height between the corner
    // columns and one spans the full width between the corner rows.
    FillRect(image, {l + c, t, r - c, b}, color);
    FillRect(image, {l, t + c, r, b - c}, color);
    const int outerLeft = int(std::floor(left)) - 1, outerTop = int(std::floor(top)) - 1;
    const int outerRight = int(std::ceil(right)) + 1, outerBottom = int(std::ceil(bottom)) + 1;
    const Inside inside = [=](double x, double y) {
        return InRoundRect(x, y, left, top, right, bottom, radius);
    };
    // These eight boxes are the four corners, the top and bottom strips, and the left and right
    // strips. They cover the ring between the solid cross and the outer bounds without overlapping
    // each other or the cross, so no partly covered pixel is blended twice.
    for (const Box& rim : {Box{outerLeft, outerTop, l + c, t + c}, Box{l + c, outerTop, r - c, t},
                           Box{r - c, outerTop, outerRight, t + c}, Box{outerLeft, t + c, l, b - c},
                           Box{r, t + c, outerRight, b - c}, Box{outerLeft, b - c, l + c, outerBottom},
                           Box{l + c, b, r - c, outerBottom}, Box{r - c, b - c, outerRight, outerBottom}})
        FillShape(image, rim, inside, color);
}

void FillEllipse(CExtBitmap& image, double cx, double cy, double rx, double ry, COLORREF color)
{
    FillShape(
        image, Around(cx - rx, cy - ry, cx + rx, cy + ry),
        [=](double x, double y) { return InEllipse(x, y, cx, cy, rx, ry); }, color);
}

void DrawLine(CExtBitmap& image, double x0, double y0, double x1, double y1, double width, COLORREF color)
{
    // Counting a sample inside when it lies within half the width of the segment gives a band of
    // that thickness with round ends.
    const double r = width / 2;
    FillShape(
        image, Around(std::min(x0, x1) - r, std::min(y0, y1) - r, std::max(x0, x1) + r, std::max(y0, y1) + r),
        [=](double x, double y) { return SegmentDistance(x, y, x0, y0, x1, y1) <= r; }, color);
}

} // namespace sim
