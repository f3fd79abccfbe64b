/*
 * Builds and addresses PixelImage storage: bottom-up rows padded to four bytes, plus a palette for
 * 1-, 4- or 8-bit images. A non-positive or oversized size, or a failed allocation, gives an empty
 * image, so callers test IsEmpty. Row flips y, colours are packed as 0x00BBGGRR, and paletted
 * pixels are bit fields handled by GetIndex and SetIndex.
 */
#include "textrecog/PixelImage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Larger than any screen: a guard against sizes that only a corrupt input can ask for.
constexpr std::int64_t kMaxPixels = 8192LL * 8192LL;

bool SizeAcceptable(int width, int height)
{
    // The product is computed in 64 bits so that two large ints cannot overflow before the limit
    // check.
    return width > 0 && height > 0 && std::int64_t(width) * height <= kMaxPixels;
}

std::size_t StrideFor(int width, int bitsPerPixel)
{
    // Bits per row are rounded up to a multiple of 32 and given in bytes: width 5 at 24 bits is
    // 120 bits, padded to 128, which is a stride of 16.
    return (std::size_t(width) * std::size_t(bitsPerPixel) + 31) / 32 * 4;
}

} // namespace

PixelImage::PixelImage(int width, int height)
{
    if (!SizeAcceptable(width, height)) return;
    try {
        m_stride = StrideFor(width, 24);
        m_data.assign(m_stride * std::size_t(height), 0);
        // Width and height are set only after the allocation succeeds, so a failure never leaves a
        // size without data.
        m_width = width;
        m_height = height;
    } catch (const std::bad_alloc&) {
        *this = PixelImage();
    }
}

PixelImage PixelImage::Paletted(int width, int height, int bitsPerPixel, std::vector<COLORREF> palette)
{
    PixelImage image;
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) return image;
    if (!SizeAcceptable(width, height)) return image;
    try {
        image.m_bitsPerPixel = bitsPerPixel;
        image.m_stride = StrideFor(width, bitsPerPixel);
        image.m_data.assign(image.m_stride * std::size_t(height), 0);
        // The palette is padded with black or cut to exactly 2^bitsPerPixel entries, and each
        // entry's top byte is cleared.
        palette.resize(std::size_t(1) << bitsPerPixel, 0);
        for (auto& c : palette)
            c &= 0x00FFFFFF;
        image.m_palette = std::move(palette);
        image.m_width = width;
        image.m_height = height;
    } catch (const std::bad_alloc&) {
        return PixelImage();
    }
    return image;
}

PixelImage PixelImage::FromBgrx(int width, int height, const std::uint8_t* pixels, std::size_t stride)
{
    PixelImage image(width, height);
    if (image.IsEmpty() || pixels == nullptr) return PixelImage();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = pixels + std::size_t(y) * stride;
        std::uint8_t* dst = image.Row(y);
        // The fourth source byte is dropped; each row starts at y * stride because source rows may
        // be padded.
        for (int x = 0; x < width; ++x, src += 4, dst += 3) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
        }
    }
    return image;
}

COLORREF PixelImage::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    if (!IsPaletted()) {
        const std::uint8_t* p = Row(y) + std::size_t(x) * 3;
        return COLORREF(p[0]) << 16 | COLORREF(p[1]) << 8 | p[2];
    }
    const auto index = std::size_t(GetIndex(x, y));
    return index < m_palette.size() ? m_palette[index] : 0;
}

void PixelImage::SetPixel(int x, int y, COLORREF color)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    color &= 0x00FFFFFF;
    if (!IsPaletted()) {
        std::uint8_t* p = Row(y) + std::size_t(x) * 3;
        p[0] = std::uint8_t(color >> 16);
        p[1] = std::uint8_t(color >> 8);
        p[2] = std::uint8_t(color);
        return;
    }
    // A colour missing from the palette leaves the pixel unchanged; when the palette repeats a
    // colour, the first matching index is used.
    const auto it = std::find(m_palette.begin(), m_palette.end(), color);
    if (it != m_palette.end()) SetIndex(x, y, int(it - m_palette.begin()));
}

int PixelImage::GetIndex(int x, int y) const
{
    if (!IsPaletted() || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    const std::size_t bit = std::size_t(x) * std::size_t(m_bitsPerPixel);
    const std::uint8_t byte = Row(y)[bit / 8];
    // The leftmost pixel sits in the byte's high bits, as in a device-independent bitmap.
    const int shift = 8 - m_bitsPerPixel - int(bit % 8);
    // At 4 bits, x = 3 gives bit 12, byte 1 and shift 8 - 4 - 4 = 0, which is the low nibble.
    return (byte >> shift) & ((1 << m_bitsPerPixel) - 1);
}

void PixelImage::SetIndex(int x, int y, int index)
{
    if (!IsPaletted() || x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    const std::size_t bit = std::size_t(x) * std::size_t(m_bitsPerPixel);
    std::uint8_t& byte = Row(y)[bit / 8];
    const int shift = 8 - m_bitsPerPixel - int(bit % 8);
    const int mask = ((1 << m_bitsPerPixel) - 1) << shift;
    byte = std::uint8_t((byte & ~mask) | ((index << shift) & mask));
}
