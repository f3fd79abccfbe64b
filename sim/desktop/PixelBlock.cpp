/*
 * Copies a rectangle of pixels between two bitmaps one row at a time with memcpy, after clipping
 * it to both.
 */
#include "sim/desktop/PixelBlock.h"

#include <algorithm>
#include <cstring>

namespace sim {

void CopyBlock(const CExtBitmap& from, int fromX, int fromY, CExtBitmap& to, int toX, int toY, int width,
               int height)
{
    // Clip the block against both pictures, moving both corners together.
    const auto clip = [&](int& a, int& b, int& size, int limitA, int limitB) {
        // skip is how far either corner lies left of 0. For example, fromX -3 and toX 5 move both
        // corners by 3 and take 3 off the size.
        const int skip = std::max({0, -a, -b});
        a += skip;
        b += skip;
        size = std::min({size - skip, limitA - a, limitB - b});
    };
    clip(fromX, toX, width, from.m_nWidth, to.m_nWidth);
    clip(fromY, toY, height, from.m_nHeight, to.m_nHeight);
    if (width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y)
        std::memcpy(RowOf(to, toY + y) + std::size_t(toX) * 4,
                    RowOf(from, fromY + y) + std::size_t(fromX) * 4, std::size_t(width) * 4);
}

} // namespace sim
