#pragma once
// Drawing primitives of the reference game: shapes filled with 4 x 4 samples a pixel and
// blended in integers, so every picture is the same on every build.
#include "engine/CExtBitmap.h"

#include <functional>

namespace sim {

constexpr COLORREF Rgb(int r, int g, int b)
{
    return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}
constexpr int Red(COLORREF c)
{
    return int(c & 0xFF);
}
constexpr int Green(COLORREF c)
{
    return int(c >> 8 & 0xFF);
}
constexpr int Blue(COLORREF c)
{
    return int(c >> 16 & 0xFF);
}

// a + (b - a) * num / den per channel, rounded.
COLORREF Mix(COLORREF a, COLORREF b, int num, int den);
// Each channel times percent / 100, rounded and clamped.
COLORREF Scale(COLORREF c, int percent);

// Tells whether a point (pixel coordinates; pixel (x, y) covers [x, x + 1) x [y, y + 1)) lies
// inside a shape.
using Inside = std::function<bool(double x, double y)>;
// Colour of the shape at a pixel.
using Paint = std::function<COLORREF(int x, int y)>;

struct Box
{
    int left, top, right, bottom; // right and bottom exclusive
};

// Blends the shape into `image` over the pixels of `box`, each pixel by the share of its 16
// samples that lie inside.
void FillShape(CExtBitmap& image, Box box, const Inside& inside, const Paint& paint);
void FillShape(CExtBitmap& image, Box box, const Inside& inside, COLORREF color);
// Sets the pixels whose centre lies inside: hard edges, for parts that must stay crisp.
void FillShapeHard(CExtBitmap& image, Box box, const Inside& inside, COLORREF color);

void FillRect(CExtBitmap& image, Box box, COLORREF color);
// Copies a width x height block; pixels outside `from` read black, outside `to` are dropped.
void CopyRect(const CExtBitmap& from, int fromX, int fromY, CExtBitmap& to, int toX, int toY, int width,
              int height);
void FillRoundRect(CExtBitmap& image, double left, double top, double right, double bottom, double radius,
                   COLORREF color);
void FillEllipse(CExtBitmap& image, double cx, double cy, double rx, double ry, COLORREF color);
// A round-ended line of the given thickness.
void DrawLine(CExtBitmap& image, double x0, double y0, double x1, double y1, double width, COLORREF color);

// Shape tests the fills above share.
bool InRoundRect(double x, double y, double left, double top, double right, double bottom, double radius);
bool InEllipse(double x, double y, double cx, double cy, double rx, double ry);
double SegmentDistance(double x, double y, double x0, double y0, double x1, double y1);

} // namespace sim
