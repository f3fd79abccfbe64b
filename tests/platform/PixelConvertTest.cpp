#include "platform/x11/PixelConvert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ConvertCase
{
    const char* name;
    SourceFormat format;
    std::vector<std::uint8_t> source; // one pixel
    std::uint8_t blue, green, red;
};

SourceFormat Format(int bits, bool msb, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    SourceFormat f;
    f.bitsPerPixel = bits;
    f.msbFirst = msb;
    f.redMask = r;
    f.greenMask = g;
    f.blueMask = b;
    return f;
}

SourceFormat Paletted()
{
    SourceFormat f = Format(8, false, 0, 0, 0);
    f.paletted = true;
    f.palette[7] = 0x123456; // 0x00RRGGBB
    return f;
}

TEST(PixelConvert, EveryServerLayoutGivesBlueGreenRed)
{
    const ConvertCase cases[] = {
        {"native 32", Format(32, false, 0xFF0000, 0xFF00, 0xFF), {0x10, 0x20, 0x30, 0x99}, 0x10, 0x20, 0x30},
        {"32 big-endian",
         Format(32, true, 0xFF0000, 0xFF00, 0xFF),
         {0x00, 0x30, 0x20, 0x10},
         0x10,
         0x20,
         0x30},
        {"32 red low", Format(32, false, 0xFF, 0xFF00, 0xFF0000), {0x30, 0x20, 0x10, 0}, 0x10, 0x20, 0x30},
        {"24 packed", Format(24, false, 0xFF0000, 0xFF00, 0xFF), {0x10, 0x20, 0x30}, 0x10, 0x20, 0x30},
        // 565: full channels widen to 255, not 248 or 252
        {"565 white", Format(16, false, 0xF800, 0x07E0, 0x1F), {0xFF, 0xFF}, 255, 255, 255},
        {"565 red", Format(16, false, 0xF800, 0x07E0, 0x1F), {0x00, 0xF8}, 0, 0, 255},
        {"565 mid", Format(16, false, 0xF800, 0x07E0, 0x1F), {0x10, 0x84}, 0x84, 0x82, 0x84},
        {"565 big-endian", Format(16, true, 0xF800, 0x07E0, 0x1F), {0x00, 0x1F}, 255, 0, 0},
        {"555", Format(16, false, 0x7C00, 0x03E0, 0x1F), {0xE0, 0x03}, 0, 255, 0},
        {"palette", Paletted(), {7}, 0x56, 0x34, 0x12},
    };
    for (const auto& c : cases) {
        std::uint8_t out[4] = {1, 1, 1, 1};
        ConvertRow(c.source.data(), c.format, out, 1);
        EXPECT_EQ(out[0], c.blue) << c.name;
        EXPECT_EQ(out[1], c.green) << c.name;
        EXPECT_EQ(out[2], c.red) << c.name;
    }
}

TEST(PixelConvert, RowsAdvanceByThePixelSize)
{
    const SourceFormat format = Format(16, false, 0xF800, 0x07E0, 0x1F);
    const std::uint8_t source[] = {0x1F, 0x00, 0xE0, 0x07, 0x00, 0xF8}; // blue, green, red
    std::uint8_t out[12] = {};
    ConvertRow(source, format, out, 3);
    const std::uint8_t expected[12] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 12), std::vector<std::uint8_t>(expected, expected + 12));
}

} // namespace
