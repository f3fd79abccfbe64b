#include "platform/wayland/portal/PortalPixels.h"

#include <cstring>

namespace {

// Where blue, green and red sit within a pixel's 4 bytes.
struct Offsets
{
    int b = 0, g = 0, r = 0;
};

bool OffsetsOf(PortalPixelLayout layout, Offsets& o)
{
    switch (layout) {
    case PortalPixelLayout::BGRx:
    case PortalPixelLayout::BGRA: o = {0, 1, 2}; return true;
    case PortalPixelLayout::RGBx:
    case PortalPixelLayout::RGBA: o = {2, 1, 0}; return true;
    case PortalPixelLayout::xRGB:
    case PortalPixelLayout::ARGB: o = {3, 2, 1}; return true;
    case PortalPixelLayout::xBGR:
    case PortalPixelLayout::ABGR: o = {1, 2, 3}; return true;
    case PortalPixelLayout::Unknown: break;
    }
    return false;
}

} // namespace

bool CopyFrameAsBgrx(const PortalFrameView& frame, const Rect& rect, std::uint8_t* dest,
                     std::ptrdiff_t stride)
{
    Offsets o;
    if (!frame.data || !OffsetsOf(frame.layout, o)) return false;
    if (rect.IsEmpty() || rect.left < 0 || rect.top < 0 || rect.right > frame.width ||
        rect.bottom > frame.height)
        return false;
    const auto width = static_cast<std::size_t>(rect.Width());
    const bool bgr = o.b == 0 && o.g == 1 && o.r == 2;
    for (int y = 0; y < rect.Height(); ++y) {
        const std::uint8_t* src = frame.data + (rect.top + y) * frame.stride + rect.left * 4;
        std::uint8_t* out = dest + y * stride;
        if (bgr) {
            // Already in order: one copy, then clear the fourth byte, which may hold alpha.
            std::memcpy(out, src, width * 4);
            for (std::size_t x = 0; x < width; ++x) out[x * 4 + 3] = 0;
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = src + x * 4;
            out[x * 4] = p[o.b];
            out[x * 4 + 1] = p[o.g];
            out[x * 4 + 2] = p[o.r];
            out[x * 4 + 3] = 0;
        }
    }
    return true;
}
