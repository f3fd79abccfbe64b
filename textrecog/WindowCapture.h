#pragma once
// The window capture and the helpers that cut pieces out of it. The capture is taken once per
// cycle; every region the game search looks at is cut from it, never read from the screen again.
#include "textrecog/PixelImage.h"

#include <utility>

class CExtBitmap;

// The last copy of the game window: (0, 0) is the window's outer top-left corner.
class WindowCapture
{
public:
    const PixelImage& Image() const { return m_image; }
    PixelImage& Image() { return m_image; } // for a capture filled in part by part
    // Replaces the previous capture, which is released first.
    void Set(PixelImage image) { m_image = std::move(image); }
    void Clear() { m_image = PixelImage(); }
    bool IsEmpty() const { return m_image.IsEmpty(); }

private:
    PixelImage m_image;
};

// A new image of (right - left + 1) x (bottom - top + 1) pixels holding that piece of `bitmap`,
// in the same format (a paletted image keeps its palette). Pixels outside `bitmap` read black
// (palette entry 0 when black is not in the palette). Empty when the size is not positive.
PixelImage CropBitmap(const PixelImage& bitmap, int left, int top, int right, int bottom);

// The inclusive rectangle cut from the last window capture.
PixelImage CaptureRect(const WindowCapture& source, int left, int top, int right, int bottom);

// (width, height).
std::pair<int, int> GetBitmapSize(const PixelImage& bitmap);

// The embedded picture with this bitmap id as a 24-bit image; empty when there is none.
PixelImage LoadPictureResource(int id);

// A 24-bit copy of a 32-bit engine image; empty for an empty one.
PixelImage ToPixelImage(const CExtBitmap& bitmap);
