#pragma once
// Turns rows of a server image (any true-colour layout, or palette indices) into the
// 4-byte blue, green, red, unused pixels the rest of the system reads. No X11 types here,
// so the conversions are tested without a display.
#include <array>
#include <cstdint>

struct SourceFormat
{
    int bitsPerPixel = 32; // 8, 16, 24 or 32
    bool msbFirst = false; // byte order of a pixel
    std::uint32_t redMask = 0xFF0000;
    std::uint32_t greenMask = 0x00FF00;
    std::uint32_t blueMask = 0x0000FF;
    bool paletted = false;                    // pixel values index `palette` (an 8-bit display)
    std::array<std::uint32_t, 256> palette{}; // 0x00RRGGBB by pixel value

    // Little-endian 32-bit pixels with 8-bit channels at their usual places: rows copy as is.
    bool IsNative() const;
};

void ConvertRow(const std::uint8_t* src, const SourceFormat& format, std::uint8_t* dst, int width);
