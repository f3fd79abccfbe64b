#pragma once
// Frame layouts a ScreenCast stream may deliver and their conversion to BGRx. Pure code: no
// PipeWire header, so the conversion is tested without a stream.
#include "platform/Desktop.h"

#include <cstddef>
#include <cstdint>

// Byte order in memory, 4 bytes a pixel (the names PipeWire's SPA_VIDEO_FORMAT_* use).
enum class PortalPixelLayout { Unknown, BGRx, BGRA, RGBx, RGBA, xRGB, ARGB, xBGR, ABGR };

// A frame as the stream holds it: `width` x `height` pixels, row y at data + y * stride.
struct PortalFrameView
{
    const std::uint8_t* data = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
    PortalPixelLayout layout = PortalPixelLayout::Unknown;
};

// Copies `rect` of the frame to dest as BGRx (the fourth byte 0), row y at dest + y * stride.
// False, with nothing written, for an unknown layout or a rectangle not inside the frame.
bool CopyFrameAsBgrx(const PortalFrameView& frame, const Rect& rect, std::uint8_t* dest,
                     std::ptrdiff_t stride);
