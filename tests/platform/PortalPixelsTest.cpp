// Frames in every layout a ScreenCast stream may use come out as BGRx.
#include "platform/wayland/portal/PortalPixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One pixel (blue 0x10, green 0x20, red 0x30, alpha 0xff) as each layout lays it out.
struct LayoutCase
{
    PortalPixelLayout layout;
    std::uint8_t bytes[4];
};

const LayoutCase kLayouts[] = {
    {PortalPixelLayout::BGRx, {0x10, 0x20, 0x30, 0xff}}, {PortalPixelLayout::BGRA, {0x10, 0x20, 0x30, 0xff}},
    {PortalPixelLayout::RGBx, {0x30, 0x20, 0x10, 0xff}}, {PortalPixelLayout::RGBA, {0x30, 0x20, 0x10, 0xff}},
    {PortalPixelLayout::xRGB, {0xff, 0x30, 0x20, 0x10}}, {PortalPixelLayout::ARGB, {0xff, 0x30, 0x20, 0x10}},
    {PortalPixelLayout::xBGR, {0xff, 0x10, 0x20, 0x30}}, {PortalPixelLayout::ABGR, {0xff, 0x10, 0x20, 0x30}},
};

// A 3x2 frame with padded rows; pixel (x, y) is the case's pixel with x + 3 * y added to blue.
std::vector<std::uint8_t> MakeFrame(const LayoutCase& c, int stride)
{
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(stride * 2), 0xee);
    int blue = 0;
    while (!(c.bytes[blue] == 0x10)) ++blue;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int i = 0; i < 4; ++i)
                frame[static_cast<std::size_t>(y * stride + x * 4 + i)] =
                    static_cast<std::uint8_t>(c.bytes[i] + (i == blue ? x + 3 * y : 0));
    return frame;
}

TEST(PortalPixels, EveryLayoutBecomesBgrxWithTheFourthByteClear)
{
    for (const LayoutCase& c : kLayouts) {
        const int stride = 3 * 4 + 8;
        const auto data = MakeFrame(c, stride);
        const PortalFrameView frame{data.data(), stride, 3, 2, c.layout};
        // The right two pixels of both rows into a padded destination.
        std::vector<std::uint8_t> out(2 * 12, 0x77);
        ASSERT_TRUE(CopyFrameAsBgrx(frame, Rect{1, 0, 3, 2}, out.data(), 12)) << static_cast<int>(c.layout);
        const std::vector<std::uint8_t> expected = {0x11, 0x20, 0x30, 0, 0x12, 0x20, 0x30, 0, 0x77, 0x77, 0x77, 0x77,
                                                    0x14, 0x20, 0x30, 0, 0x15, 0x20, 0x30, 0, 0x77, 0x77, 0x77, 0x77};
        EXPECT_EQ(out, expected) << static_cast<int>(c.layout);
    }
}

TEST(PortalPixels, RefusesWhatItCannotCopy)
{
    const auto data = MakeFrame(kLayouts[0], 12);
    std::vector<std::uint8_t> out(64, 0x77);
    const PortalFrameView frame{data.data(), 12, 3, 2, PortalPixelLayout::BGRx};
    const Rect outside[] = {{-1, 0, 2, 2}, {0, 0, 4, 2}, {0, 1, 3, 3}, {1, 1, 1, 2}};
    for (const Rect& r : outside) EXPECT_FALSE(CopyFrameAsBgrx(frame, r, out.data(), 16));
    PortalFrameView unknown = frame;
    unknown.layout = PortalPixelLayout::Unknown;
    EXPECT_FALSE(CopyFrameAsBgrx(unknown, Rect{0, 0, 1, 1}, out.data(), 16));
    EXPECT_EQ(out, std::vector<std::uint8_t>(64, 0x77)) << "nothing written";
}

} // namespace
