/*
 * Enlarges pictures by first working out one Tap for every output column and one for every output
 * row, then blending the four source pixels that each pair of taps names. EnlargePicture sizes the
 * output to the floor of the enlarged size and hands the whole of it to EnlargeBlock, which clips
 * to the target and writes whole 32-bit pixels.
 */
#include "sim/desktop/PageScale.h"

#include "sim/desktop/PixelBlock.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sim {
namespace {

// Where device pixel d of a picture enlarged by a factor takes its colour from: the blend of
// pixels `from` and `to` with `weight` of the second (bilinear, pixel centres on pixel centres,
// edges clamped), or pixel `from` alone (sharp, weight 0).
struct Tap
{
    int from;
    int to;
    double weight;
};

std::vector<Tap> Taps(int first, int last, int pixels, double factor, bool sharp)
{
    std::vector<Tap> taps;
    for (int d = first; d < last; ++d) {
        // Maps the device pixel's centre into picture coordinates, centres on centres. With factor
        // 2 and d 3, u is 1.25: bilinear blends pixels 1 and 2 with weight 0.25, and sharp picks
        // floor(1.75) = 1. With d 0, u is -0.25 and both sides clamp to pixel 0.
        const double u = (d + 0.5) / factor - 0.5;
        if (sharp) {
            const int p = std::clamp(int(std::floor(u + 0.5)), 0, pixels - 1);
            taps.push_back({p, p, 0.0});
            continue;
        }
        const int p = int(std::floor(u));
        taps.push_back({std::clamp(p, 0, pixels - 1), std::clamp(p + 1, 0, pixels - 1), u - p});
    }
    return taps;
}

} // namespace

void EnlargeBlock(const CExtBitmap& from, double factor, bool sharp, int left, int top, int right, int bottom,
                  CExtBitmap& to, int toX, int toY)
{
    // Clips only against the target, so the first device pixel lands at target column 0 or later;
    // the source side needs no clipping because every tap is clamped.
    left = std::max({left, 0, -toX});
    top = std::max({top, 0, -toY});
    right = std::min(right, to.m_nWidth - toX);
    bottom = std::min(bottom, to.m_nHeight - toY);
    if (left >= right || top >= bottom) return;
    const std::vector<Tap> columns = Taps(left, right, from.m_nWidth, factor, sharp);
    const std::vector<Tap> rows = Taps(top, bottom, from.m_nHeight, factor, sharp);
    for (int y = top; y < bottom; ++y) {
        const Tap& row = rows[std::size_t(y - top)];
        const std::uint8_t* upper = RowOf(from, row.from);
        const std::uint8_t* lower = RowOf(from, row.to);
        std::uint8_t* out = RowOf(to, toY + y) + std::size_t(toX + left) * 4;
        const double fy = row.weight;
        for (const Tap& column : columns) {
            const double fx = column.weight;
            const std::size_t a = std::size_t(column.from) * 4, b = std::size_t(column.to) * 4;
            for (std::size_t c = 0; c < 3; ++c)
                out[c] = std::uint8_t(std::lround((1 - fx) * (1 - fy) * upper[a + c] + fx * (1 - fy) * upper[b + c] +
                                                  (1 - fx) * fy * lower[a + c] + fx * fy * lower[b + c]));
            // The fourth byte is written as 0 whatever the source held.
            out[3] = 0;
            out += 4;
        }
    }
}


CExtBitmap EnlargePicture(const CExtBitmap& from, double factor, bool sharp)
{
    CExtBitmap to;
    const int width = int(std::floor(from.m_nWidth * factor)), height = int(std::floor(from.m_nHeight * factor));
    to.Create(std::max(width, 1), std::max(height, 1), 0);
    EnlargeBlock(from, factor, sharp, 0, 0, width, height, to, 0, 0);
    return to;
}

} // namespace sim
