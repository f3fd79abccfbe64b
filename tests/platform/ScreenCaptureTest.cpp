/*
 * Checks the capture helpers against a scripted 64 x 48 desktop whose pixels encode their own
 * coordinates, so every captured pixel shows which screen point it came from. CaptureScreenRect
 * takes exclusive rectangles and is tested for clipping, reuse of a bitmap and the depth it
 * reports. CaptureWindowArea is tested on window id 5 from SetUp. CaptureRect takes inclusive
 * corners and is tested for its size, black off-screen pixels and paletted output.
 */
#include "screen/ScreenCapture.h"

#include "engine/CExtBitmap.h"
#include "tests/support/ScriptedDesktop.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// A 64 x 48 screen whose every pixel tells where it is: 0x00BBGGRR with red = x, green = y.
COLORREF At(int x, int y)
{
    // Blue is fixed at 0x40, so even At(0, 0) is 0x400000 and never equals the 0 expected for
    // off-screen pixels.
    return COLORREF(0x40) << 16 | COLORREF(y) << 8 | COLORREF(x);
}

class ScreenCaptureTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CExtBitmap screen;
        screen.Create(64, 48, 0);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                screen.SetPixel(x, y, At(x, y));
        desktop.SetScreen(screen);
        // The 20 x 12 rectangle {10, 8, 30, 20} is the one CaptureWindowArea is expected to widen
        // to 21 x 13.
        desktop.SetWindows({ScriptedDesktop::Window(5, "Game", "Chromium", {10, 8, 30, 20})});
    }
    ScriptedDesktop desktop;
};

TEST_F(ScreenCaptureTest, ScreenRectRaisesNegativeEdgesAndKeepsTheRest)
{
    struct Case
    {
        Rect rect;
        bool ok;
        int width, height;
        Point firstPixel; // screen point shown at the bitmap's (0, 0)
    };
    // Negative edges are raised to 0: {-5, 4, 13, 10} becomes columns 0..12, so 13 wide. Edges
    // past the screen keep their size and read black. Rectangles that are empty, inverted or end
    // at or before 0 fail.
    const Case cases[] = {
        {{3, 4, 13, 10}, true, 10, 6, {3, 4}},
        {{-5, 4, 13, 10}, true, 13, 6, {0, 4}},     // narrower, starting at column 0
        {{3, -7, 13, 10}, true, 10, 10, {3, 0}},    // lower, starting at row 0
        {{60, 40, 70, 50}, true, 10, 10, {60, 40}}, // past the right and bottom: not shortened
        {{-9, 4, -1, 10}, false, 0, 0, {}},         // wholly left of the screen
        {{3, -9, 13, -2}, false, 0, 0, {}},         // wholly above
        {{3, 4, 3, 10}, false, 0, 0, {}},           // empty
        {{3, 4, 13, 2}, false, 0, 0, {}},           // upside down
    };
    for (const auto& c : cases) {
        CExtBitmap bitmap;
        // Pre-filling the bitmap shows that a failure must empty it and a success must resize it.
        bitmap.Create(2, 2, 0x123456); // a previous capture
        int bits = 0;
        EXPECT_EQ(CaptureScreenRect(desktop, bitmap, c.rect, bits), c.ok);
        EXPECT_EQ(bitmap.GetSize(), std::make_pair(c.width, c.height));
        if (!c.ok) {
            EXPECT_TRUE(bitmap.IsEmpty());
            continue;
        }
        EXPECT_EQ(bits, 24);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int sx = c.firstPixel.x + x, sy = c.firstPixel.y + y;
                // Points at x >= 64 or y >= 48 lie beyond the screen and must read black.
                const COLORREF expected = sx < 64 && sy < 48 ? At(sx, sy) : 0;
                ASSERT_EQ(bitmap.GetPixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST_F(ScreenCaptureTest, ScreenRectOfTheSameSizeAgainShowsTheNewScreen)
{
    CExtBitmap bitmap;
    int bits = 0;
    ASSERT_TRUE(CaptureScreenRect(desktop, bitmap, {3, 4, 13, 10}, bits));
    CExtBitmap changed;
    changed.Create(64, 48, 0x00ABCDEF);
    desktop.SetScreen(changed);
    // Same size as the first capture, so the reused bitmap must still be refilled from the new
    // screen.
    ASSERT_TRUE(CaptureScreenRect(desktop, bitmap, {3, 4, 13, 10}, bits));
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0x00ABCDEFu);
    EXPECT_EQ(bitmap.GetPixel(9, 5), 0x00ABCDEFu);
}

TEST_F(ScreenCaptureTest, ScreenRectReportsTheDisplayDepth)
{
    // The reported bits follow the display depth, not the 24-bit default seen in the first test.
    desktop.SetDepth(8);
    CExtBitmap bitmap;
    int bits = 0;
    ASSERT_TRUE(CaptureScreenRect(desktop, bitmap, {0, 0, 4, 4}, bits));
    EXPECT_EQ(bits, 8);
}

TEST_F(ScreenCaptureTest, WindowAreaIsOneColumnAndRowLarger)
{
    WindowCapture capture;
    ASSERT_TRUE(CaptureWindowArea(desktop, 5, capture));
    EXPECT_EQ(capture.Image().Width(), 21);
    EXPECT_EQ(capture.Image().Height(), 13);
    EXPECT_EQ(capture.Image().GetPixel(0, 0), At(10, 8));
    // The far corner (30, 20) is included, which is why the area is one column and one row larger.
    EXPECT_EQ(capture.Image().GetPixel(20, 12), At(30, 20));

    // Id 6 names no window, so the call fails and the earlier capture must be emptied.
    EXPECT_FALSE(CaptureWindowArea(desktop, 6, capture)); // gone: the old capture is released
    EXPECT_TRUE(capture.IsEmpty());
}

TEST_F(ScreenCaptureTest, LiveRectIsInclusiveAndBlackOffScreen)
{
    // Corners are inclusive: x -1..1 and y 2..3 give 3 x 2 pixels, and column 0 is the off-screen
    // x = -1.
    const PixelImage piece = CaptureRect(desktop, -1, 2, 1, 3);
    ASSERT_EQ(piece.Width(), 3);
    ASSERT_EQ(piece.Height(), 2);
    EXPECT_EQ(piece.GetPixel(0, 0), 0u);
    EXPECT_EQ(piece.GetPixel(1, 0), At(0, 2));
    EXPECT_EQ(piece.GetPixel(2, 1), At(1, 3));
    EXPECT_TRUE(CaptureRect(desktop, 5, 5, 3, 9).IsEmpty());
    // The inclusive width INT_MAX - INT_MIN + 1 does not fit an int; an empty image is expected.
    EXPECT_TRUE(CaptureRect(desktop, INT_MIN, 0, INT_MAX, 0).IsEmpty());
    EXPECT_TRUE(CaptureRect(desktop, 0, 0, 0, INT_MAX).IsEmpty());
}

TEST_F(ScreenCaptureTest, LiveRectOnAnEightBitDisplayIsPaletted)
{
    desktop.SetDepth(8);
    const PixelImage piece = CaptureRect(desktop, 0, 0, 15, 3);
    // The pixels are paletted, but each pixel must still read back as its exact At colour.
    ASSERT_TRUE(piece.IsPaletted());
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x <= 15; ++x)
            EXPECT_EQ(piece.GetPixel(x, y), At(x, y));
}

} // namespace
