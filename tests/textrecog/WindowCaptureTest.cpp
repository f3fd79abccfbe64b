/*
 * Tests WindowCapture with the region operations. CaptureRect cuts inclusive rectangles and fills
 * pixels outside the capture with black, CropBitmap keeps a paletted format, and
 * FindTemplateInRegion and CountColorInRegion take source coordinates and agree with cutting first
 * and searching the cut. Resource pictures must load with the same pixels as CExtBitmap and be
 * found where they are pasted. Numbered gives every pixel a colour unique to its place, so a wrong
 * offset shows as a wrong colour.
 */
#include "textrecog/WindowCapture.h"

#include "engine/CExtBitmap.h"
#include "resources/Resources.h"
#include "textrecog/RegionOps.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// A capture whose every pixel tells where it is: red = x, green = y, blue = 0x80.
WindowCapture Numbered(int width, int height)
{
    PixelImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, 0x00800000 | COLORREF(y) << 8 | COLORREF(x));
    WindowCapture capture;
    capture.Set(std::move(image));
    return capture;
}

TEST(WindowCapture, CutsInclusiveRectanglesWithBlackOutside)
{
    const WindowCapture capture = Numbered(20, 10);
    const struct
    {
        int left, top, right, bottom;
    } cases[] = {
        {2, 3, 5, 4}, {0, 0, 19, 9}, {-3, -2, 1, 1}, {17, 8, 23, 12}, {30, 30, 31, 31}, {7, 7, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ',' << c.top << ',' << c.right << ',' << c.bottom);
        const PixelImage piece = CaptureRect(capture, c.left, c.top, c.right, c.bottom);
        // Rectangles are inclusive: 2..5 by 3..4 is 4 x 2.
        ASSERT_EQ(GetBitmapSize(piece), std::make_pair(c.right - c.left + 1, c.bottom - c.top + 1));
        for (int y = 0; y < piece.Height(); ++y)
            for (int x = 0; x < piece.Width(); ++x) {
                const int sx = c.left + x, sy = c.top + y;
                const bool inside = sx >= 0 && sy >= 0 && sx < 20 && sy < 10;
                ASSERT_EQ(piece.GetPixel(x, y), inside ? capture.Image().GetPixel(sx, sy) : 0u)
                    << x << ',' << y;
            }
    }
    EXPECT_TRUE(CaptureRect(capture, 5, 5, 4, 9).IsEmpty());
    // A right edge before the left gives an empty image, and so does a width spanning the whole
    // int range, which does not fit an int.
    EXPECT_TRUE(CaptureRect(capture, -2147483647 - 1, 0, 2147483647, 0).IsEmpty());
    // A default capture has no image, so a 4 x 4 cut is all black: 16 pixels.
    EXPECT_EQ(CountColor(CaptureRect(WindowCapture(), 0, 0, 3, 3), 0, 0), 16); // an empty capture cuts black
}

TEST(WindowCapture, CropKeepsAPalettedFormat)
{
    PixelImage paletted = PixelImage::Paletted(4, 4, 4, {0x00FFFFFF, 0x000000FF, 0x00000000});
    paletted.SetIndex(3, 3, 1);
    // The crop reaches column and row 4, past the 4 x 4 picture, so its last pixel comes from
    // outside.
    const PixelImage piece = CropBitmap(paletted, 2, 2, 4, 4);
    ASSERT_TRUE(piece.IsPaletted());
    EXPECT_EQ(piece.GetPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(piece.GetPixel(1, 1), 0x000000FFu);
    EXPECT_EQ(piece.GetPixel(2, 2), 0u); // outside: black from the palette
}

TEST(WindowCapture, RegionOperationsWorkInSourceCoordinates)
{
    const WindowCapture capture = Numbered(60, 40);
    // Every pixel is unique, so this needle matches only at (20, 10), and the centre adds width /
    // 2 and height / 2: (22, 11).
    PixelImage needle = CaptureRect(capture, 20, 10, 24, 12); // 5 x 3
    ImagePoint centre;
    ASSERT_TRUE(FindTemplateInRegion(capture, needle, 20, 10, 50, 30, centre));
    EXPECT_EQ(centre, (ImagePoint{20 + 2, 10 + 1}));
    // Starting the region at column 21 leaves out the only match.
    EXPECT_FALSE(FindTemplateInRegion(capture, needle, 21, 10, 50, 30, centre));
    EXPECT_FALSE(FindTemplateInRegion(capture, needle, 20, 10, 23, 30, centre)); // region narrower

    // 0x00800505 is the pixel at (5, 5); tolerance 1 accepts x and y from 4 to 6, so 9 pixels, and
    // the region from (5, 5) keeps only 5 and 6 of each, so 4.
    EXPECT_EQ(CountColorInRegion(capture, 0x00800505, 0, 0, 59, 39, 1), 9);
    EXPECT_EQ(CountColorInRegion(capture, 0x00800505, 5, 5, 9, 9, 1), 4);
    // Of the 16 pixels, only the 4 inside are not black (blue is 0x80), so the 12 outside give the
    // count.
    EXPECT_EQ(CountColorInRegion(capture, 0x00000000, 58, 38, 61, 41, 0), 12); // the black outside
}

// Regions inside the capture are searched in place; the answer must be the one of the cut.
TEST(WindowCapture, RegionSearchAgreesWithSearchingTheCut)
{
    std::mt19937 rng(11);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 2000; ++round) {
        // Regions may hang over any edge or be empty (right one less than left), and the needle is
        // always cut from inside the picture.
        PixelImage image(pick(1, 50), pick(1, 12));
        const COLORREF colors[] = {0x00000000, 0x00FFFFFF, 0x00000001};
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                image.SetPixel(x, y, colors[pick(0, 2)]);
        const int l = pick(-3, image.Width()), t = pick(-3, image.Height());
        const int r = pick(l - 1, image.Width() + 2), b = pick(t - 1, image.Height() + 2);
        const int nx = pick(0, image.Width() - 1), ny = pick(0, image.Height() - 1);
        const PixelImage needle =
            CropBitmap(image, nx, ny, pick(nx, image.Width() - 1), pick(ny, image.Height() - 1));
        WindowCapture capture;
        capture.Set(image);
        // Tolerance 0 or 1 makes the two nearly black colours, one apart in red, alternately
        // differ or match.
        MatchToleranceScope scope(pick(0, 1));
        ImagePoint expected{-9, -9}, actual{-9, -9};
        const bool want = FindTemplate(CaptureRect(capture, l, t, r, b), needle, expected);
        // FindTemplate answers in the cut's coordinates, so adding the region's left and top gives
        // source coordinates.
        if (want) expected = {expected.x + l, expected.y + t};
        ASSERT_EQ(FindTemplateInRegion(capture, needle, l, t, r, b, actual), want) << "round " << round;
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

TEST(WindowCapture, ResourcePicturesLoadAndAreFound)
{
    ASSERT_FALSE(res::BitmapIds().empty());
    const int id = res::BitmapIds().front();
    CExtBitmap original;
    original.LoadFromResource(id);
    const PixelImage picture = LoadPictureResource(id);
    ASSERT_EQ(GetBitmapSize(picture), original.GetSize());
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            ASSERT_EQ(picture.GetPixel(x, y), original.GetPixel(x, y));

    // A window 40 columns wider and 30 rows taller in one colour, with the picture pasted at (31,
    // 17) inside a search region from (10, 5).
    PixelImage window(picture.Width() + 40, picture.Height() + 30);
    for (int y = 0; y < window.Height(); ++y)
        for (int x = 0; x < window.Width(); ++x)
            window.SetPixel(x, y, 0x00123456);
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            window.SetPixel(31 + x, 17 + y, picture.GetPixel(x, y));
    WindowCapture capture;
    capture.Set(window);
    ImagePoint centre;
    ASSERT_TRUE(FindResourceTemplate(capture, id, 10, 5, window.Width() - 1, window.Height() - 1, centre));
    EXPECT_EQ(centre, (ImagePoint{31 + picture.Width() / 2, 17 + picture.Height() / 2}));
    // Id -1 gives an empty picture, and searching for it finds nothing.
    EXPECT_TRUE(LoadPictureResource(-1).IsEmpty());
    EXPECT_FALSE(FindResourceTemplate(capture, -1, 0, 0, 10, 10, centre));
}

} // namespace
