/*
 * Draws into a grid of float colors, with r, g and b on a 0–255 scale and alpha on 0–1, not
 * premultiplied. Shapes are given as Inside predicates tested at points. Fill samples each pixel
 * on a 4×4 grid and blends the paint with Over, taking the share of samples inside as coverage,
 * which smooths edges. Bytes turns the grid into 8-bit channels. Reads outside the image give
 * transparent black; writes outside are ignored.
 */
#include "art/ArtImage.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

// 16 samples per pixel, so coverage moves in steps of 1/16.
constexpr int kSamples = 4; // per axis

// Non-premultiplied `src` with coverage `share` over `dst`.
Color Over(const Color& dst, const Color& src, float share)
{
    // Alpha is weighted by coverage, and colors are averaged by sa and da. Example: an opaque
    // source with 8 of 16 samples inside, over an opaque pixel, gives sa 0.5, da 0.5, a 1, and a
    // color halfway between.
    const float sa = src.a * share;
    // No coverage leaves dst as it is; this also avoids dividing by zero when dst is transparent.
    if (sa <= 0) return dst;
    const float da = dst.a * (1 - sa);
    const float a = sa + da;
    return {(src.r * sa + dst.r * da) / a, (src.g * sa + dst.g * da) / a, (src.b * sa + dst.b * da) / a, a};
}

std::uint8_t Channel(float v)
{
    // Clamps, then rounds to nearest: 254.6 gives 255 and -3 gives 0.
    return std::uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

} // namespace

Color Mix(const Color& a, const Color& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

ArtImage::ArtImage(int width, int height, Color fill)
    : m_nWidth(width), m_nHeight(height), m_pixels(std::size_t(width) * std::size_t(height), fill)
{
}

Color ArtImage::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return {0, 0, 0, 0};
    return m_pixels[std::size_t(y) * std::size_t(m_nWidth) + std::size_t(x)];
}

void ArtImage::Set(int x, int y, const Color& color)
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
    m_pixels[std::size_t(y) * std::size_t(m_nWidth) + std::size_t(x)] = color;
}

void ArtImage::Fill(int left, int top, int right, int bottom, const Inside& inside, const Paint& paint)
{
    // The box is clipped to the image; right and bottom are exclusive.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_nWidth);
    bottom = std::min(bottom, m_nHeight);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            int hits = 0;
            for (int j = 0; j < kSamples; ++j)
                for (int i = 0; i < kSamples; ++i)
                    if (inside(float(x) + (float(i) + 0.5f) / kSamples,
                               float(y) + (float(j) + 0.5f) / kSamples))
                        ++hits;
            if (hits == 0) continue;
            Set(x, y, Over(At(x, y), paint(x, y), float(hits) / (kSamples * kSamples)));
        }
}

void ArtImage::Fill(int left, int top, int right, int bottom, const Inside& inside, const Color& color)
{
    Fill(left, top, right, bottom, inside, [&color](int, int) { return color; });
}

void ArtImage::FillRect(int left, int top, int width, int height, const Color& color)
{
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight) Set(x, y, Over(At(x, y), color, 1));
}

void ArtImage::Draw(const ArtImage& source, int x, int y)
{
    for (int sy = 0; sy < source.Height(); ++sy)
        for (int sx = 0; sx < source.Width(); ++sx) {
            const int tx = x + sx, ty = y + sy;
            if (tx >= 0 && ty >= 0 && tx < m_nWidth && ty < m_nHeight)
                Set(tx, ty, Over(At(tx, ty), source.At(sx, sy), 1));
        }
}

std::vector<std::uint8_t> ArtImage::Bytes(int channels) const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(m_pixels.size() * std::size_t(channels));
    for (const Color& c : m_pixels) {
        bytes.push_back(Channel(c.r));
        bytes.push_back(Channel(c.g));
        bytes.push_back(Channel(c.b));
        // A channel count of 4 adds alpha scaled to 0–255; any other count gives RGB only.
        if (channels == 4) bytes.push_back(Channel(c.a * 255));
    }
    return bytes;
}

bool InRoundRect(float x, float y, float left, float top, float right, float bottom, float radius)
{
    // The point is tested against its nearest spot in the box shrunk by radius, so only the
    // corners are rounded. Example: box 0..10 with radius 2 and point (0.5, 0.5) gives nearest
    // spot (2, 2) and distance² 4.5 > 4, so the point is outside.
    if (x < left || x >= right || y < top || y >= bottom) return false;
    const float cx = std::clamp(x, left + radius, right - radius);
    const float cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

bool InEllipse(float x, float y, float cx, float cy, float rx, float ry)
{
    // Scaling by rx and ry makes the ellipse the unit circle; points on the edge count as inside.
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

float SegmentDistance(float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    // t is the projection onto the segment's line, clamped to the ends; a zero-length segment
    // measures from x0, y0.
    float t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float px = x0 + t * dx - x, py = y0 + t * dy - y;
    return std::sqrt(px * px + py * py);
}

bool InTriangle(float x, float y, float ax, float ay, float bx, float by, float cx, float cy)
{
    const auto side = [&](float x0, float y0, float x1, float y1) {
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    // Each value is the point's side of one edge. The point is inside, or on an edge, when no two
    // signs disagree, whichever way the corners wind.
    const float d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

} // namespace art
