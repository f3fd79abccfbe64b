#pragma once
// Row-at-a-time copies between pictures of the engine's 32-bit format, for the desktop's
// screen composition (the pixel-by-pixel helpers of the renderer are far too slow for it).
#include "engine/CExtBitmap.h"

#include <cstdint>

namespace sim {

// Row y of the picture, top row first.
inline std::uint8_t* RowOf(CExtBitmap& image, int y)
{
    return image.m_pBits +
           (std::size_t(image.m_nHeight) - 1 - std::size_t(y)) * std::size_t(image.m_nWidth) * 4;
}
inline const std::uint8_t* RowOf(const CExtBitmap& image, int y)
{
    return image.m_pBits +
           (std::size_t(image.m_nHeight) - 1 - std::size_t(y)) * std::size_t(image.m_nWidth) * 4;
}

// Copies the width x height block at (fromX, fromY) of `from` to (toX, toY) of `to`; whatever
// lies outside either picture is left out.
void CopyBlock(const CExtBitmap& from, int fromX, int fromY, CExtBitmap& to, int toX, int toY, int width,
               int height);

} // namespace sim
