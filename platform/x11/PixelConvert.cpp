#include "platform/x11/PixelConvert.h"

#include <bit>
#include <cstring>

bool SourceFormat::IsNative() const
{
    return !paletted && bitsPerPixel == 32 && !msbFirst && redMask == 0xFF0000 && greenMask == 0x00FF00 &&
           blueMask == 0x0000FF;
}

namespace {

std::uint32_t ReadPixel(const std::uint8_t* p, int bytes, bool msbFirst)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = msbFirst ? (bytes - 1 - i) * 8 : i * 8;
        value |= std::uint32_t(p[i]) << shift;
    }
    return value;
}

// A channel of any width widened to 8 bits by repeating its top bits (so 5-bit 31 is 255).
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    std::uint32_t wide = 0;
    for (int filled = 0; filled < 8; filled += bits)
        wide = (wide << bits) | v;
    const int total = ((8 + bits - 1) / bits) * bits;
    return static_cast<std::uint8_t>(wide >> (total - 8));
}

} // namespace

void ConvertRow(const std::uint8_t* src, const SourceFormat& format, std::uint8_t* dst, int width)
{
    if (width <= 0) return;
    if (format.IsNative()) {
        std::memcpy(dst, src, std::size_t(width) * 4);
        return;
    }
    const int bytes = format.bitsPerPixel / 8;
    for (int x = 0; x < width; ++x, src += bytes, dst += 4) {
        const std::uint32_t pixel = ReadPixel(src, bytes, format.msbFirst);
        if (format.paletted) {
            const std::uint32_t rgb = format.palette[pixel & 0xFF];
            dst[0] = std::uint8_t(rgb);
            dst[1] = std::uint8_t(rgb >> 8);
            dst[2] = std::uint8_t(rgb >> 16);
        } else {
            dst[0] = Channel(pixel, format.blueMask);
            dst[1] = Channel(pixel, format.greenMask);
            dst[2] = Channel(pixel, format.redMask);
        }
        dst[3] = 0;
    }
}
