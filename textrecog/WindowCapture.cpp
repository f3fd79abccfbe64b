/*
 * Cuts rectangles out of a captured image and converts engine bitmaps to top-down, three-byte
 * PixelImage rows. CropBitmap accepts rectangles partly or wholly outside the source and fills the
 * outside with black or index 0. CaptureRect applies it to the capture's image.
 * LoadPictureResource loads an embedded picture through the engine bitmap and ToPixelImage.
 */
#include "textrecog/WindowCapture.h"

#include "engine/CExtBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Side length of an inclusive span, or 0 when it is empty or beyond any image.
int SpanLength(int from, int to)
{
    // Computed in 64 bits so extreme spans cannot overflow; a span such as INT_MIN to INT_MAX is
    // longer than any int and gives 0, an empty piece.
    const std::int64_t length = std::int64_t(to) - from + 1;
    return length > 0 && length <= 0x7FFFFFFF ? int(length) : 0;
}

} // namespace

PixelImage CropBitmap(const PixelImage& bitmap, int left, int top, int right, int bottom)
{
    const int width = SpanLength(left, right), height = SpanLength(top, bottom);
    if (!bitmap.IsPaletted()) {
        PixelImage piece(width, height);
        if (piece.IsEmpty()) return piece;
        // Only the part overlapping the source is copied; the rest stays black.
        const std::int64_t x0 = std::max<std::int64_t>(left, 0);
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(left) + width, bitmap.Width());
        const std::int64_t y0 = std::max<std::int64_t>(top, 0);
        const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(top) + height, bitmap.Height());
        for (std::int64_t y = y0; y < y1 && x0 < x1; ++y)
            std::memcpy(piece.Row(int(y - top)) + (x0 - left) * 3, bitmap.Row(int(y)) + x0 * 3,
                        std::size_t(x1 - x0) * 3);
        return piece;
    }
    // A paletted source is copied index by index; pixels outside it are set to 0.
    PixelImage piece = PixelImage::Paletted(width, height, bitmap.BitsPerPixel(), bitmap.Palette());
    for (int y = 0; y < piece.Height(); ++y)
        for (int x = 0; x < piece.Width(); ++x) {
            const std::int64_t sx = std::int64_t(left) + x, sy = std::int64_t(top) + y;
            if (sx < bitmap.Width() && sy < bitmap.Height() && sx >= 0 && sy >= 0)
                piece.SetIndex(x, y, bitmap.GetIndex(int(sx), int(sy)));
            else
                piece.SetPixel(x, y, 0);
        }
    return piece;
}

PixelImage CaptureRect(const WindowCapture& source, int left, int top, int right, int bottom)
{
    return CropBitmap(source.Image(), left, top, right, bottom);
}

std::pair<int, int> GetBitmapSize(const PixelImage& bitmap)
{
    return {bitmap.Width(), bitmap.Height()};
}

PixelImage LoadPictureResource(int id)
{
    CExtBitmap bitmap;
    bitmap.LoadFromResource(id);
    return ToPixelImage(bitmap);
}

PixelImage ToPixelImage(const CExtBitmap& bitmap)
{
    if (bitmap.IsEmpty() || bitmap.m_nWidth <= 0 || bitmap.m_nHeight <= 0) return PixelImage();
    PixelImage image(bitmap.m_nWidth, bitmap.m_nHeight);
    if (image.IsEmpty()) return image;
    // The engine image is bottom-up, four bytes a pixel: its top row is the last one.
    const std::size_t stride = std::size_t(bitmap.m_nWidth) * 4;
    for (int y = 0; y < image.Height(); ++y) {
        // Source rows are taken as exactly width * 4 bytes apart; the fourth byte of each pixel is
        // dropped.
        const std::uint8_t* src = bitmap.m_pBits + std::size_t(bitmap.m_nHeight - 1 - y) * stride;
        std::uint8_t* dst = image.Row(y);
        for (int x = 0; x < image.Width(); ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return image;
}
