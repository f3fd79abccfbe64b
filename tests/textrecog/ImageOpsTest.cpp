/*
 * Tests the bitmap-style image container and the colour, binarising and template searches over it.
 * NaiveFind serves as the reference search that FindTemplate must agree with over thousands of
 * random cases. Several tests change the global MatchTolerance. A ToleranceGuard on the stack puts
 * it back to zero when the test function ends, even when a failed ASSERT returns early, so each
 * later test starts from exact matching.
 */
#include "textrecog/ImageOps.h"

#include <gtest/gtest.h>

#include <random>

namespace {

PixelImage Filled(int width, int height, COLORREF color)
{
    PixelImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.SetPixel(x, y, color);
    return image;
}

// The straightforward search every faster one must agree with.
bool NaiveFind(const PixelImage& hay, const PixelImage& needle, int tolerance, ImagePoint& centre)
{
    // The bounds keep the needle wholly inside the hay, and the scan runs row by row, left to
    // right, returning the first match: the top-most, then the left-most.
    for (int y = 0; y + needle.Height() <= hay.Height(); ++y)
        for (int x = 0; x + needle.Width() <= hay.Width(); ++x) {
            bool match = true;
            for (int r = 0; r < needle.Height() && match; ++r)
                for (int c = 0; c < needle.Width() && match; ++c)
                    match = IsNearColor(hay.GetPixel(x + c, y + r), needle.GetPixel(c, r), tolerance);
            if (match) {
                // Integer halves: a 3 by 2 needle at (30, 9) gives the centre (31, 10).
                centre = {x + needle.Width() / 2, y + needle.Height() / 2};
                return true;
            }
        }
    return false;
}

struct ToleranceGuard
{
    ~ToleranceGuard() { MatchTolerance = 0; }
};

TEST(PixelImage, KeepsTheBottomUpPaddedLayoutOfABitmap)
{
    PixelImage image(5, 3);
    // Five pixels of 3 bytes make 15 bytes, padded to a 4-byte boundary; three such rows make 48
    // bytes.
    ASSERT_EQ(image.Stride(), 16u); // 15 bytes padded to 16
    ASSERT_EQ(image.Data().size(), 48u);
    image.SetPixel(1, 0, 0x00332211); // top row: stored last, blue first
    // Row 0 is stored last, at 2 × 16 = 32, so pixel 1 starts at 32 + 3 = 35.
    EXPECT_EQ(image.Data()[35], 0x33);
    EXPECT_EQ(image.Data()[36], 0x22);
    EXPECT_EQ(image.Data()[37], 0x11);
    EXPECT_EQ(image.GetPixel(1, 0), 0x00332211u);
    // Reads outside the image return 0 and do not fail.
    EXPECT_EQ(image.GetPixel(5, 0), 0u);
    EXPECT_EQ(image.GetPixel(-1, 0), 0u);
    EXPECT_TRUE(PixelImage(0, 4).IsEmpty());
    EXPECT_TRUE(PixelImage(100000, 100000).IsEmpty());
}

TEST(PixelImage, PalettedPixelsGoThroughThePalette)
{
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        // The width of 13 leaves a partly used last byte for 1 and 4 bits per pixel.
        PixelImage image = PixelImage::Paletted(13, 2, bits, {0x000000, 0x00FFFFFF, 0x000000FF});
        ASSERT_EQ(image.BitsPerPixel(), bits);
        image.SetPixel(12, 1, 0x00FFFFFF);
        image.SetPixel(11, 1, 0x00123456); // not in the palette: left as it was
        EXPECT_EQ(image.GetPixel(12, 1), 0x00FFFFFFu);
        EXPECT_EQ(image.GetIndex(12, 1), 1);
        // Pixel 11 was never set, so it keeps index 0, which maps to black.
        EXPECT_EQ(image.GetPixel(11, 1), 0u);
        EXPECT_EQ(image.GetPixel(12, 0), 0u);
    }
    // 24 bits is not a paletted depth, so the result is empty.
    EXPECT_TRUE(PixelImage::Paletted(4, 4, 24, {}).IsEmpty());
}

TEST(ImageOps, CountColorToleranceIsInclusivePerChannel)
{
    const COLORREF base = 0x00646464;
    const struct
    {
        COLORREF pixel;
        bool counted;
    } cases[] = {
        {0x00646464, true},  {0x00696969, true},  {0x005F5F5F, true},  {0x0064646A, false},
        {0x00646A64, false}, {0x006A6464, false}, {0x0064645E, false},
    };
    PixelImage image(7, 1);
    int expected = 0;
    for (int i = 0; i < 7; ++i) {
        image.SetPixel(i, 0, cases[i].pixel);
        expected += cases[i].counted;
    }
    EXPECT_EQ(CountColor(image, base, 5), expected);
    EXPECT_EQ(CountColor(PixelImage(), base, 5), 0);

    PixelImage paletted = PixelImage::Paletted(3, 1, 8, {0x00696969, 0x006A6A6A});
    paletted.SetIndex(2, 0, 1);
    // Pixels 0 and 1 keep index 0 (0x696969, 5 away), and pixel 2 has 0x6A6A6A, 6 away, giving 2.
    EXPECT_EQ(CountColor(paletted, base, 5), 2); // the argument applies to paletted images too
}

TEST(ImageOps, BinariseMakesExactlyTwoColours)
{
    PixelImage image(3, 2);
    image.SetPixel(0, 0, 0x00F0F0F0);
    image.SetPixel(2, 1, 0x00E5E6E6); // one channel outside 25 of white
    PixelImage out;
    // Pixels within 25 of the first colour become it and all others become the second: 0xF0 is 15
    // below white, while 0xE5 is 26 below.
    ASSERT_TRUE(Binarise(image, 0x00FFFFFF, 0x00102030, 25, out));
    ASSERT_EQ(out.Width(), 3);
    ASSERT_EQ(out.Height(), 2);
    EXPECT_EQ(out.GetPixel(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(out.GetPixel(2, 1), 0x00102030u);
    EXPECT_EQ(CountColor(out, 0x00102030, 0), 5);

    PixelImage none;
    // For an all-grey input the call returns false, yet the output still holds all 16 pixels in
    // the second colour.
    EXPECT_FALSE(Binarise(Filled(4, 4, 0x00808080), 0x00FFFFFF, 0x00000000, 25, none));
    EXPECT_EQ(CountColor(none, 0x00000000, 0), 16);

    PixelImage stale = Filled(2, 2, 0);
    // An empty input empties the output as well, so no stale pixels survive.
    EXPECT_FALSE(Binarise(PixelImage(), 0x00FFFFFF, 0, 25, stale));
    EXPECT_TRUE(stale.IsEmpty());
}

TEST(ImageOps, FindColorBoundsAndDirection)
{
    PixelImage image(6, 5);
    image.SetPixel(4, 1, 0x00FFFFFF);
    image.SetPixel(1, 3, 0x00FFFFFF);
    image.SetPixel(3, 4, 0x00FFFFFF);
    const struct
    {
        int left, top, right, bottom;
        bool fromBottom;
        bool found;
        ImagePoint point;
    } cases[] = {
        {0, 0, 6, 5, false, true, {4, 1}},
        {0, 0, 6, 5, true, true, {3, 4}},
        {0, 0, 6, 4, true, true, {1, 3}},     // row `bottom` itself is outside
        {0, 0, 4, 2, false, false, {-1, -1}}, // column `right` is outside
        {0, 2, 99, 99, false, true, {1, 3}},  // right and bottom clipped to the image
        {2, 2, 4, 4, false, false, {-1, -1}},
        {3, 3, 1, 1, false, false, {-1, -1}}, // an empty rectangle inside the image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ',' << c.top << ',' << c.right << ',' << c.bottom);
        // The preset shows whether FindColor writes the point: a search inside the image that
        // fails sets it to (-1, -1).
        ImagePoint point{7, 7};
        EXPECT_EQ(FindColor(image, 0x00FFFFFF, c.left, c.top, c.right, c.bottom, c.fromBottom, point),
                  c.found);
        EXPECT_EQ(point, c.point);
    }
    for (const ImagePoint start : {ImagePoint{6, 0}, ImagePoint{0, 5}}) {
        ImagePoint point{7, 7};
        EXPECT_FALSE(FindColor(image, 0x00FFFFFF, start.x, start.y, 9, 9, false, point));
        EXPECT_EQ(point, (ImagePoint{7, 7})); // a rectangle starting outside leaves the point
    }
}

TEST(ImageOps, FindColorToleranceOnlyFor24BitImages)
{
    ToleranceGuard guard;
    PixelImage image(2, 1);
    // 0xFA is 5 from 0xFF in each channel, so the match needs a tolerance of 5.
    image.SetPixel(1, 0, 0x00FAFAFA);
    PixelImage paletted = PixelImage::Paletted(2, 1, 1, {0, 0x00FAFAFA});
    paletted.SetIndex(1, 0, 1);
    ImagePoint point;
    EXPECT_FALSE(FindColor(image, 0x00FFFFFF, 0, 0, 2, 1, false, point));
    MatchTolerance = 5;
    EXPECT_TRUE(FindColor(image, 0x00FFFFFF, 0, 0, 2, 1, false, point));
    // The paletted image compares exactly even with tolerance 5, and matches only its own
    // 0x00FAFAFA.
    EXPECT_FALSE(FindColor(paletted, 0x00FFFFFF, 0, 0, 2, 1, false, point));
    EXPECT_TRUE(FindColor(paletted, 0x00FAFAFA, 0, 0, 2, 1, false, point));
}

TEST(ImageOps, FindTemplateFirstMatchInRasterOrder)
{
    PixelImage needle(3, 2);
    needle.SetPixel(1, 0, 0x000000FF);
    needle.SetPixel(2, 1, 0x0000FF00);
    const auto place = [&](PixelImage& hay, int x, int y) {
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                hay.SetPixel(x + c, y + r, needle.GetPixel(c, r));
    };
    const struct
    {
        ImagePoint first, second;
        ImagePoint centre;
    } cases[] = {
        {{30, 9}, {2, 11}, {31, 10}}, // the upper one, even when the lower lies further left
        {{25, 4}, {8, 4}, {9, 5}},    // on one row the left one
        {{0, 0}, {37, 18}, {1, 1}},   // corners
    };
    for (const auto& c : cases) {
        PixelImage hay(40, 20);
        place(hay, c.first.x, c.first.y);
        place(hay, c.second.x, c.second.y);
        ImagePoint centre;
        ASSERT_TRUE(FindTemplate(hay, needle, centre));
        EXPECT_EQ(centre, c.centre);
    }
}

TEST(ImageOps, FindTemplateSizesAndTolerance)
{
    ToleranceGuard guard;
    PixelImage hay(7, 4);
    hay.SetPixel(3, 2, 0x00404040);
    ImagePoint centre{-5, -5};
    // The hay used as its own needle matches at (0, 0), with centre (7 / 2, 4 / 2) = (3, 2).
    EXPECT_TRUE(FindTemplate(hay, hay, centre));
    EXPECT_EQ(centre, (ImagePoint{3, 2}));
    // A needle wider or taller than the hay fails, and so does an empty image on either side.
    EXPECT_FALSE(FindTemplate(hay, PixelImage(8, 1), centre));
    EXPECT_FALSE(FindTemplate(hay, PixelImage(1, 5), centre));
    EXPECT_FALSE(FindTemplate(hay, PixelImage(), centre));
    EXPECT_FALSE(FindTemplate(PixelImage(), PixelImage(1, 1), centre));

    PixelImage off = hay;
    off.SetPixel(3, 2, 0x00404041);
    EXPECT_FALSE(FindTemplate(hay, off, centre));
    MatchTolerance = 1;
    EXPECT_TRUE(FindTemplate(hay, off, centre));
    MatchTolerance = -1;
    EXPECT_FALSE(FindTemplate(hay, hay, centre));
    EXPECT_EQ(centre, (ImagePoint{3, 2}));
}

TEST(ImageOps, FindTemplateOnPalettedImagesIsExact)
{
    ToleranceGuard guard;
    PixelImage hay = PixelImage::Paletted(20, 3, 4, {0, 0x00FFFFFF, 0x00FEFEFE});
    hay.SetIndex(17, 2, 2);
    hay.SetIndex(9, 1, 1);
    PixelImage needle(1, 1);
    needle.SetPixel(0, 0, 0x00FFFFFF);
    MatchTolerance = 10;
    ImagePoint centre;
    ASSERT_TRUE(FindTemplate(hay, needle, centre));
    // With exact comparison, the white pixel at (9, 1) is the only match, although (17, 2) comes
    // close.
    EXPECT_EQ(centre, (ImagePoint{9, 1})); // (17, 2) would match within 10
}

// The fast search against the plain one over many random pictures: small colour sets so that
// partial and whole matches are common, widths that cover whole 16-pixel blocks and tails.
TEST(ImageOps, FindTemplateAgreesWithThePlainSearch)
{
    ToleranceGuard guard;
    // A fixed seed makes every round reproducible, and the round number in a failure message
    // identifies it.
    std::mt19937 rng(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        const int hw = pick(1, 70), hh = pick(1, 12);
        const int nw = pick(1, std::min(hw, 6)), nh = pick(1, std::min(hh, 4));
        PixelImage hay(hw, hh);
        const COLORREF palette[] = {0x00000000, 0x00010203, 0x00FFFFFF, 0x00FD00FE};
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < hw; ++x)
                hay.SetPixel(x, y, palette[pick(0, 3)]);
        PixelImage needle(nw, nh);
        // The needle is cut from the hay, so a match exists unless the one-in-three change below
        // breaks it.
        const int sx = pick(0, hw - nw), sy = pick(0, hh - nh);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                needle.SetPixel(x, y, hay.GetPixel(sx + x, sy + y));
        if (pick(0, 2) == 0) needle.SetPixel(pick(0, nw - 1), pick(0, nh - 1), palette[pick(0, 3)]);
        MatchTolerance = pick(0, 3);
        ImagePoint expected{-9, -9}, actual{-9, -9};
        const bool want = NaiveFind(hay, needle, MatchTolerance, expected);
        ASSERT_EQ(FindTemplate(hay, needle, actual), want) << "round " << round;
        ASSERT_EQ(actual, expected) << "round " << round;
        found += want;
    }
    // Requires matches in at least half the 3000 rounds, so the agreement is checked on the found
    // path as well as the not-found path.
    EXPECT_GT(found, 1500);
}

TEST(ImageOps, MatchToleranceScopeResetsToZero)
{
    {
        // The scope sets the tolerance for its lifetime and sets it back to zero on leaving.
        MatchToleranceScope scope(35);
        EXPECT_EQ(MatchTolerance, 35);
    }
    EXPECT_EQ(MatchTolerance, 0);
}

} // namespace
