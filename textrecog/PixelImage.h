#pragma once
// A 24-bit image laid out as a device-independent bitmap: three bytes a pixel (blue, green,
// red), rows padded to four bytes, stored bottom-up; addressed with (0, 0) at the top-left.
// A paletted variant (1, 4 or 8 bits a pixel) stands for pictures of an 8-bit display.
#include "engine/ColorRef.h"

#include <cstdint>
#include <span>
#include <vector>

class PixelImage
{
public:
    PixelImage() = default;
    // A black 24-bit image; empty when either side is not positive or the size is absurd.
    PixelImage(int width, int height);
    // A paletted image (bitsPerPixel 1, 4 or 8), every pixel palette entry 0.
    static PixelImage Paletted(int width, int height, int bitsPerPixel, std::vector<COLORREF> palette);
    // A 24-bit image from 32-bit pixels (blue, green, red, unused), rows top-down with `stride` bytes.
    static PixelImage FromBgrx(int width, int height, const std::uint8_t* pixels, std::size_t stride);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int BitsPerPixel() const { return m_bitsPerPixel; } // 24, or 1/4/8 when paletted
    bool IsEmpty() const { return m_width <= 0 || m_height <= 0; }
    bool IsPaletted() const { return m_bitsPerPixel != 24; }
    std::size_t Stride() const { return m_stride; }

    // Pixel (x, y) as 0x00BBGGRR; 0 outside the image.
    COLORREF GetPixel(int x, int y) const;
    // Ignored outside the image; a paletted image takes the nearest palette index of equal colour,
    // or leaves the pixel when the colour is not in the palette.
    void SetPixel(int x, int y, COLORREF color);
    // Palette index of (x, y) on a paletted image.
    int GetIndex(int x, int y) const;
    void SetIndex(int x, int y, int index);
    const std::vector<COLORREF>& Palette() const { return m_palette; }

    // Start of row y (y from the top) in the bottom-up data: 24-bit images only.
    const std::uint8_t* Row(int y) const { return m_data.data() + std::size_t(m_height - 1 - y) * m_stride; }
    std::uint8_t* Row(int y) { return m_data.data() + std::size_t(m_height - 1 - y) * m_stride; }
    std::span<const std::uint8_t> Data() const { return m_data; }

private:
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 24;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t> m_data;
    std::vector<COLORREF> m_palette;
};
