#pragma once
// The page's frames as PNG bytes.
#include "engine/CExtBitmap.h"
#include "sim/render/ScreenPaint.h"

#include <string>

namespace sim {

// 8-bit RGB with only the IHDR, IDAT and IEND chunks: no gamma or colour-space chunk that a
// browser would colour-manage, so the page shows every pixel as drawn. Empty for an empty picture.
std::string EncodePng(const CExtBitmap& picture);
// The same for a part of the picture (which must lie inside it).
std::string EncodePng(const CExtBitmap& picture, const paint::Rect& part);

} // namespace sim
